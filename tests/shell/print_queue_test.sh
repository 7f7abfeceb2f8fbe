#!/usr/bin/env bash
# print_queue_test.sh PRINT_JOB: a real print system. Starts a CUPS server of its own (its
# configuration, spool and socket in a temporary folder), adds a cups-pdf queue, sends a job
# from the program's printing function (PRINT_JOB, print_job.cpp) and reads back the PDF the
# queue writes: an A4 page, the picture's pixels whole at the resolution it was printed at.
# cupsd needs root; without root or without CUPS the test says "skipped: ..." and passes.
set -euo pipefail
job=$1
skip() { echo "skipped: $*"; exit 0; }
[ "$(id -u)" -eq 0 ] || skip "a CUPS server needs root to start (run as root to test printing)"
[ -x /usr/sbin/cupsd ] || skip "no cupsd here (Debian package cups)"
[ -x /usr/lib/cups/backend/cups-pdf ] || skip "no cups-pdf queue here (Debian package printer-driver-cups-pdf)"
for tool in lpadmin lpstat pdfinfo pdfimages; do
  command -v "$tool" > /dev/null || { echo "FAIL: $tool is missing (scripts/install-deps.sh installs it)"; exit 1; }
done

dir=$(mktemp -d /tmp/mw-cups.XXXXXX)
queue="mwtest-${dir##*.}"
# cups-pdf reads its settings from /etc/cups, one file per queue named in the device address.
conf=/etc/cups/cups-pdf-$queue.conf
cupsd_pid=""
cleanup() {
  [ -n "$cupsd_pid" ] && kill "$cupsd_pid" 2> /dev/null && wait "$cupsd_pid" 2> /dev/null
  rm -rf "$dir" "$conf"
}
trap cleanup EXIT
# The filters run as the user lp: they must reach the spool and the temporary folder.
chmod 755 "$dir"
mkdir -p "$dir"/{etc,spool,state,cache,tmp,log,out}
chown root:lp "$dir/tmp" && chmod 1770 "$dir/tmp"
cat > "$dir/etc/cupsd.conf" << CONF
Listen $dir/cups.sock
LogLevel info
WebInterface No
Browsing No
DefaultAuthType None
<Location />
  Order allow,deny
  Allow all
</Location>
<Policy default>
  <Limit All>
    Order deny,allow
  </Limit>
</Policy>
CONF
cat > "$dir/etc/cups-files.conf" << CONF
ServerRoot $dir/etc
RequestRoot $dir/spool
StateDir $dir/state
CacheDir $dir/cache
TempDir $dir/tmp
ErrorLog $dir/log/error_log
AccessLog $dir/log/access_log
PageLog $dir/log/page_log
Printcap $dir/printcap
ServerBin /usr/lib/cups
DataDir /usr/share/cups
FileDevice No
SystemGroup root
CONF
printf 'Out %s/out\nAnonDirName %s/out\nLabel 0\nLog %s/log\n' "$dir" "$dir" "$dir" > "$conf"

/usr/sbin/cupsd -f -c "$dir/etc/cupsd.conf" -s "$dir/etc/cups-files.conf" &
cupsd_pid=$!
export CUPS_SERVER=$dir/cups.sock
for _ in $(seq 100); do
  [ -S "$CUPS_SERVER" ] && lpstat -r > /dev/null 2>&1 && break
  kill -0 "$cupsd_pid" 2> /dev/null || { echo "FAIL: cupsd did not start"; cat "$dir/log/error_log" 2>/dev/null; exit 1; }
  sleep 0.2
done
lpstat -r | grep -q "is running" || { echo "FAIL: cupsd does not answer"; exit 1; }
# Printer drivers (PPD files) are deprecated in CUPS 2.4 but still how cups-pdf is set up.
lpadmin -p "$queue" -E -v "cups-pdf:/$queue" -P /usr/share/ppd/cups-pdf/CUPS-PDF_noopt.ppd 2> /dev/null
lpstat -p "$queue"

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
# pixels and the set's resolution: 4 x 3 in at 300 dpi, 6 x 8 in at 150 dpi.
for case in "1200 900 300" "900 1200 150"; do
  set -- $case
  w=$1 h=$2 dpi=$3
  rm -f "$dir"/out/*
  if ! QT_QPA_PLATFORM=offscreen "$job" "$queue" "$w" "$h" "$dpi"; then
    fail "$w x $h at $dpi dpi: the job was not sent"
    continue
  fi
  pdf=""
  for _ in $(seq 300); do
    pdf=$(find "$dir/out" -name '*.pdf' -size +0 | head -1)
    [ -n "$pdf" ] && [ -z "$(lpstat -o "$queue" 2> /dev/null)" ] && break
    sleep 0.2
  done
  if [ -z "$pdf" ]; then
    fail "$w x $h at $dpi dpi: the queue wrote no PDF"
    grep -E '^E' "$dir/log/error_log" || true
    continue
  fi
  pdfinfo "$pdf" | grep -E '^(Pages|Page size|Producer):'
  pdfimages -list "$pdf"
  size=$(pdfinfo "$pdf" | sed -n 's/^Page size: *\([0-9.]*\) x \([0-9.]*\) pts.*/\1 \2/p')
  awk -v s="$size" 'BEGIN { split(s, p, " "); exit !(p[1] > 594 && p[1] < 597 && p[2] > 841 && p[2] < 843) }' ||
    fail "$w x $h at $dpi dpi: page is $size pt, not A4"
  images=$(pdfimages -list "$pdf" | awk 'NR > 2 && $3 == "image"')
  [ "$(printf '%s\n' "$images" | grep -c image)" -eq 1 ] || fail "$w x $h at $dpi dpi: not one picture in the PDF"
  read -r got_w got_h x_ppi y_ppi <<< "$(printf '%s\n' "$images" | awk 'NR == 1 { print $4, $5, $13, $14 }')"
  [ "$got_w" = "$w" ] && [ "$got_h" = "$h" ] || fail "$w x $h at $dpi dpi: the PDF holds $got_w x $got_h pixels"
  for ppi in "$x_ppi" "$y_ppi"; do
    [ $((ppi - dpi)) -ge -1 ] && [ $((ppi - dpi)) -le 1 ] || fail "$w x $h at $dpi dpi: printed at $x_ppi x $y_ppi ppi"
  done
done

if ((failures)); then
  echo "print_queue_test.sh: $failures failed checks"
  exit 1
fi
echo "print_queue_test.sh: the queue's PDFs hold the pictures at their true size"
