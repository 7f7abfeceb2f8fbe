#!/bin/bash
# Peak memory of mountwell-frame over a large batch named through --files-from: it must stay
# flat as the batch grows (the peak at 10,000 photos within 10 % of the peak at 1,000).
#
#   bench/batch_memory.sh [BUILD_DIR] [COUNTS...]
#
# BUILD_DIR (default: build/release) must hold bin/mountwell-frame, bin/frames/ and
# tools/mw-framegen. COUNTS default to "1000 10000". The photos are generated JPEGs of three
# sizes (1600 x 1067, 1200 x 800, 800 x 600), each under many names, framed with Wood/Oak and a
# drop shadow into a new folder, with --report json. The work folder is removed afterwards
# unless KEEP=1.
set -euo pipefail

BUILD=${1:-build/release}
shift || true
COUNTS=("$@")
[ ${#COUNTS[@]} -gt 0 ] || COUNTS=(1000 10000)
TOOL="$BUILD/bin/mountwell-frame"
GEN="$BUILD/tools/mw-framegen"
for f in "$TOOL" "$GEN" /usr/bin/time; do
  [ -x "$f" ] || { echo "missing $f" >&2; exit 1; }
done

WORK=$(mktemp -d)
[ -n "${KEEP:-}" ] || trap 'rm -rf "$WORK"' EXIT
sizes=("1600 1067" "1200 800" "800 600")
for k in 0 1 2; do "$GEN" --photo ${sizes[$k]} "$WORK/seed$k.jpg" >/dev/null; done

printf '%8s %10s %16s %12s\n' photos seconds "peak MiB" failed
for n in "${COUNTS[@]}"; do
  dir="$WORK/in$n"
  mkdir -p "$dir"
  : > "$WORK/list$n"
  for ((i = 0; i < n; ++i)); do
    ln "$WORK/seed$((i % 3)).jpg" "$dir/p$i.jpg"
    echo "$dir/p$i.jpg" >> "$WORK/list$n"
  done
  /usr/bin/time -f '%e %M' -o "$WORK/time$n" \
    "$TOOL" --frame Wood/Oak --shadow lower-right -o "$WORK/out$n/" --report json \
    --files-from "$WORK/list$n" > "$WORK/report$n" || true
  read -r secs kib < "$WORK/time$n"
  failed=$(grep -vc '"error":null' "$WORK/report$n" || true)
  awk -v n="$n" -v s="$secs" -v k="$kib" -v f="$failed" 'BEGIN { printf "%8d %10.2f %16.1f %12d\n", n, s, k / 1024, f }'
  rm -rf "$dir" "$WORK/out$n"
done
