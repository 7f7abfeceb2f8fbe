#!/bin/bash
# The three whole-process ratios mountwell-frame is held to, each against a reference run the
# same way in the same call, in interleaved pairs (A B A B ...) so a machine that slows down
# part way through slows both sides; the median of the per-pair ratios is printed.
#
#   bench/compare_ratios.sh [BUILD_DIR]
#
#   png     a 24 MP photo framed with Wood/Oak into a PNG, against `vips pngsave` writing
#           the same framed pixels (from a .v file, so vips only encodes); the file sizes too.
#           Target: at most 1.0, the file at most 5 % larger.
#   inset   the photo framed with Wood/Walnut (inset offsets: the photo is resampled) into a
#           JPEG, against djpeg | cjpeg -quality 90. Target: at most 1.15.
#   batch   16 photos of about 24 MP framed with Wood/Oak by one call, against
#           ls *.jpg | xargs -P2 sh -c 'djpeg | cjpeg -quality 90'. Target: at most 1.0.
#
# BUILD_DIR (default: build/release) must hold bin/mountwell-frame, bin/frames/ and
# tools/mw-framegen. PAIRS (default 5) pairs per ratio; BATCH (default 16) photos in the batch.
# The load average is printed before and after: with other work on the machine the ratios
# still hold, the seconds do not. KEEP=1 keeps the work folder.
set -euo pipefail

BUILD=${1:-build/release}
PAIRS=${PAIRS:-5}
BATCH=${BATCH:-16}
TOOL="$BUILD/bin/mountwell-frame"
GEN="$BUILD/tools/mw-framegen"
for f in "$TOOL" "$GEN"; do
  [ -x "$f" ] || { echo "missing $f (build the mountwell-frame and mw-framegen targets first)" >&2; exit 1; }
done
for c in djpeg cjpeg vips xargs; do
  command -v "$c" >/dev/null || { echo "missing $c" >&2; exit 1; }
done
TOOL=$(realpath "$TOOL")

T=$(mktemp -d /tmp/mw-ratios.XXXXXX)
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

# paired NAME SETUP -- A... -- B...: PAIRS runs of A and B in turn (SETUP, a shell line, before
# each pair); prints the medians of A, B and A/B.
paired() {
  local name=$1 setup=$2; shift 3
  local a=() b=()
  while [ "$1" != "--" ]; do a+=("$1"); shift; done
  shift
  b=("$@")
  : > "$T/pairs.txt"
  for ((i = 0; i < PAIRS; i++)); do
    eval "$setup"
    ta=$(seconds "${a[@]}")
    tb=$(seconds "${b[@]}")
    echo "$ta $tb" >> "$T/pairs.txt"
  done
  sort -n -k1,1 "$T/pairs.txt" | awk '{ a[NR] = $1 } END { printf "%s", a[int((NR + 1) / 2)] }' > "$T/ma"
  sort -n -k2,2 "$T/pairs.txt" | awk '{ b[NR] = $2 } END { printf "%s", b[int((NR + 1) / 2)] }' > "$T/mb"
  awk '{ print $1 / $2 }' "$T/pairs.txt" | sort -g | awk '{ r[NR] = $1 } END { printf "%.2f", r[int((NR + 1) / 2)] }' > "$T/mr"
  printf "%-7s %10s %10s %8s" "$name" "$(cat "$T/ma")" "$(cat "$T/mb")" "$(cat "$T/mr")"
}

PHOTO="$T/photo.jpg"
"$GEN" --photo 6000 4000 "$PHOTO" >/dev/null
mkdir -p "$T/batch" "$T/out" "$T/floor"
for ((i = 0; i < BATCH; i++)); do
  # Sizes vary a little, as a camera's crops do.
  "$GEN" --photo $((6000 - 16 * (i % 5))) $((4000 - 8 * (i % 3))) "$T/batch/p$i.jpg" >/dev/null
done

# The framed pixels for vips, as a file it reads without decoding.
"$TOOL" --frame Wood/Oak -o "$T/framed.png" "$PHOTO"
vips copy "$T/framed.png" "$T/framed.v"

printf "\n%-7s %10s %10s %8s\n" case "ours s" "ref s" ratio
paired png "rm -f '$T/ours.png' '$T/vips.png'" -- "$TOOL" --frame Wood/Oak -o "$T/ours.png" "$PHOTO" -- \
  vips pngsave "$T/framed.v" "$T/vips.png"
ours_size=$(stat -c %s "$T/ours.png")
vips_size=$(stat -c %s "$T/vips.png")
awk -v o="$ours_size" -v v="$vips_size" 'BEGIN { printf "   file %.1f MB against %.1f MB: %.2f\n", o / 1e6, v / 1e6, o / v }'

paired inset "rm -f '$T/inset.jpg' '$T/floor.jpg'" -- "$TOOL" --dpi 300 --frame Wood/Walnut --shadow lower-right \
  --depth 5 -o "$T/inset.jpg" "$PHOTO" -- sh -c "djpeg '$PHOTO' | cjpeg -quality 90 > '$T/floor.jpg'"
echo

paired batch "rm -rf '$T/out' '$T/floor'; mkdir -p '$T/out' '$T/floor'" -- "$TOOL" --frame Wood/Oak -o "$T/out/" \
  "$T"/batch/*.jpg -- sh -c "cd '$T/batch' && ls *.jpg | xargs -P2 -I{} sh -c 'djpeg {} | cjpeg -quality 90 > ../floor/{}'"
echo
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
echo "targets: png at most 1.00 (file at most 1.05), inset at most 1.15, batch at most 1.00"
