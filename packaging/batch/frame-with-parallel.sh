#!/usr/bin/env bash
# Frames every photo of a list with SHARDS runs of mountwell-frame started by GNU parallel, on
# this machine or over ssh. Each run takes its own shard of the one list, so the runs never talk
# to each other; run the script again after a crash and it completes the batch.
#
#   frame-with-parallel.sh LIST OUTDIR [mountwell-frame options...]
#
# LIST holds one photo per line, or is NUL-separated (find -print0) when NUL=1. Each shard's
# JSON report goes to OUTDIR/reports/shard-K.jsonl (its last line is the summary).
#   SHARDS=4     how many shards (runs) the list is split into
#   JOBS=4       how many run at a time (on each machine with --sshlogin's N/host form)
#   SSHLOGIN=    e.g. "8/alice@host1,8/host2,:" to spread the shards over machines; LIST and
#                OUTDIR must be at the same paths on every machine (a shared file system) and
#                mountwell-frame on each one's PATH. ":" is this machine.
#   MOUNTWELL_FRAME=mountwell-frame   the program to run
set -euo pipefail
if (($# < 2)); then
  sed -n '2,/^set /p' "$0" | sed '$d; s/^# \{0,1\}//' >&2
  exit 2
fi
list=$(realpath -- "$1") out=$(realpath -m -- "$2")
shift 2
shards=${SHARDS:-4} jobs=${JOBS:-$shards}
mkdir -p -- "$out/reports"

# The command for one shard, "{}" standing for K; every word quoted for the remote shell too.
cmd=$(printf '%q ' "${MOUNTWELL_FRAME:-mountwell-frame}" --skip-existing --quiet --report json \
  --files-from "$list" ${NUL:+-0} -o "$out/" "$@")
cmd+="--shard {}/$shards > $(printf '%q' "$out/reports")/shard-{}.jsonl"

where=()
[ -n "${SSHLOGIN:-}" ] && where=(--sshlogin "$SSHLOGIN")
# --halt never: a shard with a failed photo (exit 1) does not stop the others.
status=0
parallel "${where[@]}" --jobs "$jobs" --halt never "$cmd" ::: $(seq 1 "$shards") || status=$?
echo "frame-with-parallel.sh: $shards shards done, reports in $out/reports/" >&2
exit "$status"
