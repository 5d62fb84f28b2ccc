#!/usr/bin/env bash
# bench/access_cost.sh: what accessibility costs a lookup. Runs the lookup benchmark of
# zembrik-bench twice in one private session with the AT-SPI bus launcher and registry:
# with accessibility off, then on with a listening client that stands in for a screen
# reader (bench/access_listener.py). Prints both 1 MiB rows and how their paired ratios
# against the bare client compare (target: on at most 1.10 times off), and the peak
# memory of a lookup of 10 million short lines (zembrik-bench access-memory) off and
# on, in ACCESS_MEMORY_ROUNDS (5) alternating pairs of fresh processes: median and
# range of each, and of the paired ratios (target: on at most 1.5 times off). Needs
# port 43 (root); run it in a network namespace of its own:
#   unshare --net bash -c 'ip link set lo up && bench/access_cost.sh'
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
folder="$top/build-bench"

if [ -z "${ACCESS_COST_INSIDE:-}" ]; then
  "$top/tools/setup-debian"
  "$top/tools/build" "$folder" -DCMAKE_BUILD_TYPE=Release -DZEMBRIK_BENCH=ON > /dev/null
  scratch=$(mktemp -d)
  trap 'rm -rf "$scratch"' EXIT
  mkdir -m 700 "$scratch/runtime"
  export XDG_RUNTIME_DIR="$scratch/runtime" ACCESS_COST_INSIDE=1 GSETTINGS_BACKEND=memory
  unset DISPLAY
  source "$top/tools/display-session"
  dbus-run-session -- "$0" "$@"
  exit
fi

/usr/libexec/at-spi-bus-launcher --launch-immediately 2> /dev/null &
pids=($!)
trap 'kill "${pids[@]}" 2> /dev/null || true' EXIT
for _ in $(seq 100); do
  busctl --user status org.a11y.Bus > /dev/null 2>&1 && break
  sleep 0.05
done
/usr/libexec/at-spi2-registryd > /dev/null 2>&1 &
pids+=($!)

accessibility() {
  busctl --user set-property org.a11y.Bus /org/a11y/bus org.a11y.Status IsEnabled b "$1"
}
one_mib_row() {
  "$folder/bench/zembrik-bench" lookups --reply 1MiB 2> /dev/null | grep -m1 '^| 1 MiB |'
}
peak() {  # the peak of a lookup of 10 million short lines, Zembrik in its own process
  "$folder/bench/zembrik-bench" access-memory 2> /dev/null | grep -m1 '^| peak' | cut -d'|' -f3 | xargs
}
median() {  # the median of a row's paired ratio against the bare client
  echo "$1" | awk -F'|' '{ split($5, f, " "); print f[1] }'
}
spread() {  # the median (lowest–highest) of numbers, one a line
  sort -g | awk -v unit="$1" '{ v[NR] = $1 } END {
    m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
    printf "%.*f%s (%.*f–%.*f)", unit == "" ? 2 : 1, m, unit, unit == "" ? 2 : 1, v[1],
      unit == "" ? 2 : 1, v[NR] }'
}
start_listener() {
  /usr/bin/python3 "$top/bench/access_listener.py" > "$XDG_RUNTIME_DIR/listener" &
  listener=$!
  pids+=("$listener")
  until grep -q listening "$XDG_RUNTIME_DIR/listener" 2> /dev/null; do sleep 0.05; done
  accessibility true
}
stop_listener() {
  accessibility false
  kill "$listener"
  wait "$listener" || true
}

accessibility false
off=$(one_mib_row)
start_listener
on=$(one_mib_row)
stop_listener
heard=$(grep heard "$XDG_RUNTIME_DIR/listener")
peaks=()  # "off on" pairs, MiB
for _ in $(seq "${ACCESS_MEMORY_ROUNDS:-5}"); do
  off_peak=$(peak)
  start_listener
  on_peak=$(peak)
  stop_listener
  peaks+=("${off_peak% MiB} ${on_peak% MiB}")
done

echo "| accessibility | Zembrik | bare 64-byte client | Zembrik ÷ bare |"
echo "|---|---|---|---|"
echo "| off | $(echo "$off" | cut -d'|' -f3,4,5) |"
echo "| on, a client listening | $(echo "$on" | cut -d'|' -f3,4,5) |"
echo
echo "| measure | accessibility off | on, a client listening | on ÷ off (paired) |"
echo "|---|---|---|---|"
echo "| peak memory (VmHWM), one lookup of 10 million short lines" \
  "| $(printf '%s\n' "${peaks[@]}" | cut -d' ' -f1 | spread " MiB")" \
  "| $(printf '%s\n' "${peaks[@]}" | cut -d' ' -f2 | spread " MiB")" \
  "| $(printf '%s\n' "${peaks[@]}" | awk '{ print $2 / $1 }' | spread "") |"
echo
echo "The listening client $heard while accessibility was on for the 1 MiB lookups."
awk -v on="$(median "$on")" -v off="$(median "$off")" \
  'BEGIN { r = on / off; printf "on ÷ off: %.2f (target ≤ 1.10: %s)\n", r, r <= 1.10 ? "yes" : "NO" }'
