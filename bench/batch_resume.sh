#!/bin/bash
# A killed batch run again with --skip-existing: N photos (default 10,000) of which all but
# MISSING (default 10) already have their outputs. The resume must cost at most 5 % of framing
# the missing photos alone plus 1 s, both measured here, interleaved, the median of ROUNDS
# (default 3).
#
#   bench/batch_resume.sh [BUILD_DIR] [N] [MISSING]
#
# The photos are hard links to one generated 3000 x 2000 JPEG under their own names (the tool
# plans and checks each name as it would any photo); the outputs already there are copies of a
# whole framed JPEG. The work folder is removed afterwards unless KEEP=1.
set -euo pipefail

BUILD=${1:-build/release}
N=${2:-10000}
MISSING=${3:-10}
ROUNDS=${ROUNDS:-3}
TOOL="$BUILD/bin/mountwell-frame"
GEN="$BUILD/tools/mw-framegen"
for f in "$TOOL" "$GEN"; do
  [ -x "$f" ] || { echo "missing $f (build mountwell-frame first)" >&2; exit 1; }
done
WORK=$(mktemp -d)
[ -n "${KEEP:-}" ] || trap 'rm -rf "$WORK"' EXIT
FRAME=(--frame Modern/Black --quiet)

"$GEN" --photo 3000 2000 "$WORK/seed.jpg" >/dev/null
mkdir -p "$WORK/photos" "$WORK/out"
"$TOOL" "${FRAME[@]}" -o "$WORK/framed-seed.jpg" "$WORK/seed.jpg"
# Made in one process: a fork per file would take minutes for 10,000.
python3 - "$WORK" "$N" "$MISSING" <<'PY'
import os, shutil, sys
work, n, missing = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
with open(f"{work}/all.list", "w") as names:
    for i in range(n):
        os.link(f"{work}/seed.jpg", f"{work}/photos/p{i}.jpg")
        names.write(f"{work}/photos/p{i}.jpg\n")
for i in range(missing, n):
    shutil.copyfile(f"{work}/framed-seed.jpg", f"{work}/out/p{i}_framed.jpg")
PY
head -n "$MISSING" "$WORK/all.list" >"$WORK/missing.list"

now() { date +%s.%N; }
resume=() alone=()
for ((r = 0; r < ROUNDS; ++r)); do
  for ((i = 0; i < MISSING; ++i)); do rm -f "$WORK/out/p${i}_framed.jpg"; done
  s=$(now)
  "$TOOL" "${FRAME[@]}" --skip-existing --report json -o "$WORK/out/" --files-from "$WORK/all.list" >"$WORK/resume.jsonl"
  e=$(now)
  resume+=("$(awk -v s="$s" -v e="$e" 'BEGIN { print e - s }')")
  rm -rf "$WORK/alone"
  s=$(now)
  "$TOOL" "${FRAME[@]}" -o "$WORK/alone/" --files-from "$WORK/missing.list"
  e=$(now)
  alone+=("$(awk -v s="$s" -v e="$e" 'BEGIN { print e - s }')")
done
tail -n 1 "$WORK/resume.jsonl"
median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
awk -v n="$N" -v m="$MISSING" -v r="$(median "${resume[@]}")" -v a="$(median "${alone[@]}")" 'BEGIN {
  over = r - a; bound = 0.05 * a + 1
  printf "%d photos, %d missing: resume %.3f s, the %d framed alone %.3f s\n", n, m, r, m, a
  printf "resume overhead %.3f s, allowed %.3f s (5 %% of %.3f s + 1 s): %s\n", over, bound, a, over <= bound ? "within" : "OVER"
}'
