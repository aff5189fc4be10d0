#!/bin/bash
# Two monitors on one 3200 x 1080 X screen, made with xrandr --setmonitor:
# the root shows the 1920 x 1080 frame at the left and a 1280 x 1024 frame
# composed for the right monitor beside it, each what dayarc-render paints
# for that size at the same moment, and black below the smaller one; the
# same with the right monitor primary. A new layout is followed within
# seconds, long before the hour that UpdateDelay asks for.
#   x11_monitors_test.sh DAYARC X11_ROOT_TOOL COMPARE_ROOT DAYARC_RENDER
set -u
. "$(dirname "$0")/common.sh"
dayarc=$1 root_tool=$2 compare=$3 render=$4

require xwd xrandr /usr/bin/python3
start_xvfb 3200x1080x24
install_program "$dayarc"
mkdir "$work/temp"
unset XDG_CURRENT_DESKTOP
export TZ=UTC
# Noon at midsummer: the sun high over the left frame's hills.
export DAYARC_FRAME_TIME=$(date -u -d '2026-06-21 11:30:00' +%s)
printf 'Latitude = 47\26022'"'"'N\r\nLongitude = 8\26033'"'"'E\r\nUpdateDelay = 60\r\n' >"$work/bin/Config.ini"
file="$work/temp/Wallpaper.bmp"

render_frame "$work/1920x1080.bmp" 1920x1080
render_frame "$work/1280x1024.bmp" 1280x1024
render_frame "$work/3200x1080.bmp" 3200x1080
render_frame "$work/1600x900.bmp" 1600x900
render_frame "$work/1600x1080.bmp" 1600x1080

start() {
  (cd "$work" && exec env TMPDIR="$work/temp" "$program" >"$work/stdout" 2>"$work/stderr") &
  pid=$!
  pids+=($pid)
}

root_pixmap() { "$root_tool" property _XROOTPMAP_ID; }
changed_from() { [ "$(root_pixmap)" != "$1" ] && [ -s "$file" ]; }

# The root shows the given frames at their places, black elsewhere.
root_shows() {
  xwd -root -silent >"$work/root.xwd" && /usr/bin/python3 "$compare" "$work/root.xwd" "$@" --black \
    2>"$work/compare.log"
}

# Waits until the root shows what is asked; a picture painted for the old
# layout on the way there is fine, a wrong one at the end is not.
expect_root() {
  wait_for 30 root_shows "$@" ||
    fail "the root does not show $*: $(cat "$work/compare.log"); stderr: $(cat "$work/stderr")"
}

for primary in "" "*"; do
  echo "monitors: left 1920x1080+0+0, ${primary}right 1280x1024+1920+0"
  xrandr --setmonitor left 1920/508x1080/286+0+0 screen || fail "xrandr --setmonitor left failed"
  xrandr --setmonitor "${primary}right" 1280/338x1024/270+1920+0 none || fail "xrandr --setmonitor right failed"
  rm -f "$file"
  before=$(root_pixmap)
  start
  wait_for 60 changed_from "$before" || fail "no picture within a minute; stderr: $(cat "$work/stderr")"
  [ "$(bmp_geometry "$file")" = "3200 1080 24" ] || fail "Wallpaper.bmp is $(bmp_geometry "$file"), not the root's size"
  expect_root "$work/1920x1080.bmp@0,0" "$work/1280x1024.bmp@1920,0"
  xwd -root -silent >"$work/root.xwd" && /usr/bin/python3 "$compare" "$work/root.xwd" "$file" ||
    fail "the root does not show Wallpaper.bmp"
  [ "$(entries "$work/temp")" = "Wallpaper.bmp" ] || fail "the folder holds: $(entries "$work/temp")"

  # One monitor again: the server's own for the whole screen.
  before=$(root_pixmap)
  started=$(date +%s%N)
  xrandr --delmonitor "right" && xrandr --delmonitor left || fail "xrandr --delmonitor failed"
  wait_for 30 changed_from "$before" || fail "no new picture after the change"
  echo "a new picture $((($(date +%s%N) - started) / 1000000)) ms after the change to one monitor"
  expect_root "$work/3200x1080.bmp@0,0"

  # Two others, the right one taller.
  before=$(root_pixmap)
  started=$(date +%s%N)
  xrandr --setmonitor left 1600/423x900/238+0+0 screen &&
    xrandr --setmonitor "${primary}right" 1600/423x1080/286+1600+0 none || fail "xrandr --setmonitor failed"
  wait_for 30 changed_from "$before" || fail "no new picture after the change"
  echo "a new picture $((($(date +%s%N) - started) / 1000000)) ms after the change to two monitors"
  expect_root "$work/1600x900.bmp@0,0" "$work/1600x1080.bmp@1600,0"

  kill -TERM $pid
  wait $pid
  status=$?
  [ $status = 0 ] || fail "exit status $status after SIGTERM"
  [ ! -e "$file" ] || fail "Wallpaper.bmp was left behind"
  xrandr --delmonitor right && xrandr --delmonitor left || fail "xrandr --delmonitor failed"
done
echo "PASS"
