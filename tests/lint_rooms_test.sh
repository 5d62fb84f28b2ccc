#!/usr/bin/env bash
# tools/lint-rooms passes the tree as it is, refuses each include that crosses the
# interface kit's rooms the wrong way, and lets the allowed crossings through. Each case
# adds one include to a fresh copy of platform/.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fresh_copy() {
  rm -rf "$work/tree"
  mkdir -p "$work/tree/tools"
  cp -r "$top/platform" "$work/tree/"
  cp "$top/tools/lint-rooms" "$work/tree/tools/"
}

failed=0
fail() {
  echo "FAIL: $*"
  failed=1
}

fresh_copy
"$work/tree/tools/lint-rooms" > /dev/null 2>&1 || fail "the tree as it is is refused"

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
for case in "${refused[@]}"; do
  IFS='|' read -r file line expected <<< "$case"
  fresh_copy
  echo "$line" >> "$work/tree/platform/$file"
  if output=$("$work/tree/tools/lint-rooms" 2>&1); then
    fail "$file with $line passes"
  elif [[ $output != *"$expected"* ]]; then
    fail "$file with $line: $output"
  fi
done

allowed=(
  'interface/src/display/Display.cpp|#include "Accessibility.h"'
  'interface/src/windows/View.cpp|#include "TextWidget.h"'
  'interface/src/accessibility/AccessibleKit.cpp|#include "PopUpMenu.h"'
  'interface/src/text/TextRows.cpp|#include <sys/mman.h>'
  'access/AccessTree.cpp|#include "TextRows.h"'
)
for case in "${allowed[@]}"; do
  IFS='|' read -r file line <<< "$case"
  fresh_copy
  echo "$line" >> "$work/tree/platform/$file"
  output=$("$work/tree/tools/lint-rooms" 2>&1) || fail "$file with $line: $output"
done

fresh_copy
mkdir "$work/tree/platform/interface/src/misc"
if output=$("$work/tree/tools/lint-rooms" 2>&1) || [[ $output != *"does not order"* ]]; then
  fail "a room the lint does not order: $output"
fi
exit "$failed"
