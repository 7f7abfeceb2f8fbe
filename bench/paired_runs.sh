# Sourced by the ratio benchmarks: the build's tools checked, a work folder, and whole-process
# runs of two commands in interleaved pairs (A B A B ...) so a machine that slows down part way
# through slows both sides.
#
#   BUILD=... PAIRS=... WORK_NAME=mat; source bench/paired_runs.sh
#   paired NAME -- A... -- B...     prints the medians of A, B and the per-pair A/B

TOOL="$BUILD/bin/mountwell-frame"
GEN="$BUILD/tools/mw-framegen"
for f in "$TOOL" "$GEN"; do
  [ -x "$f" ] || { echo "missing $f (build the mountwell-frame and mw-framegen targets first)" >&2; exit 1; }
done
TOOL=$(realpath "$TOOL")

T=$(mktemp -d "/tmp/mw-${WORK_NAME:-ratio}.XXXXXX")
[ -n "${KEEP:-}" ] || trap 'rm -rf "$T"' EXIT
echo "work folder $T; load average before: $(cut -d' ' -f1-3 /proc/loadavg)"

# seconds CMD...: the wall time of one run, the command's output thrown away.
seconds() {
  local start end
  start=$(date +%s.%N)
  "$@" >/dev/null 2>"$T/err.txt" || { echo "failed: $*" >&2; cat "$T/err.txt" >&2; exit 1; }
  end=$(date +%s.%N)
  awk -v s="$start" -v e="$end" 'BEGIN { printf "%.3f", e - s }'
}

# paired NAME -- A... -- B...: PAIRS runs of A and B in turn; the medians of A, B and A/B.
paired() {
  local name=$1; shift 2
  local a=() b=()
  while [ "$1" != "--" ]; do a+=("$1"); shift; done
  shift
  b=("$@")
  : > "$T/pairs.txt"
  for ((i = 0; i < PAIRS; i++)); do
    ta=$(seconds "${a[@]}")
    tb=$(seconds "${b[@]}")
    echo "$ta $tb" >> "$T/pairs.txt"
  done
  sort -n -k1,1 "$T/pairs.txt" | awk '{ a[NR] = $1 } END { printf "%s", a[int((NR + 1) / 2)] }' > "$T/ma"
  sort -n -k2,2 "$T/pairs.txt" | awk '{ b[NR] = $2 } END { printf "%s", b[int((NR + 1) / 2)] }' > "$T/mb"
  awk '{ print $1 / $2 }' "$T/pairs.txt" | sort -g | awk '{ r[NR] = $1 } END { printf "%.2f", r[int((NR + 1) / 2)] }' > "$T/mr"
  printf "%-7s %10s %10s %8s\n" "$name" "$(cat "$T/ma")" "$(cat "$T/mb")" "$(cat "$T/mr")"
}
