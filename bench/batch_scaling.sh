#!/bin/bash
# Time per photo of mountwell-frame over batches of small photos: it must stay flat as the
# batch grows (output planning and everything else per photo is linear).
#
#   bench/batch_scaling.sh [BUILD_DIR] [COUNTS...]
#
# BUILD_DIR (default: build/release) must hold bin/mountwell-frame, bin/frames/ and
# tools/mw-framegen. COUNTS default to "1 100 1000 10000". Every photo is the same generated
# 64 x 48 PNG under its own name, framed with Modern/Black into a new output folder; -j follows
# JOBS (default: the tool's own choice). The work folder is removed afterwards unless KEEP=1.
set -euo pipefail

BUILD=${1:-build/release}
shift || true
COUNTS=("$@")
[ ${#COUNTS[@]} -gt 0 ] || COUNTS=(1 100 1000 10000)
TOOL="$BUILD/bin/mountwell-frame"
GEN="$BUILD/tools/mw-framegen"
for f in "$TOOL" "$GEN"; do
  [ -x "$f" ] || { echo "missing $f (build the mountwell-frame target first)" >&2; exit 1; }
done

WORK=$(mktemp -d)
[ -n "${KEEP:-}" ] || trap 'rm -rf "$WORK"' EXIT
"$GEN" --photo 64 48 "$WORK/seed.png" >/dev/null
JOBS_ARG=()
[ -n "${JOBS:-}" ] && JOBS_ARG=(-j "$JOBS")

printf '%8s %10s %14s\n' photos seconds ms/photo
for n in "${COUNTS[@]}"; do
  dir="$WORK/in$n"
  mkdir -p "$dir"
  for ((i = 0; i < n; ++i)); do cp "$WORK/seed.png" "$dir/p$i.png"; done
  start=$(date +%s.%N)
  "$TOOL" "${JOBS_ARG[@]}" --frame Modern/Black -o "$WORK/out$n/" "$dir"/*.png
  end=$(date +%s.%N)
  awk -v n="$n" -v s="$start" -v e="$end" 'BEGIN { printf "%8d %10.2f %14.3f\n", n, e - s, (e - s) * 1000 / n }'
  rm -rf "$dir" "$WORK/out$n"
done
