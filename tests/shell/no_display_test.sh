#!/usr/bin/env bash
# Started where there is no display, the program says so and ends with status 1, no core dump.
#   no_display_test.sh PATH/TO/mountwell
set -u
program="$1"
out=$(env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb "$program" 2>&1)
status=$?
if [ "$status" -ne 1 ]; then
  echo "expected exit status 1 without a display, got $status: $out" >&2
  exit 1
fi
case "$out" in
  *"mountwell: cannot open the display"*) ;;
  *) echo "no message naming the display: $out" >&2; exit 1 ;;
esac
# A display that does not answer is the same.
out=$(env DISPLAY=:97 QT_QPA_PLATFORM=xcb "$program" 2>&1)
status=$?
if [ "$status" -ne 1 ] || [[ "$out" != *"mountwell: cannot open the display :97"* ]]; then
  echo "an unreachable display: status $status: $out" >&2
  exit 1
fi
echo "no display: status 1 with a message"
