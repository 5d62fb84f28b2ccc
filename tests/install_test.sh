#!/usr/bin/env bash
# cmake --install puts the program, its desktop entry and its icon where desktops look.
set -euo pipefail
build=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" > /dev/null
for file in bin/zembrik share/applications/zembrik.desktop \
    share/icons/hicolor/scalable/apps/zembrik.svg; do
  [ -e "$prefix/$file" ] || { echo "missing after install: $file"; exit 1; }
done
[ -x "$prefix/bin/zembrik" ] || { echo "bin/zembrik is not executable"; exit 1; }
grep -qx 'Categories=Network;' "$prefix/share/applications/zembrik.desktop"
grep -qx 'Exec=zembrik' "$prefix/share/applications/zembrik.desktop"
grep -qx 'Icon=zembrik' "$prefix/share/applications/zembrik.desktop"
# The window class every window of the program has.
grep -qx 'StartupWMClass=Zembrik' "$prefix/share/applications/zembrik.desktop"
echo "installed: $(cd "$prefix" && find . -type f | sort | tr '\n' ' ')"
