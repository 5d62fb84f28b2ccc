#!/usr/bin/env bash
# tools/lint-rooms passes the tree as it is, refuses each include that crosses the
# interface kit's rooms the wrong way, and lets the allowed crossings through. Each case
# adds one include to a fresh copy of platform/.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Each case has a copy of its own, and the cases run side by side.
fresh_copy() {
  local tree=$work/$1
  mkdir -p "$tree/tools"
  cp -r "$top/platform" "$tree/"
  cp "$top/tools/lint-rooms" "$tree/tools/"
}

# case name | file under platform/ | include added (or empty) | what the lint must say (or
# empty for a pass)
check_case() {
  local name=$1 file=$2 line=$3 expected=$4 tree=$work/$1 output
  fresh_copy "$name"
  [ -n "$line" ] && echo "$line" >> "$tree/platform/$file"
  if output=$("$tree/tools/lint-rooms" 2>&1); then
    [ -z "$expected" ] || echo "FAIL: $file with $line passes"
  elif [ -z "$expected" ]; then
    echo "FAIL: $file with ${line:-nothing added}: $output"
  elif [[ $output != *"$expected"* ]]; then
    echo "FAIL: $file with $line: $output"
  fi
}

# file under platform/ | include added | what the lint says of it
refused=(
  'interface/src/text/TextRows.cpp|#include <FL/Fl.H>|the text engine draws nothing'
  'interface/src/text/TextStore.h|#include <X11/Xlib.h>|the text engine draws nothing'
  'interface/src/text/ByteBuffer.h|#include "Look.h"|the text engine includes nothing of the kits'
  'interface/src/text/LineIndex.cpp|#include <Window.h>|the text engine includes nothing of the kits'
  'interface/src/display/Look.cpp|#include "TextWidget.h"|room display includes TextWidget.h'
  'interface/src/alerts/Alert.cpp|#include "Selections.h"|room alerts includes Selections.h'
  'interface/src/menus/Menu.cpp|#include "AccessibleKit.h"|room menus includes AccessibleKit.h'
  'interface/src/textview/TextView.cpp|#include "QuitSignals.h"|room textview includes QuitSignals.h'
  'access/TextMirror.h|#include "Display.h"|past the seam: Display.h'
  'access/AccessTree.cpp|#include <Window.h>|past the seam: Window.h'
  'seam/AccessBridge.h|#include "TextStore.h"|past the seam: TextStore.h'
)
allowed=(
  'interface/src/display/Display.cpp|#include "Accessibility.h"'
  'interface/src/windows/View.cpp|#include "TextWidget.h"'
  'interface/src/accessibility/AccessibleKit.cpp|#include "PopUpMenu.h"'
  'interface/src/text/TextRows.cpp|#include <sys/mman.h>'
  'access/AccessTree.cpp|#include "TextRows.h"'
)

check_case as-it-is "" "" "" > "$work/as-it-is.out" &
index=0
for case in "${refused[@]}"; do
  IFS='|' read -r file line expected <<< "$case"
  check_case "refused-$index" "$file" "$line" "$expected" > "$work/refused-$index.out" &
  index=$((index + 1))
done
index=0
for case in "${allowed[@]}"; do
  IFS='|' read -r file line <<< "$case"
  check_case "allowed-$index" "$file" "$line" "" > "$work/allowed-$index.out" &
  index=$((index + 1))
done
(
  fresh_copy unordered
  mkdir "$work/unordered/platform/interface/src/misc"
  if output=$("$work/unordered/tools/lint-rooms" 2>&1) || [[ $output != *"does not order"* ]]; then
    echo "FAIL: a room the lint does not order: $output"
  fi
) > "$work/unordered.out" &
wait

cat "$work"/*.out
! grep -q '^FAIL' "$work"/*.out
