#!/bin/bash
# Plain X11 with a background of xsetroot or ImageMagick's display, which
# publish only _XSETROOT_ID, with the real program:
# - xsetroot -solid before the start: the stop (SIGTERM) brings the colour
#   back, not a black screen;
# - display -window root before the start: the stop brings its picture
#   back;
# - a picture set by display -window root or an Esetroot-style tool while
#   dayarc runs stays past the next frame's time, dayarc says once that it
#   pauses, and the stop leaves it; after a second start, which resumes
#   painting, the stop still hands it back.
#   x11_setroot_test.sh DAYARC X11_ROOT_TOOL COMPARE_ROOT
set -u
. "$(dirname "$0")/common.sh"
dayarc=$1 root_tool=$2 compare=$3

require xwd xsetroot display convert /usr/bin/python3
start_xvfb 640x480x24
install_program "$dayarc"
mkdir "$work/temp"
unset XDG_CURRENT_DESKTOP
file="$work/temp/Wallpaper.bmp"
# A frame a minute, the shortest pace.
printf 'Latitude = 47.37N\r\nLongitude = 8.55E\r\nUpdateDelay = 1\r\n' >"$work/bin/Config.ini"

start() {
  : >"$work/stderr"
  (cd "$work" && exec env TMPDIR="$work/temp" "$program" >"$work/stdout" 2>"$work/stderr") &
  pid=$!
  pids+=($pid)
}
ours_shown() { [ -s "$file" ] && [ -n "$("$root_tool" property _XROOTPMAP_ID)" ]; }
start_and_wait() {
  start
  wait_for 60 ours_shown || fail "no picture within a minute; stderr: $(cat "$work/stderr")"
}
stop() {
  local status
  kill -TERM $pid
  wait $pid
  status=$?
  [ $status = 0 ] || fail "exit status $status after SIGTERM; stderr: $(cat "$work/stderr")"
}
root_shows() {
  xwd -root -silent >"$work/root.xwd" || fail "xwd failed"
  /usr/bin/python3 "$compare" "$work/root.xwd" --colour "$1"
}

# A solid colour.
xsetroot -solid '#3366aa' || fail "xsetroot failed"
root_shows 3366aa || fail "xsetroot's colour is not on the root before the start"
start_and_wait
# The property names the frame a moment before the root is cleared to it.
colour_gone() { ! root_shows 3366aa; }
wait_for 10 colour_gone || fail "the root still shows the colour after the first frame"
stop
root_shows 3366aa || fail "the stop did not bring back xsetroot's colour"

# A picture of display -window root: one colour, so that the capture can
# be checked pixel by pixel whatever display does with its size.
convert -size 64x48 'xc:#aa5511' "$work/picture.png" || fail "convert failed"
# display sets the root and exits with status 1 where it has no window to
# show; the root is what counts.
timeout 20 display -window root "$work/picture.png"
root_shows aa5511 || fail "display's picture is not on the root before the start"
start_and_wait
stop
root_shows aa5511 || fail "the stop did not bring back display's picture"

# The user's picture set while dayarc runs, by display -window root and by
# an Esetroot-style tool (feh, nitrogen). xsetroot -solid on a true-colour
# screen publishes nothing that could be told from a window over the root,
# so it is not among them.
said_pause() { grep -q "dayarc pauses" "$work/stderr"; }
convert -size 64x48 'xc:#118844' "$work/chosen.png" || fail "convert failed"
user=$("$root_tool" pixmap 7711cc) || fail "cannot make the user's pixmap"
for tool in display esetroot; do
  start_and_wait
  shown_at=$SECONDS
  if [ $tool = display ]; then
    timeout 20 display -window root "$work/chosen.png"
    colour=118844
  else
    "$root_tool" publish "$user" && "$root_tool" background "$user" || fail "cannot set the user's background"
    colour=7711cc
  fi
  wait_for 10 said_pause || fail "$tool: dayarc did not say it pauses; stderr: $(cat "$work/stderr")"
  # Past the next frame's time: it must not cover the user's picture.
  while [ $SECONDS -lt $((shown_at + 65)) ]; do sleep 1; done
  root_shows $colour || fail "$tool: a frame covered the user's picture"
  [ "$(grep -c "the wallpaper was changed" "$work/stderr")" = 1 ] || fail "$tool: not said once: $(cat "$work/stderr")"
  if [ $tool = esetroot ]; then
    # A second start asks the running copy to resume and exits.
    env TMPDIR="$work/temp" "$program" >"$work/second.out" 2>&1
    status=$?
    [ $status = 3 ] || fail "the second start ended with $status: $(cat "$work/second.out")"
    painted_again() { [ "$("$root_tool" property _XROOTPMAP_ID)" != "$user" ]; }
    wait_for 10 painted_again || fail "the second start did not resume painting; stderr: $(cat "$work/stderr")"
    root_shows $colour && fail "a resumed frame does not cover the user's picture"
  fi
  stop
  root_shows $colour || fail "$tool: the stop did not leave the user's picture"
done
echo "PASS"
