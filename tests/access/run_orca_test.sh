#!/usr/bin/env bash
# Zembrik with Orca itself: a private D-Bus session with the AT-SPI bus and registry, an
# X display (Xvfb when there is none), speech-dispatcher with an output module that
# writes each thing it is given to say as a line of said.txt, Orca, the WHOIS test
# server and Zembrik, driven with xdotool as a person would. Each check waits (with a
# deadline) for what Orca says.
#   run_orca_test.sh BUILD_FOLDER
# Skipped (77) without Orca or speech-dispatcher, or without port 43.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "$1" && pwd)

for tool in orca speech-dispatcher xdotool; do
  if ! command -v "$tool" > /dev/null; then
    echo "SKIP: $tool is not installed (tools/setup-debian installs it)"
    exit 77
  fi
done

if [ -z "${ORCA_TEST_INSIDE:-}" ]; then
  scratch=$(mktemp -d)
  trap 'rm -rf "$scratch"' EXIT
  mkdir -m 700 "$scratch/runtime"
  export XDG_RUNTIME_DIR="$scratch/runtime" ORCA_TEST_INSIDE=1 GSETTINGS_BACKEND=memory \
    ORCA_TEST_SCRATCH="$scratch"
  # shellcheck source=../../tools/display-session
  source "$here/../../tools/display-session"
  dbus-run-session -- "$0" "$build"
  exit
fi

scratch=$ORCA_TEST_SCRATCH
said=$scratch/said.txt
pids=()
stop_all() {
  for pid in "${pids[@]}"; do kill "$pid" 2> /dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2> /dev/null || true; done
}
trap stop_all EXIT

# What Orca says reaches said.txt through speech-dispatcher's generic module; no sound
# device is opened but ALSA's null one.
export XDG_CONFIG_HOME=$scratch/config
mkdir -p "$XDG_CONFIG_HOME/speech-dispatcher/modules" "$XDG_CONFIG_HOME/Zembrik" "$scratch/orca"
touch "$XDG_CONFIG_HOME/Zembrik/127.0.0.1" "$said"
cat > "$XDG_CONFIG_HOME/speech-dispatcher/speechd.conf" << 'END'
AddModule "said" "sd_generic" "said.conf"
DefaultModule said
LanguageDefaultModule "en" "said"
AudioOutputMethod "alsa"
AudioALSADevice "null"
END
{
  printf '%s\n' "GenericExecuteSynth \"printf '%s\\\\n' \\'\$DATA\\' >> $said\""
  printf '%s\n' 'AddVoice "en" "MALE1" "said"' 'GenericLanguage "en" "english" "utf-8"'
} > "$XDG_CONFIG_HOME/speech-dispatcher/modules/said.conf"

# shellcheck source=atspi-bus
source "$here/atspi-bus"
pids+=("${atspi_bus_pids[@]}")

"$build/tools/whois-test-server" --text $'domain: example.com\r\nstatus: active\r\nregistrar: Example\r\n' \
  --chunk 8 --delay 100 > "$scratch/server.out" &
pids+=($!)
for _ in $(seq 100); do
  grep -q listening "$scratch/server.out" && break
  sleep 0.05
done
if ! grep -q listening "$scratch/server.out"; then
  echo "SKIP: the WHOIS test server could not listen on port 43"
  exit 77
fi

speech-dispatcher -s -t 0 -C "$XDG_CONFIG_HOME/speech-dispatcher" > "$scratch/speechd.out" 2>&1 &
pids+=($!)
orca -u "$scratch/orca" > "$scratch/orca.out" 2>&1 &
pids+=($!)

failures=0
mark=0
# Waits up to `seconds` for a line containing `text` said since the last action; a
# text starting with "=" must be the whole line (spaces at its end aside).
heard() {
  local text=$1 seconds=${2:-10} match=-qF
  if [ "${text:0:1}" = "=" ]; then
    text=${text:1}
    match=-qxF
  fi
  local deadline=$((SECONDS + seconds))
  while [ "$SECONDS" -le "$deadline" ]; do
    tail -n "+$((mark + 1))" "$said" | sed 's/ *$//' | grep "$match" -- "$text" && return 0
    sleep 0.1
  done
  return 1
}
# Runs an action, then checks that Orca says each of the texts.
expect() {
  local what=$1
  shift
  local texts=()
  while [ "$1" != "--" ]; do
    texts+=("$1")
    shift
  done
  shift
  mark=$(wc -l < "$said")
  "$@"
  for text in "${texts[@]}"; do
    if heard "$text"; then
      echo "ok: $what: \"$text\""
    else
      echo "FAIL: $what: \"$text\" not said; said since:"
      tail -n "+$((mark + 1))" "$said" | sed 's/^/    /'
      failures=$((failures + 1))
    fi
  done
}
keys() {
  xdotool key --delay 150 "$@"
}

heard "Screen reader on" 30 || {
  echo "FAIL: Orca did not start"
  cat "$scratch/orca.out" "$scratch/speechd.out"
  exit 1
}
"$build/app/zembrik" > /dev/null 2> "$scratch/zembrik.err" &
zembrik=$!
pids+=("$zembrik")
window=""
for _ in $(seq 100); do
  window=$(xdotool search --onlyvisible --name '^Zembrik_x86$' 2> /dev/null | head -1) || true
  [ -n "$window" ] && break
  sleep 0.1
done

# The query field's text, as the accessibility bus has it.
query_text() {
  /usr/bin/python3 - "$zembrik" << 'END'
import sys
import gi
gi.require_version("Atspi", "2.0")
from gi.repository import Atspi
def entries(node):
    if node.get_role() == Atspi.Role.ENTRY and node.get_name() == "Whois:":
        yield node
    for i in range(node.get_child_count()):
        yield from entries(node.get_child_at_index(i))
desktop = Atspi.get_desktop(0)
for i in range(desktop.get_child_count()):
    app = desktop.get_child_at_index(i)
    if app is not None and app.get_process_id() == int(sys.argv[1]):
        for entry in entries(app):
            print(Atspi.Text.get_text(entry, 0, -1))
END
}
check_query() {
  local text
  text=$(query_text)
  if [ "$text" = "$1" ]; then
    echo "ok: the query field holds \"$1\""
  else
    echo "FAIL: the query field holds \"$text\", not \"$1\""
    failures=$((failures + 1))
  fi
}

expect "the focus" "Whois: entry" -- xdotool windowfocus --sync "$window"
expect "typing echoed" "=a" "=b" -- keys a b
# Orca's commands stay with Orca: KP_Add (Say All) would type "+", KP_Enter (Where Am
# I) would run the lookup.
expect "Say All in the query field, heard by Orca" "=plus" -- keys KP_Add
expect "Where Am I in the query field" "Whois:" -- keys KP_Enter
check_query "ab"
expect "typing echoed after Orca's commands" "=c" -- keys c
check_query "abc"
# Orca says "..." as "dot dot dot".
expect "a status step and the end of the lookup" "Receiving data" "=Reply received, 3 lines." \
  -- keys Return
expect "to the reply" "read only text" -- keys Tab Tab Tab
expect "a line read with Down" "=status: active" -- keys ctrl+Home Down
expect "Say All from the caret" "=registrar: Example" -- keys KP_Add
expect "the find bar" "Find entry" -- keys ctrl+f
expect "a find's count" "=1 of 1." -- keys s t a t u s
expect "no match" "=No matches." -- keys z
expect "the find bar closed" "read only text" -- keys Escape
expect "the server menu" "Server: combo box" -- keys shift+Tab
expect "the pop-up open" "combo box expanded" "127.0.0.1" -- keys space
expect "a menu item" "Add New Server" -- keys Up
expect "the pop-up closed" "combo box collapsed" -- keys Escape
expect "back to the reply" "read only text" -- keys Tab
# The menu opens with nothing chosen; Copy is dimmed without a selection, so Down goes
# past it. Orca reads an item with its shortcut, as it does for a menu item only.
expect "the context menu open" "=menu." -- keys shift+F10
expect "a context menu item" "=Select All Ctrl+A." -- keys Down
expect "the context menu chosen" "read only text" -- keys Return

open_alert() {
  for _ in $(seq 100); do
    busctl --user status "x_vnd.Zembrik.pid$zembrik" > /dev/null 2>&1 && break
    sleep 0.1
  done
  busctl --user call "x_vnd.Zembrik.pid$zembrik" /app kit.Messenger PostToApplication \
    'ua{ss}' 123456 0 > /dev/null
  local alert=""
  for _ in $(seq 100); do
    alert=$(xdotool search --onlyvisible --name '^Zembrik Error$' 2> /dev/null | head -1) || true
    [ -n "$alert" ] && break
    sleep 0.1
  done
  # No window manager gives it the focus here.
  xdotool windowfocus --sync "$alert"
}
alert_text="Zembrik was unable to connect to the whois server!"
expect "an alert" "alert Zembrik Error" "$alert_text" "OK push button" -- open_alert
told=$(tail -n "+$((mark + 1))" "$said" | grep -cF -- "$alert_text" || true)
if [ "$told" -eq 1 ]; then
  echo "ok: the alert's text is said once"
else
  echo "FAIL: the alert's text is said $told times"
  failures=$((failures + 1))
fi
keys Return

if grep -q "Sanitizer\|runtime error\|CRITICAL" "$scratch/zembrik.err"; then
  echo "FAIL: Zembrik reported:"
  cat "$scratch/zembrik.err"
  failures=$((failures + 1))
fi
[ "$failures" -eq 0 ] || {
  echo "$failures check(s) failed"
  exit 1
}
echo "every check passed"
