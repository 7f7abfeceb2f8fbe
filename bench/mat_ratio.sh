#!/bin/bash
# A 24 MP photo framed with a double mat against the same framing without a mat, in the same
# call, in interleaved pairs (A B A B ...); the median of the per-pair ratios is printed.
#
#   bench/mat_ratio.sh [BUILD_DIR]
#
#   jpeg    JPEG to JPEG (the row-by-row path)
#   png     JPEG to PNG (the whole-picture path)
#
# Target: at most 1.1. The mat makes the picture larger (the pixels line says by how much), and
# encoding those pixels is part of the time. MAT (default 10mm), MAT2 (default 3mm,clMaroon)
# and FRAME (default Wood/Oak) choose the framing; PAIRS (default 5) pairs per ratio.
set -euo pipefail

BUILD=${1:-build/release}
PAIRS=${PAIRS:-5}
MAT=${MAT:-10mm}
MAT2=${MAT2:-3mm,clMaroon}
FRAME=${FRAME:-Wood/Oak}
WORK_NAME=mat
source "$(dirname "$0")/paired_runs.sh"

PHOTO="$T/photo.jpg"
"$GEN" --photo 6000 4000 "$PHOTO" >/dev/null
MATTED=(--mat "$MAT" --mat2 "$MAT2")

# The pixels each side writes, from the report line's printed size at 150 dpi.
"$TOOL" --frame "$FRAME" "${MATTED[@]}" --report json -o "$T/m.jpg" "$PHOTO" > "$T/m.json"
"$TOOL" --frame "$FRAME" --report json -o "$T/p.jpg" "$PHOTO" > "$T/p.json"
echo "mat $MAT, inner mat $MAT2, frame $FRAME"
awk -F'[][,]' '/print_mm/ { for (i = 1; i <= NF; ++i) if ($i ~ /print_mm/) { printf "%s %s\n", $(i+1), $(i+2) } }' \
  "$T/m.json" "$T/p.json" | awk 'NR == 1 { a = $1 * $2 } NR == 2 { b = $1 * $2 } END { printf "pixels  mat/plain %.3f\n", a / b }'

printf "%-7s %10s %10s %8s\n" "ratio" "mat s" "plain s" "mat/plain"
paired jpeg -- "$TOOL" --frame "$FRAME" "${MATTED[@]}" -o "$T/m.jpg" "$PHOTO" \
            -- "$TOOL" --frame "$FRAME" -o "$T/p.jpg" "$PHOTO"
paired png -- "$TOOL" --frame "$FRAME" "${MATTED[@]}" -o "$T/m.png" "$PHOTO" \
           -- "$TOOL" --frame "$FRAME" -o "$T/p.png" "$PHOTO"
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
