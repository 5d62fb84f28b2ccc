#!/usr/bin/env bash
# Runs the accessibility tests against the real stack: a private D-Bus session with the
# AT-SPI bus launcher and registry, an X display (Xvfb when there is none), and the
# pyatspi client in atspi_client.py, which starts the WHOIS test server and Zembrik.
#   run_access_tests.sh BUILD_FOLDER [client arguments...]
# Port 43 needs root (or CAP_NET_BIND_SERVICE); without it the tests are skipped (77).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "$1" && pwd)
shift

if [ -z "${ACCESS_TESTS_INSIDE:-}" ]; then
  scratch=$(mktemp -d)
  trap 'rm -rf "$scratch"' EXIT
  mkdir -m 700 "$scratch/runtime"
  # The launcher keeps its bus socket in the runtime folder: a private one, so that
  # sessions running side by side don't meet.
  export XDG_RUNTIME_DIR="$scratch/runtime" ACCESS_TESTS_INSIDE=1 GSETTINGS_BACKEND=memory
  # shellcheck source=../../tools/display-session
  source "$here/../../tools/display-session"
  dbus-run-session -- "$0" "$build" "$@"
  exit
fi

# shellcheck source=atspi-bus
source "$here/atspi-bus"
trap 'kill "${atspi_bus_pids[@]}" 2> /dev/null || true' EXIT

/usr/bin/python3 "$here/atspi_client.py" --build "$build" \
  --replies "$here/../whois-replies" "$@"
