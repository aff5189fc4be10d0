#!/bin/bash
# Resident memory over a long run whose three monitors change their layout
# every few seconds, against a fresh start on the last layout. Run by hand
# (it takes as long as it is told, 10 minutes by default); not a test.
#   bench/layout_churn_soak.sh DAYARC [SECONDS] [CHANGE_EVERY_SECONDS]
set -u
dayarc=$(realpath "$1") duration=${2:-600} every=${3:-3}
work=$(mktemp -d "${TMPDIR:-/tmp}/dayarc-soak.XXXXXX")
mkdir -m 700 "$work/runtime" "$work/home" "$work/temp"
export XDG_RUNTIME_DIR="$work/runtime" HOME="$work/home" XDG_STATE_HOME="$work/home/.local/state"
unset XDG_CURRENT_DESKTOP DAYARC_DESKTOP DBUS_SESSION_BUS_ADDRESS
own=()
cleanup() {
  local pid
  for pid in "${own[@]}"; do kill -KILL "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; done
  rm -rf "$work"
}
trap cleanup EXIT

: >"$work/display"
Xvfb -displayfd 9 -screen 0 5760x1200x24 -br -nolisten tcp -noreset 9>"$work/display" 2>"$work/xvfb.log" &
own+=($!)
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=":$(head -n1 "$work/display")"

# Two layouts of three monitors, of other sizes each.
layout() {
  xrandr --delmonitor A >/dev/null 2>&1
  xrandr --delmonitor B >/dev/null 2>&1
  xrandr --delmonitor C >/dev/null 2>&1
  case $1 in
    0) xrandr --setmonitor A 1920/508x1080/286+0+0 screen && xrandr --setmonitor B 1920/508x1200/317+1920+0 none &&
         xrandr --setmonitor C 1600/423x900/238+3840+0 none ;;
    1) xrandr --setmonitor A 2560/677x1080/286+0+0 screen && xrandr --setmonitor B 1280/339x1024/271+2560+0 none &&
         xrandr --setmonitor C 1920/508x1200/317+3840+0 none ;;
  esac >/dev/null || echo "xrandr could not set layout $1" >&2
}
rss_kb() { awk '/^VmRSS:/ { print $2 }' "/proc/$1/status" 2>/dev/null; }
mkdir -p "$work/bin" && cp "$dayarc" "$work/bin/dayarc"
start() {
  (cd "$work" && exec env TMPDIR="$work/temp" "$work/bin/dayarc" >"$work/stdout.$1" 2>"$work/stderr.$1") &
  pid=$!
  own+=($pid)
}

layout 0
start soak
sleep 5
samples=0 total=0 peak=0 changes=0 which=0
end=$((SECONDS + duration)) next=$SECONDS
while [ $SECONDS -lt $end ]; do
  if [ $SECONDS -ge $next ]; then
    which=$((1 - which))
    layout $which
    changes=$((changes + 1))
    next=$((SECONDS + every))
  fi
  rss=$(rss_kb $pid)
  [ -n "$rss" ] || { echo "dayarc ended: $(cat "$work/stderr.soak")"; exit 1; }
  samples=$((samples + 1)) total=$((total + rss))
  [ "$rss" -gt $peak ] && peak=$rss
  sleep 1
done
# Settled on the last layout.
sleep 10
last=$(rss_kb $pid)
kill -TERM $pid
wait $pid

start fresh
sleep 15
fresh=$(rss_kb $pid)
kill -TERM $pid
wait $pid
grep '^Monitors: ' "$work/stdout.soak" | sort | uniq -c | sed 's/^/seen: /'
echo "layout changes: $changes in ${duration} s, every ${every} s"
echo "soak: average $((total / samples / 1024)) MB, peak $((peak / 1024)) MB, after the last change $((last / 1024)) MB"
echo "fresh start on the last layout: $((fresh / 1024)) MB"
echo "after the soak / fresh: $((100 * last / fresh)) %"
