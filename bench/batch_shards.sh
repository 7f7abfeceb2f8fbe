#!/bin/bash
# Four shards of one list run side by side (as GNU parallel --jobs 4 runs them, each -j 1)
# against one process with two workers over the same list. Four shards must finish within 1.1
# times the one process: the median of ROUNDS (default 3) interleaved pairs.
#
#   bench/batch_shards.sh [BUILD_DIR] [PHOTOS]
#
# PHOTOS (default 48) names of one generated 3000 x 2000 JPEG, hard links under their own names.
# SHARD_JOBS (default 1) sets -j of each shard. The work folder is removed unless KEEP=1.
set -euo pipefail

BUILD=${1:-build/release}
N=${2:-48}
ROUNDS=${ROUNDS:-3}
SHARD_JOBS=${SHARD_JOBS:-1}
TOOL="$BUILD/bin/mountwell-frame"
GEN="$BUILD/tools/mw-framegen"
for f in "$TOOL" "$GEN"; do
  [ -x "$f" ] || { echo "missing $f (build mountwell-frame first)" >&2; exit 1; }
done
WORK=$(mktemp -d)
[ -n "${KEEP:-}" ] || trap 'rm -rf "$WORK"' EXIT
FRAME=(--frame Modern/Black --quiet --files-from "$WORK/all.list")

"$GEN" --photo 3000 2000 "$WORK/seed.jpg" >/dev/null
mkdir -p "$WORK/photos"
for ((i = 0; i < N; ++i)); do
  ln "$WORK/seed.jpg" "$WORK/photos/p$i.jpg"
  echo "$WORK/photos/p$i.jpg"
done >"$WORK/all.list"

now() { date +%s.%N; }
one=() four=()
for ((r = 0; r < ROUNDS; ++r)); do
  rm -rf "$WORK/one" "$WORK/four"
  s=$(now)
  "$TOOL" "${FRAME[@]}" -j 2 -o "$WORK/one/"
  e=$(now)
  one+=("$(awk -v s="$s" -v e="$e" 'BEGIN { print e - s }')")
  s=$(now)
  pids=()
  for k in 1 2 3 4; do
    "$TOOL" "${FRAME[@]}" -j "$SHARD_JOBS" --shard "$k/4" -o "$WORK/four/" &
    pids+=($!)
  done
  for p in "${pids[@]}"; do wait "$p"; done
  e=$(now)
  four+=("$(awk -v s="$s" -v e="$e" 'BEGIN { print e - s }')")
  [ "$(ls "$WORK/four" | wc -l)" -eq "$N" ] || { echo "the shards did not make $N outputs" >&2; exit 1; }
done
median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
awk -v n="$N" -v o="$(median "${one[@]}")" -v f="$(median "${four[@]}")" -v j="$SHARD_JOBS" 'BEGIN {
  printf "%d photos: one process -j 2 %.3f s, four shards (-j %d each) %.3f s, ratio %.3f (at most 1.1): %s\n",
    n, o, j, f, f / o, f / o <= 1.1 ? "within" : "OVER"
}'
