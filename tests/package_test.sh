#!/usr/bin/env bash
# Checks the Debian package that tools/package built: lintian, what the package holds,
# the desktop entry, the metainfo and the manual page; then installs it into a fresh
# Debian root and starts the installed program under Xvfb.
#   tests/package_test.sh [folder with the .deb, build-package/ by default]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
folder=${1:-"$top/build-package"}
# debootstrap, chroot and dpkg --root need root.
if [ "$(id -u)" -ne 0 ]; then
  echo "tests/package_test.sh installs into a new root and needs to run as root"
  exit 1
fi
"$top/tools/setup-debian" lintian desktop-file-utils appstream man-db debootstrap \
  xvfb xdotool x11-utils

version=$(dpkg-parsechangelog -l "$top/debian/changelog" -S Version)
upstream=${version%-*}
arch=$(dpkg --print-architecture)
deb="$folder/zembrik_${version}_$arch.deb"
[ -f "$deb" ] || { echo "no $deb: run tools/package first"; exit 1; }

work=$(mktemp -d)
zembrik_pid=
cleanup() {
  [ -z "$zembrik_pid" ] || kill "$zembrik_pid" 2> /dev/null || true
  kill "${xvfb_pid:-}" 2> /dev/null || true
  # debootstrap unmounts the /proc and /sys it mounts in the new root; should one stay
  # mounted all the same, rm leaves it alone rather than descend into it.
  rm -rf --one-file-system "$work"
}
trap cleanup EXIT
dpkg-deb -x "$deb" "$work/contents"
contents="$work/contents"

passed=0
failed=0
check() {
  local name=$1
  shift
  if "$@"; then
    echo "ok: $name"
    passed=$((passed + 1))
  else
    echo "FAILED: $name"
    failed=$((failed + 1))
  fi
}

# Overridden tags do not count; each override in debian/ says why it is there.
lintian_is_clean() {
  lintian --display-info --fail-on error,warning "$folder/zembrik_${version}_$arch.changes"
  echo "  overridden: $(grep -hv '^#' "$top"/debian/*.lintian-overrides | tr '\n' ' ')"
}

icons=(16 24 32 48 64 128 256)
holds_what_a_desktop_needs() {
  local missing=0 file
  local files=(
    usr/bin/zembrik
    usr/share/applications/org.zembrik.Zembrik.desktop
    usr/share/metainfo/org.zembrik.Zembrik.metainfo.xml
    usr/share/icons/hicolor/scalable/apps/zembrik.svg
    usr/share/man/man1/zembrik.1.gz
    usr/share/doc/zembrik/copyright
    usr/share/doc/zembrik/changelog.Debian.gz
    usr/lib/zembrik/libzembrik-access.so
    usr/lib/zembrik/libzembrik-rdap.so
    usr/lib/zembrik/libzembrik-bus.so
  )
  for size in "${icons[@]}"; do
    files+=("usr/share/icons/hicolor/${size}x$size/apps/zembrik.png")
  done
  for file in "${files[@]}"; do
    [ -f "$contents/$file" ] || { echo "  missing: /$file"; missing=1; }
  done
  [ -x "$contents/usr/bin/zembrik" ] || { echo "  /usr/bin/zembrik is not executable"; missing=1; }
  return $missing
}

# Width and height from the PNG's header.
png_size() {
  od -An -tu1 -j16 -N8 "$1" | awk '{ print $1*16777216 + $2*65536 + $3*256 + $4 "x" \
    $5*16777216 + $6*65536 + $7*256 + $8 }'
}

icons_have_their_sizes() {
  local wrong=0 size actual
  for size in "${icons[@]}"; do
    actual=$(png_size "$contents/usr/share/icons/hicolor/${size}x$size/apps/zembrik.png")
    [ "$actual" = "${size}x$size" ] || { echo "  ${size}x$size icon is $actual"; wrong=1; }
  done
  return $wrong
}

fields_are_computed() {
  local depends section
  depends=$(dpkg-deb -f "$deb" Depends)
  section=$(dpkg-deb -f "$deb" Section)
  echo "  Depends: $depends"
  [ "$section" = net ] || { echo "  Section is '$section'"; return 1; }
  grep -q 'libfltk1.3' <<< "$depends" && grep -q 'libsystemd0' <<< "$depends" \
    && grep -q 'libc6' <<< "$depends"
}

debug_symbols_are_apart() {
  local dbgsym="$folder/zembrik-dbgsym_${version}_$arch.deb"
  [ -f "$dbgsym" ] || return 1
  dpkg-deb -c "$dbgsym" > "$work/dbgsym.list"
  grep -q '/usr/lib/debug/.build-id/.*\.debug$' "$work/dbgsym.list"
}

versions_agree() {
  local metainfo="$contents/usr/share/metainfo/org.zembrik.Zembrik.metainfo.xml"
  grep -q "<release version=\"$upstream\"" "$metainfo" \
    && zcat "$contents/usr/share/man/man1/zembrik.1.gz" | grep -q "^\.TH .*\"Zembrik $upstream\"" \
    && grep -q "project(Zembrik VERSION $upstream " "$top/CMakeLists.txt"
}

desktop_entry_is_valid() {
  desktop-file-validate "$contents/usr/share/applications/org.zembrik.Zembrik.desktop"
}

metainfo_is_valid() {
  appstreamcli validate --no-net "$contents/usr/share/metainfo/org.zembrik.Zembrik.metainfo.xml"
}

# As lintian reads manual pages: any message from groff is a fault.
manual_page_renders_cleanly() {
  local messages
  messages=$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 \
    man --warnings -E UTF-8 -l -Tutf8 -Z "$contents/usr/share/man/man1/zembrik.1.gz" 2>&1 \
    > /dev/null)
  [ -z "$messages" ] || { echo "$messages"; return 1; }
}

# A fresh Debian root from the mirror, and the package installed into it with apt, so
# that the package's own dependencies are all the program gets. Where the mirror cannot
# be reached, dpkg installs it into an empty root and the program runs on the host's
# libraries.
root="$work/root"
run_installed=()
installs_into_a_fresh_root() {
  local codename mirror
  codename=$(. /etc/os-release && echo "$VERSION_CODENAME")
  # The mirror apt uses; when there is none, the log says so.
  mirror=$("$top/tools/debian-mirror" 2> "$work/debootstrap.log") || mirror=
  if [ -n "$mirror" ] && debootstrap --variant=minbase "$codename" "$root" "$mirror" \
      > "$work/debootstrap.log" 2>&1; then
    cp "$deb" "$root/tmp/"
    chroot "$root" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q \
      --no-install-recommends "/tmp/$(basename "$deb")" > "$work/apt.log" 2>&1 \
      || { tail -n 20 "$work/apt.log"; return 1; }
    echo "  installed with apt into a fresh $codename root"
    run_installed=(chroot "$root" env XDG_CONFIG_HOME=/tmp/settings /usr/bin/zembrik)
  else
    echo "  debootstrap failed (last line: $(tail -n 1 "$work/debootstrap.log"));" \
      "installing with dpkg --root --force-depends into an empty root instead"
    rm -rf --one-file-system "$root"
    mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
    touch "$root/var/lib/dpkg/status"
    dpkg --root="$root" --force-depends --log=/dev/null -i "$deb" > "$work/dpkg.log" 2>&1 \
      || { cat "$work/dpkg.log"; return 1; }
    run_installed=(env XDG_CONFIG_HOME="$root/tmp/settings" "$root/usr/bin/zembrik")
  fi
  dpkg --root="$root" -s zembrik | grep -qx "Version: $version"
}

# First start: the alert for storing the default server, then the main window. The
# settings folder is the root's /tmp/settings, seen from the host as $root/tmp/settings.
installed_program_shows_its_window() {
  [ ${#run_installed[@]} -gt 0 ] || { echo "  not installed"; return 1; }
  local settings="$root/tmp/settings" alert
  mkdir -p "$settings"
  "${run_installed[@]}" > "$work/zembrik.out" 2>&1 &
  zembrik_pid=$!
  alert=$(timeout 20 xdotool search --sync --onlyvisible --name '^SaveServer Called$' | head -n 1) \
    || { echo "  no 'SaveServer Called' alert"; cat "$work/zembrik.out"; return 1; }
  xdotool windowfocus --sync "$alert" key Return
  timeout 20 xdotool search --sync --onlyvisible --name '^Zembrik_x86$' > /dev/null \
    || { echo "  no main window"; cat "$work/zembrik.out"; return 1; }
  [ -f "$settings/Zembrik/whois.iana.org" ] || { echo "  no default server stored"; return 1; }
  # The bus add-on comes once the program is up, found beside the installed program.
  local _
  for _ in $(seq 100); do
    grep -q 'libzembrik-bus\.so' "/proc/$zembrik_pid/maps" 2> /dev/null && break
    sleep 0.1
  done
  grep -q 'libzembrik-bus\.so' "/proc/$zembrik_pid/maps" \
    || { echo "  the bus add-on is not loaded"; cat "$work/zembrik.out"; return 1; }
  kill "$zembrik_pid"
  wait "$zembrik_pid" 2> /dev/null || true
  zembrik_pid=
}

unset DISPLAY
source "$top/tools/display-session"
trap cleanup EXIT

check "lintian reports no error or warning" lintian_is_clean
check "the package holds the program, its add-ons, desktop entry, metainfo, icons, manual page, copyright" \
  holds_what_a_desktop_needs
check "each PNG icon has the size its folder names" icons_have_their_sizes
check "Section is net and Depends comes from the binary" fields_are_computed
check "the debug symbols are in zembrik-dbgsym" debug_symbols_are_apart
check "CMake, the changelog, the metainfo and the manual page name one version" versions_agree
check "desktop-file-validate accepts the desktop entry" desktop_entry_is_valid
check "appstreamcli validate --no-net accepts the metainfo" metainfo_is_valid
check "man -l renders the manual page without warnings" manual_page_renders_cleanly
check "the package installs into a fresh root" installs_into_a_fresh_root
check "the installed program starts, shows its main window and loads its bus add-on" \
  installed_program_shows_its_window

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
