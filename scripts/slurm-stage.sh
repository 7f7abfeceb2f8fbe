#!/usr/bin/env bash
# The Slurm recipe (packaging/batch/mountwell-frame.slurm) on a real one-node Slurm of its own:
# munged, slurmctld and slurmd started here from a configuration in a temporary folder, the
# recipe submitted as an array of 4 tasks framing 48 photos, one task killed with SIGKILL while
# it frames and requeued, then every output checked: there exactly once, decoding whole, and
# named in the JSON reports. Every daemon and job it started is stopped on every way out.
#
#   bash scripts/slurm-stage.sh [path/to/mountwell-frame]   (as root; default: the release build)
#
# A machine that cannot run the daemons (not root, Slurm or munge missing, a daemon not up in
# time) gets one line "slurm stage skipped: <reason>" and status 0; a batch that leaves an output
# missing, twice or broken ends with status 1.
set -euo pipefail
cd "$(dirname "$0")/.."
recipe=$PWD/packaging/batch/mountwell-frame.slurm
tool=$(realpath -m "${1:-build/release/bin/mountwell-frame}")
frames=$(dirname "$tool")/frames
tasks=4
photos=48
up_timeout=${MW_SLURM_UP_TIMEOUT:-60}
run_timeout=${MW_SLURM_RUN_TIMEOUT:-120}

skip() { echo "slurm stage skipped: $*"; exit 0; }
fail() {
  echo "slurm stage FAILED: $*" >&2
  for log in "${tmp:-/nonexistent}"/log/slurm*.log "${tmp:-/nonexistent}"/work/*.log; do
    [ -s "$log" ] && { echo "--- ${log##*/}" >&2; tail -n 15 "$log" >&2; }
  done
  exit 1
}

[ -x "$tool" ] || fail "no batch tool at $tool (build it first)"
[ -d "$frames" ] || fail "no frame library beside the tool ($frames)"
[ "$(id -u)" -eq 0 ] || skip "not root (the daemons run as root here)"
for cmd in munged munge slurmctld slurmd sbatch squeue sinfo scontrol scancel convert djpeg python3; do
  command -v "$cmd" > /dev/null || skip "$cmd is not installed"
done

tmp=$(mktemp -d /tmp/mountwell-slurm.XXXXXX)
mkdir -p "$tmp"/{munge,state,spool,log,work}
# munged wants every folder above its socket open to all, and none writable by others.
chmod 755 "$tmp" "$tmp"/munge
# Every process of this run (daemons, job steps, the jobs themselves) carries this mark, so that
# what is still running at the end can be found without touching anyone else's Slurm.
mark="MW_SLURM_STAGE=$tmp"
export SLURM_CONF=$tmp/slurm.conf
declare -A daemon_pid=()
job=

alive() {  # alive PID: running and not a zombie
  local state
  state=$(awk '{print $3}' "/proc/$1/stat" 2> /dev/null) || return 1
  [ -n "$state" ] && [ "$state" != Z ]
}
stop_pid() {  # stop_pid PID: TERM, then KILL after 10 s
  kill -TERM "$1" 2> /dev/null || true
  for _ in $(seq 100); do alive "$1" || break; sleep 0.1; done
  kill -KILL "$1" 2> /dev/null || true
  wait "$1" 2> /dev/null || true
}
marked_pids() {
  grep -slzxF -- "$mark" /proc/[0-9]*/environ | sed -E 's|/proc/([0-9]+)/environ|\1|' | grep -vx "$$" || true
}
cleanup() {
  set +e
  trap - EXIT INT TERM
  if [ -n "$job" ] && [ -n "${daemon_pid[slurmctld]:-}" ]; then
    scancel --full "$job" 2> /dev/null
    for _ in $(seq 50); do [ -z "$(squeue -h -j "$job" 2> /dev/null)" ] && break; sleep 0.2; done
  fi
  for d in slurmd slurmctld munged; do
    [ -n "${daemon_pid[$d]:-}" ] && stop_pid "${daemon_pid[$d]}"
  done
  # Job steps outlive slurmd by design: whatever is left of this run goes too.
  for p in $(marked_pids); do kill -KILL "$p" 2> /dev/null; done
  for _ in $(seq 50); do [ -z "$(marked_pids)" ] && break; sleep 0.1; done
  left=$(marked_pids)
  [ -z "$left" ] || echo "slurm stage: processes still running after cleanup: $left" >&2
  rm -rf "$tmp"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

start() {  # start NAME COMMAND...: in the background, marked, output to its log
  env "$mark" "${@:2}" >> "$tmp/log/$1.out" 2>&1 &
  daemon_pid[$1]=$!
}
wait_for() {  # wait_for SECONDS COMMAND...: until the command succeeds
  local end=$((SECONDS + $1))
  shift
  until "$@" > /dev/null 2>&1; do
    ((SECONDS < end)) || return 1
    sleep 0.2
  done
}

# --- munge ---------------------------------------------------------------------------------
socket=$tmp/munge/munge.socket
head -c 1024 /dev/urandom > "$tmp/munge/munge.key"
chmod 400 "$tmp/munge/munge.key"
start munged munged --foreground --key-file="$tmp/munge/munge.key" --socket="$socket" \
  --pid-file="$tmp/munge/munged.pid" --log-file="$tmp/log/munged.log" --seed-file="$tmp/munge/munged.seed"
munge_works() { munge -n -S "$socket" | unmunge -S "$socket"; }
wait_for 20 munge_works || skip "munged did not come up ($(tail -n 1 "$tmp/log/munged.out" 2> /dev/null))"

# --- a one-node cluster --------------------------------------------------------------------
node=$(hostname -s)
# The node as slurmd finds it (CPUs, sockets, memory), so that it is not drained as smaller.
hardware=$(slurmd -C 2> /dev/null | head -n 1 | sed -E 's/^NodeName=[^ ]* //') || true
[ -n "$hardware" ] || hardware="CPUs=$(nproc)"
cpus=$(sed -nE 's/.*CPUs=([0-9]+).*/\1/p' <<< "$hardware")
read -r ctld_port slurmd_port < <(python3 -c '
import socket
s = [socket.socket() for _ in range(2)]
for x in s: x.bind(("", 0))
print(*(x.getsockname()[1] for x in s))')
cat > "$SLURM_CONF" << EOF
ClusterName=mountwell-ci
SlurmctldHost=$node(127.0.0.1)
SlurmctldPort=$ctld_port
SlurmdPort=$slurmd_port
SlurmUser=root
SlurmdUser=root
AuthType=auth/munge
AuthInfo=socket=$socket
StateSaveLocation=$tmp/state
SlurmdSpoolDir=$tmp/spool
SlurmctldPidFile=$tmp/slurmctld.pid
SlurmdPidFile=$tmp/slurmd.pid
SlurmctldLogFile=$tmp/log/slurmctld.log
SlurmdLogFile=$tmp/log/slurmd.log
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
JobCompType=jobcomp/none
MpiDefault=none
SelectType=select/cons_tres
SelectTypeParameters=CR_Core
SchedulerType=sched/builtin
ReturnToService=2
MinJobAge=600
NodeName=$node NodeAddr=127.0.0.1 $hardware State=UNKNOWN
PartitionName=mountwell Nodes=$node Default=YES MaxTime=INFINITE State=UP
EOF
start slurmctld slurmctld -D -c -i -f "$SLURM_CONF"
start slurmd slurmd -D -f "$SLURM_CONF" -N "$node"
node_idle() { [ "$(sinfo -h -n "$node" -o %t)" = idle ]; }
wait_for "$up_timeout" node_idle ||
  skip "the node did not become idle within ${up_timeout} s (state: $(sinfo -h -n "$node" -o %t 2> /dev/null || echo 'no controller'))"
for d in "${!daemon_pid[@]}"; do alive "${daemon_pid[$d]}" || skip "$d stopped"; done
echo "slurm stage: node $node idle after ${SECONDS} s ($cpus CPUs)"


# --- the batch ---------------------------------------------------------------------------
# Photos large enough that a task frames for a good part of a second, so that one can be caught
# midway: four drawn, copied under 48 names.
work=$tmp/work
out=$work/framed
mkdir -p "$work/photos"
for size in 2000x1500 2200x1650 2400x1800 2600x1950; do
  convert -size "$size" gradient:'#c8843c-#28486c' -quality 90 "$work/photos/$size.jpg"
done
sizes=("$work"/photos/*x*.jpg)
for i in $(seq -w 1 "$photos"); do
  cp "${sizes[10#$i % ${#sizes[@]}]}" "$work/photos/photo $i.jpg"
  echo "$work/photos/photo $i.jpg"
done > "$work/photos.list"
rm -- "${sizes[@]}"
frame=$("$tool" --library "$frames" --list | awk 'NF { print $1; exit }')
[ -n "$frame" ] || fail "the bundled library lists no frame"
# The recipe asks two CPUs a task; a one-CPU node could never run it.
cpu_args=()
((cpus >= 2)) || cpu_args=(--cpus-per-task=1)
job=$(cd "$work" && env "$mark" LIST="$work/photos.list" OUT="$out" MOUNTWELL_FRAME="$tool" \
  sbatch --parsable --array=1-$tasks "${cpu_args[@]}" "$recipe" --library "$frames" --frame "$frame") ||
  fail "sbatch refused the recipe"
job=${job%%;*}
echo "slurm stage: $photos photos made, job $job: an array of $tasks tasks with the frame $frame (${SECONDS} s)"

running_tool() {  # "TASK PID" of a batch tool of this array running now
  local p t
  for p in $(marked_pids); do
    [ "$(cat "/proc/$p/comm" 2> /dev/null)" = "${tool_name:0:15}" ] || continue
    grep -qzx "SLURM_ARRAY_JOB_ID=$job" "/proc/$p/environ" 2> /dev/null || continue
    t=$(tr '\0' '\n' 2> /dev/null < "/proc/$p/environ" | sed -n 's/^SLURM_ARRAY_TASK_ID=//p')
    [ -n "$t" ] && { echo "$t $p"; return 0; }
  done
  return 1
}
reported() {
  local n
  n=$(grep -c '^{"input":' "$out/reports/shard-$1.jsonl" 2> /dev/null) || true
  echo "${n:-0}"
}
finished() { grep -q '^{"summary":' "$out/reports/shard-$1.jsonl" 2> /dev/null; }

# One task's tool is killed with SIGKILL as soon as it has reported its first photo, as the
# out-of-memory killer would kill it; a task frames its shard in a second or so, hence the short
# polls. One that ends on its own before the kill lands does not count and the next is tried.
tool_name=${tool##*/}
victim=
end=$((SECONDS + run_timeout))
while [ -z "$victim" ]; do
  ((SECONDS < end)) || fail "no task could be killed midway within ${run_timeout} s"
  [ -n "$(squeue -h -j "$job" 2> /dev/null)" ] || fail "every task ended before one could be killed midway"
  read -r t pid < <(running_tool) || { sleep 0.05; continue; }
  while [ -e "/proc/$pid" ]; do
    first=
    read -r first < "$out/reports/shard-$t.jsonl" 2> /dev/null || true
    [[ $first == '{"input":'* ]] && break
    sleep 0.01
  done
  kill -KILL "$pid" 2> /dev/null || continue
  while [[ $(squeue -h -j "${job}_$t" -o %T 2> /dev/null) == @(RUNNING|COMPLETING) ]]; do
    ((SECONDS < end)) || fail "task $t still running after SIGKILL"
    sleep 0.1
  done
  finished "$t" || victim=$t
done
cp "$out/reports/shard-$victim.jsonl" "$work/killed-report.jsonl"
state=$(scontrol show job "${job}_$victim" | grep -oE 'JobState=[A-Z_]+' | head -n 1)
echo "slurm stage: task $victim killed after $(reported "$victim") photos ($state, ${SECONDS} s), requeued"
scontrol requeue "${job}_$victim" || fail "scontrol requeue refused task $victim"
# A requeued job waits out its launch credential's life (CredExpire, 2 minutes) before it may
# start again; this one's processes are gone, so it may start at once.
scontrol update JobId="${job}_$victim" StartTime=now || fail "task $victim could not be started again"

while [ -n "$(squeue -h -j "$job" 2> /dev/null)" ]; do
  ((SECONDS < end)) || fail "the array did not finish within ${run_timeout} s"
  sleep 0.2
done

# --- the checks ---------------------------------------------------------------------------
not_done=$(scontrol show job "$job" -o | grep -v 'JobState=COMPLETED .*ExitCode=0:0' || true)
[ -z "$not_done" ] || fail "tasks that did not complete: $not_done"
scontrol show job "${job}_$victim" -o | grep -q 'Restarts=[1-9]' || fail "task $victim was not run again"
python3 scripts/slurm-stage-check.py "$work/photos.list" "$out" "$tasks" "$work/killed-report.jsonl" "$victim" ||
  fail "the outputs are not right"
echo "slurm stage: passed in ${SECONDS} s"
