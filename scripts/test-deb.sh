#!/usr/bin/env bash
# Builds the .deb and tries it on a fresh Debian 12 system: a clean root made with debootstrap
# from the package source apt already uses here, the package installed with apt inside it, the
# program started under Xvfb, the installed sample framed by the installed batch tool, then the
# package purged and the root checked for anything it left behind.
#
#   bash scripts/test-deb.sh            (as root: debootstrap, mount and chroot need it)
#   MIRROR=http://host/debian bash scripts/test-deb.sh   to choose the package source
#   KEEP_ROOT=1 ...                     keeps the Debian 12 root for a look afterwards
set -euo pipefail
cd "$(dirname "$0")/.."
[ "$(id -u)" -eq 0 ] || { echo "test-deb.sh: run as root (debootstrap, mount, chroot)"; exit 2; }
for tool in debootstrap cpack file; do
  command -v "$tool" > /dev/null || { echo "test-deb.sh: $tool missing (bash scripts/install-deps.sh)"; exit 2; }
done

step() { echo; echo "== $*"; }
failures=0
check() {  # check DESCRIPTION COMMAND...: runs the command, prints ok or FAIL
  local what=$1
  shift
  if "$@"; then echo "ok   $what"; else echo "FAIL $what"; failures=$((failures + 1)); fi
}

# --- the package --------------------------------------------------------------------------
step "building the package"
build=build/deb
launcher=()
command -v ccache > /dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_INSTALL_PREFIX=/usr \
  -DMW_BUILD_TESTS=OFF -DMW_BUILD_BENCH=OFF \
  "${launcher[@]}" > /dev/null
cmake --build "$build" -j "$(nproc)"
rm -f "$build"/mountwell_*.deb
(cd "$build" && cpack -G DEB > /dev/null)
deb=$(ls "$build"/mountwell_*.deb)
echo "$deb"
dpkg-deb -f "$deb" Package Version Architecture Depends

# --- a clean Debian 12 root ---------------------------------------------------------------
# The first Debian archive in apt's own configuration (one-line or deb822 form), not a fixed host.
debian_archive() {
  local f
  for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] && grep -v '^\s*#' "$f"
  done | grep -oE '(https?|file)://[^ ]*/debian/?( |$)' | head -n1 | tr -d ' '
}
mirror=${MIRROR:-$(debian_archive || true)}
[ -n "$mirror" ] || { echo "test-deb.sh: no Debian archive in apt's sources; set MIRROR"; exit 2; }
root=$(mktemp -d /var/tmp/mountwell-deb-test.XXXXXX)
cleanup() {
  for m in dev/pts dev proc sys; do
    mountpoint -q "$root/$m" && umount -l "$root/$m"
  done
  rm -f "$root.before" "$root.after"
  if [ -z "${KEEP_ROOT:-}" ]; then
    rm -rf --one-file-system "$root"
  else
    echo "Debian 12 root kept in $root"
  fi
}
trap cleanup EXIT

step "making a Debian 12 root from $mirror"
debootstrap --variant=minbase bookworm "$root" "$mirror" > "$root.log" 2>&1 ||
  { tail -20 "$root.log"; exit 1; }
rm -f "$root.log"
mount -t proc proc "$root/proc"
mount -t sysfs sys "$root/sys"
mount --bind /dev "$root/dev"
mount --bind /dev/pts "$root/dev/pts"
cp /etc/resolv.conf "$root/etc/resolv.conf"
# The root's files belong to root, not to apt's download user: let apt download as root.
echo 'APT::Sandbox::User "root";' > "$root/etc/apt/apt.conf.d/99test-deb-sandbox"
in_root() {
  chroot "$root" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 \
    DEBIAN_FRONTEND=noninteractive "$@"
}
quiet() { "$@" > /dev/null; }
not_installed() { ! in_root dpkg -s mountwell > /dev/null 2>&1; }

step "installing the test's own tools (Xvfb, xdotool)"
in_root apt-get update -q > /dev/null
in_root apt-get install -y -q --no-install-recommends xvfb xauth xdotool x11-utils > /dev/null
in_root apt-get clean

# Everything on the root's file system before the package, to compare after the purge. apt's
# and dpkg's own records, logs and caches change with any install and are not the package's.
snapshot() {
  (cd "$root" && find . -xdev \( -path ./proc -o -path ./sys -o -path ./dev -o -path ./tmp -o -path ./run \
    -o -path ./var/lib/apt -o -path ./var/lib/dpkg -o -path ./var/cache -o -path ./var/log \
    -o -path ./root \) -prune -o -print | sort)
}
snapshot > "$root.before"

step "installing $(basename "$deb") with apt"
cp "$deb" "$root/tmp/"
in_root apt-get install -y -q --no-install-recommends "/tmp/$(basename "$deb")" | grep -E '^(Setting up|Unpacking) ' || true
check "package installed" quiet in_root dpkg -s mountwell
in_root dpkg -L mountwell > "$root/tmp/package-files"
echo "$(grep -c . "$root/tmp/package-files") paths in the package"

step "starting the program under Xvfb"
cat > "$root/tmp/run-window.sh" <<'INNER'
#!/bin/sh
# Starts mountwell, waits for its main window, checks it is still running a moment later.
mkdir -p /tmp/home /tmp/xdg && chmod 700 /tmp/xdg
HOME=/tmp/home XDG_RUNTIME_DIR=/tmp/xdg mountwell > /tmp/mountwell.log 2>&1 &
pid=$!
window=
for _ in $(seq 1 60); do
  window=$(xdotool search --onlyvisible --name '^QM Mountwell$' 2>/dev/null | head -n1)
  [ -n "$window" ] && break
  sleep 0.5
done
sleep 3
status=0
if [ -z "$window" ]; then echo "no window appeared"; status=1; else
  xwininfo -id "$window" | grep -E 'Window id|Width|Height|Map State'
fi
kill -0 "$pid" 2>/dev/null || { echo "the program ended"; status=1; }
kill "$pid" 2>/dev/null
wait "$pid" 2>/dev/null
cat /tmp/mountwell.log
exit $status
INNER
check "window shown and program still running" in_root timeout 120 xvfb-run -a -s "-screen 0 1024x768x24" sh /tmp/run-window.sh
check "mountwell --version" in_root sh -c 'mountwell --version | grep -qx "mountwell [0-9.]*"'

step "framing the installed sample with the installed batch tool"
in_root mountwell-frame --list | tr '\n' ' '
echo
check "mountwell-frame framed the sample" \
  in_root mountwell-frame --frame Wood/Oak --shadow lower-right -o /tmp/framed.jpg /usr/share/mountwell/sample.jpg
described=$(file -b "$root/tmp/framed.jpg")
echo "$described"
# 1600 x 1067 photo; a shadow of depth 5 adds 2 x 5 + 20 pixels each way.
check "the framed sample is a 1630 x 1097 JPEG" grep -q '^JPEG image data.* 1630x1097' <<< "$described"

step "purging the package"
in_root apt-get purge -y -q mountwell | grep -E '^(Removing|Purging) ' || true
in_root apt-get autoremove -y -q --purge > /dev/null
check "package gone from dpkg" not_installed
left=$(while read -r path; do
  if [ -e "$root$path" ] && [ ! -d "$root$path" ]; then echo "$path"; fi
done < "$root/tmp/package-files")
check "none of the package's files left" test -z "$left"
[ -z "$left" ] || echo "$left"
snapshot > "$root.after"
changed=$(diff "$root.before" "$root.after" | grep '^[<>]' || true)
check "the root is as it was before the install" test -z "$changed"
[ -z "$changed" ] || echo "$changed"

echo
if [ "$failures" -eq 0 ]; then echo "test-deb.sh: all checks passed"; else echo "test-deb.sh: $failures check(s) failed"; exit 1; fi
