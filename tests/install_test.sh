#!/usr/bin/env bash
# cmake --install puts the program, its desktop entry, metainfo, icons and manual page
# where desktops look.
set -euo pipefail
build=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" > /dev/null
desktop=share/applications/org.zembrik.Zembrik.desktop
files=(bin/zembrik lib/zembrik/libzembrik-access.so lib/zembrik/libzembrik-rdap.so
  lib/zembrik/libzembrik-bus.so "$desktop"
  share/metainfo/org.zembrik.Zembrik.metainfo.xml
  share/icons/hicolor/scalable/apps/zembrik.svg share/man/man1/zembrik.1)
for size in 16 24 32 48 64 128 256; do
  files+=("share/icons/hicolor/${size}x$size/apps/zembrik.png")
done
for file in "${files[@]}"; do
  [ -e "$prefix/$file" ] || { echo "missing after install: $file"; exit 1; }
done
[ -x "$prefix/bin/zembrik" ] || { echo "bin/zembrik is not executable"; exit 1; }
grep -qx 'Categories=Network;' "$prefix/$desktop"
grep -qx 'Exec=zembrik' "$prefix/$desktop"
grep -qx 'Icon=zembrik' "$prefix/$desktop"
# The window class every window of the program has.
grep -qx 'StartupWMClass=Zembrik' "$prefix/$desktop"
echo "installed: $(cd "$prefix" && find . -type f | sort | tr '\n' ' ')"
