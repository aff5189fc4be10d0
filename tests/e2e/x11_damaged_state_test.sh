#!/bin/bash
# A saved wallpaper no binding understands (x11-pixmap:0xZZ, as a damaged
# or hand-edited state file holds it): after a killed run, the next run's
# stop says so and gives the X server's own background, never our frame.
#   x11_damaged_state_test.sh DAYARC X11_ROOT_TOOL COMPARE_ROOT
set -u
. "$(dirname "$0")/common.sh"
dayarc=$1 root_tool=$2 compare=$3

require xwd /usr/bin/python3
start_xvfb 800x600x24
install_program "$dayarc"
mkdir "$work/temp"
unset XDG_CURRENT_DESKTOP
state="$XDG_STATE_HOME/dayarc/previous-wallpaper"
root_pixmap() { "$root_tool" property _XROOTPMAP_ID; }

# Starts a copy and waits until the root shows a new frame of it.
start() {
  local before
  before=$(root_pixmap)
  rm -f "$work/stdout" "$work/stderr"
  (cd "$work" && exec env TMPDIR="$work/temp" "$program" >"$work/stdout" 2>"$work/stderr") &
  pid=$!
  pids+=($pid)
  wait_for 30 eval '[ "$(root_pixmap)" != none ] && [ "$(root_pixmap)" != "$before" ]' ||
    fail "no frame on the root; stderr: $(cat "$work/stderr")"
}

start
kill -KILL $pid
wait $pid 2>/dev/null
[ -s "$state" ] || fail "nothing was kept"
head -n2 "$state" >"$work/state.new" && printf 'x11-pixmap:0xZZ' >>"$work/state.new" && mv "$work/state.new" "$state"

start
kill -TERM $pid
wait $pid
status=$?
[ $status = 0 ] || fail "exit status $status; stderr: $(cat "$work/stderr")"
grep -q '"x11-pixmap:0xZZ", is neither a file there is nor a setting the x11 binding knows' "$work/stderr" ||
  fail "the damaged value was not said: $(cat "$work/stderr")"
[ "$(root_pixmap)" = none ] || fail "the root still names the pixmap $(root_pixmap)"
xwd -root -silent >"$work/root.xwd" || fail "xwd failed"
# Xvfb -br: the server's own background is black.
/usr/bin/python3 "$compare" "$work/root.xwd" --colour 000000 || fail "the root does not show the server's background"
echo "PASS"
