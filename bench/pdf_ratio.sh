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
TOOL="$BUILD/bin/mountwell-frame"
GEN="$BUILD/tools/mw-framegen"
for f in "$TOOL" "$GEN"; do
  [ -x "$f" ] || { echo "missing $f (build the mountwell-frame and mw-framegen targets first)" >&2; exit 1; }
done
TOOL=$(realpath "$TOOL")

T=$(mktemp -d /tmp/mw-pdf.XXXXXX)
[ -n "${KEEP:-}" ] || trap 'rm -rf "$T"' EXIT
echo "work folder $T; load average before: $(cut -d' ' -f1-3 /proc/loadavg)"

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
