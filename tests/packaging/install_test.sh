#!/usr/bin/env bash
# install_test.sh BUILD_DIR APP_ID VERSION: installs the build into a temporary prefix and checks it.
set -euo pipefail
build=$1 id=$2 version=$3
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

cmake --install "$build" --prefix "$prefix" > /dev/null

# The files a Linux desktop expects, each where the FHS and the freedesktop specs put them.
expected=(
  bin/mountwell bin/mountwell-frame
  share/mountwell/sample.jpg
  share/mountwell/frames/150dpi/Wood/Oak_thumb.jpg share/mountwell/frames/300dpi/Wood/Oak_01.png
  share/mountwell/guide/index.html share/mountwell/guide/guide.css share/mountwell/guide/window.png
  share/mountwell/guide/framed-wood.jpg share/mountwell/guide/photo.jpg
  "share/applications/$id.desktop" "share/metainfo/$id.metainfo.xml"
  "share/icons/hicolor/scalable/apps/$id.svg"
  share/man/man1/mountwell.1.gz share/man/man1/mountwell-frame.1.gz
)
for size in 16 22 24 32 48 64 128 256; do
  expected+=("share/icons/hicolor/${size}x${size}/apps/$id.png")
done
# The module of media codecs, in the program's own folder under lib (a multiarch one under /usr).
for part in mw_media_codecs.so mountwell-contact-sheet; do
  [ -n "$(cd "$prefix" && find lib -path "*/mountwell/$part" | head -1)" ] || fail "missing lib/.../mountwell/$part"
done
for f in "${expected[@]}"; do
  [ -s "$prefix/$f" ] || fail "missing $f"
done
for size in 16 48 256; do
  got=$(file -b "$prefix/share/icons/hicolor/${size}x${size}/apps/$id.png")
  [[ $got == "PNG image data, $size x $size,"* ]] || fail "icon ${size}px is: $got"
done
# Nothing outside the usual top-level folders, and no build leftovers.
stray=$(cd "$prefix" && find . -mindepth 1 -maxdepth 1 ! -name bin ! -name share ! -name lib)
[ -z "$stray" ] || fail "unexpected top-level entries: $stray"
leftover=$(cd "$prefix" && find . -name '.generated' -o -name '*.a' -o -name 'CMakeFiles')
[ -z "$leftover" ] || fail "build leftovers installed: $leftover"
# Every page the guide shows is installed with it.
for picture in $(grep -o 'src="[^"]*"' "$prefix/share/mountwell/guide/index.html" | cut -d'"' -f2); do
  [ -s "$prefix/share/mountwell/guide/$picture" ] || fail "guide picture $picture missing"
done

# The validators of the desktop entry and the AppStream file.
desktop-file-validate "$prefix/share/applications/$id.desktop" || fail "desktop-file-validate"
appstreamcli validate --no-net "$prefix/share/metainfo/$id.metainfo.xml" || fail "appstreamcli validate"
grep -qx "Exec=mountwell %f" "$prefix/share/applications/$id.desktop" || fail "Exec does not pass the file"
grep -q '^MimeType=image/jpeg;' "$prefix/share/applications/$id.desktop" || fail "no image MIME types"
man -l "$prefix/share/man/man1/mountwell-frame.1.gz" > /dev/null 2>&1 || fail "man page does not format"

# The installed programs find the installed library and sample with nothing beside them.
list=$("$prefix/bin/mountwell-frame" --list) || fail "mountwell-frame --list"
grep -qx "Wood/Oak" <<< "$list" || fail "--list without Wood/Oak: $list"
"$prefix/bin/mountwell-frame" --frame Wood/Oak -o "$prefix/framed.png" "$prefix/share/mountwell/sample.jpg" ||
  fail "framing the installed sample"
[[ $(file -b "$prefix/framed.png") == "PNG image data, 1600 x 1067,"* ]] || fail "framed sample: $(file -b "$prefix/framed.png")"
rm -f "$prefix/framed.png"
# A format whose codec is in the module: the installed tool finds it.
"$prefix/bin/mountwell-frame" --frame Wood/Oak --quality 50 -o "$prefix/framed.jxl" "$prefix/share/mountwell/sample.jpg" ||
  fail "framing the installed sample as JPEG XL"
[[ $(file -b "$prefix/framed.jxl") == "JPEG XL"* ]] || fail "framed JPEG XL: $(file -b "$prefix/framed.jxl")"
rm -f "$prefix/framed.jxl"
# The contact sheet is drawn by a program of its own, which the installed tool starts.
"$prefix/bin/mountwell-frame" --contact-sheet "$prefix/sheet.png" "$prefix/share/mountwell/sample.jpg" > /dev/null ||
  fail "a contact sheet of the installed library"
[[ $(file -b "$prefix/sheet.png") == "PNG image data"* ]] || fail "contact sheet: $(file -b "$prefix/sheet.png")"
rm -f "$prefix/sheet.png"

# The desktop program's command line, answered without a display (none is given here: the X11
# platform without DISPLAY would end the program if it tried to open one).
nodisplay() { env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb "$@"; }
[ "$(nodisplay "$prefix/bin/mountwell" --version)" = "mountwell $version" ] || fail "mountwell --version"
help=$(nodisplay "$prefix/bin/mountwell" --help) || fail "mountwell --help"
grep -q -- "--version" <<< "$help" && grep -q "photo" <<< "$help" || fail "mountwell --help: $help"

[ "$failures" -eq 0 ] || { echo "$failures check(s) failed"; exit 1; }
echo "install layout, validators and installed programs: all checks passed"
