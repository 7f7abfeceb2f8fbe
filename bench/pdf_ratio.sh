#!/bin/bash
# A 24 MP photo framed into a PDF against the same framing into a JPEG, whole processes, in
# interleaved pairs (A B A B ...); the median of the per-pair ratios is printed.
#
#   bench/pdf_ratio.sh [BUILD_DIR]
#
#   jpeg    a JPEG photo (the row-by-row path, the PDF's JPEG made in memory)
#   png     a PNG photo (the whole-picture path)
#
# Target: at most 1.2. The PDF holds the very JPEG the .jpg output is, so the difference is the
# JPEG kept in memory and written once more around the page. FRAME (default Wood/Oak) chooses
# the frame, PAIRS (default 5) the pairs per ratio.
set -euo pipefail

BUILD=${1:-build/release}
PAIRS=${PAIRS:-5}
FRAME=${FRAME:-Wood/Oak}
WORK_NAME=pdf
source "$(dirname "$0")/paired_runs.sh"

PHOTO="$T/photo.jpg"
"$GEN" --photo 6000 4000 "$PHOTO" >/dev/null
"$TOOL" --frame "$FRAME" -o "$T/photo.png" "$PHOTO" >/dev/null  # a PNG of about the same size

"$TOOL" --frame "$FRAME" -o "$T/f.jpg" "$PHOTO"
"$TOOL" --frame "$FRAME" -o "$T/f.pdf" "$PHOTO"
echo "frame $FRAME; bytes: jpg $(stat -c %s "$T/f.jpg"), pdf $(stat -c %s "$T/f.pdf")"
if command -v pdfinfo >/dev/null; then pdfinfo "$T/f.pdf" | grep "Page size"; fi

printf "%-7s %10s %10s %8s\n" "ratio" "pdf s" "jpg s" "pdf/jpg"
paired jpeg -- "$TOOL" --frame "$FRAME" -o "$T/f.pdf" "$PHOTO" \
            -- "$TOOL" --frame "$FRAME" -o "$T/f.jpg" "$PHOTO"
paired png -- "$TOOL" --frame "$FRAME" -o "$T/g.pdf" "$T/photo.png" \
           -- "$TOOL" --frame "$FRAME" -o "$T/g.jpg" "$T/photo.png"
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
