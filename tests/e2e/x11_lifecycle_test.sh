#!/bin/bash
# Starting, stopping and running twice on X11, with the real program:
# - a second copy is refused at once (status 3) and touches nothing, while
#   the first keeps one retained pixmap and one client over many frames;
# - SIGTERM, SIGINT and SIGHUP each hand back the root pixmap there was
#   before the start and remove the file;
# - after kill -9 and a restart (also from another folder), a stop still
#   hands back the user's pixmap, not the neutral background, and frees
#   the killed run's;
# - when the X server dies, the copy ends at once through its exit path,
#   and a new server with a new copy keeps the new copy's file.
#   x11_lifecycle_test.sh DAYARC X11_ROOT_TOOL COMPARE_ROOT
set -u
. "$(dirname "$0")/common.sh"
dayarc=$1 root_tool=$2 compare=$3

require xwd xrestop /usr/bin/python3
start_xvfb 1366x768x24
install_program "$dayarc"
mkdir "$work/temp"
unset XDG_CURRENT_DESKTOP
temp="$work/temp"
file="$temp/Wallpaper.bmp"
state="$XDG_STATE_HOME/dayarc/previous-wallpaper"

# The user's picture before the start: magenta, published like Esetroot does.
user=$("$root_tool" pixmap ff00ff) || fail "cannot make the user's pixmap"
"$root_tool" publish "$user" && "$root_tool" background "$user" || fail "cannot set the user's background"

start() {
  (cd "$work" && exec env TMPDIR="$temp" "$program" >>"$work/stdout" 2>>"$work/stderr") &
  pid=$!
  pids+=($pid)
}
root_pixmap() { "$root_tool" property _XROOTPMAP_ID; }
changed_from() { [ "$(root_pixmap)" != "$1" ] && [ -s "$file" ]; }
# Starts a copy and waits for its first picture.
start_and_wait() {
  local before
  before=$(root_pixmap)
  start
  wait_for 60 changed_from "$before" || fail "no picture within a minute; stderr: $(cat "$work/stderr")"
}
# Asks the copy for a frame now and waits until it is shown.
next_frame() {
  local before
  before=$(root_pixmap)
  kill -USR1 $pid
  wait_for 30 changed_from "$before" || fail "SIGUSR1 brought no new picture; stderr: $(cat "$work/stderr")"
}
root_is_the_users() {
  [ "$(root_pixmap)" = "$user" ] || fail "_XROOTPMAP_ID is $(root_pixmap), not the user's $user"
  [ "$("$root_tool" property ESETROOT_PMAP_ID)" = "$user" ] || fail "ESETROOT_PMAP_ID does not name $user"
  xwd -root -silent >"$work/root.xwd" || fail "xwd failed"
  /usr/bin/python3 "$compare" "$work/root.xwd" --colour ff00ff || fail "the root does not show the user's picture"
}
# A polite stop: status 0, the user's picture back, nothing left behind.
stop_politely() {
  local signal=$1 status
  kill -"$signal" $pid
  wait $pid
  status=$?
  [ $status = 0 ] || fail "exit status $status after SIG$signal; stderr: $(cat "$work/stderr")"
  root_is_the_users
  [ ! -e "$file" ] || fail "SIG$signal left Wallpaper.bmp"
  [ ! -e "$state" ] || fail "SIG$signal left the state file"
  "$root_tool" exists "$user" || fail "the user's pixmap was freed"
}

baseline=$(x_resources)
start_and_wait
echo "before the start: clients, pixmaps $baseline; with dayarc running: $(x_resources)"

# A second copy: refused at once, touching nothing itself; it asks the
# first to read Config.ini again, and the first paints a new frame.
shown=$(root_pixmap)
mkdir "$work/other-temp"
second_status=0
env TMPDIR="$work/other-temp" "$program" >"$work/second.out" 2>"$work/second.err" || second_status=$?
[ $second_status = 3 ] || fail "the second copy ended with status $second_status, not 3"
[ "$(cat "$work/second.out")" = "dayarc is already running (process $pid); it reads Config.ini again now" ] ||
  fail "the second copy said: $(cat "$work/second.out") / $(cat "$work/second.err")"
[ "$(entries "$work/other-temp")" = "" ] || fail "the second copy wrote: $(entries "$work/other-temp")"
wait_for 30 changed_from "$shown" || fail "the first copy painted no frame for the second start"
has_ended $pid && fail "the first copy ended"

# Many frames: one retained pixmap and one client of ours, however many.
next_frame
sleep 1
running=$(x_resources)
for frame in 1 2 3 4 5 6 7 8; do
  next_frame
  x_resources_come_to "$running" || fail "after frame $frame: clients, pixmaps $(x_resources), not $running"
done
echo "after 9 frames: clients, pixmaps $(x_resources)"
stop_politely TERM
x_resources_come_to "$baseline" || fail "after the stop: clients, pixmaps $(x_resources), not $baseline"

for signal in INT HUP; do
  start_and_wait
  next_frame
  stop_politely $signal
  x_resources_come_to "$baseline" || fail "after SIG$signal: clients, pixmaps $(x_resources), not $baseline"
done

# Killed: the picture and the file stay; the next copy knows them as its
# own and still hands back the user's picture.
start_and_wait
kill -KILL $pid
wait $pid 2>/dev/null
[ -s "$file" ] || fail "the file went with the killed process"
[ "$(root_pixmap)" != "$user" ] || fail "the killed copy's picture went"
start_and_wait
next_frame
x_resources_come_to "$running" || fail "after a restart: clients, pixmaps $(x_resources), not $running"
stop_politely TERM
x_resources_come_to "$baseline" || fail "after kill and restart: clients, pixmaps $(x_resources), not $baseline"

# Killed, and started again from another folder (a session without the
# runtime folder of before): the killed run's frame is no picture of the
# user's and its pixmap is freed all the same.
start_and_wait
kill -KILL $pid
wait $pid 2>/dev/null
mkdir "$work/temp-2"
temp="$work/temp-2" file="$work/temp-2/Wallpaper.bmp"
start_and_wait
next_frame
x_resources_come_to "$running" || fail "after a restart from another folder: clients, pixmaps $(x_resources), not $running"
stop_politely TERM
x_resources_come_to "$baseline" ||
  fail "after kill and a restart from another folder: clients, pixmaps $(x_resources), not $baseline"
! grep -q "wallpaper was changed" "$work/stderr" || fail "a killed run's frame was taken for the user's: $(cat "$work/stderr")"
temp="$work/temp" file="$work/temp/Wallpaper.bmp"

# The X server dies under a running copy.
start_and_wait
kill -KILL $xvfb_pid
wait $xvfb_pid 2>/dev/null
wait_for 20 has_ended $pid || fail "the copy ran on after its X server died"
wait $pid
echo "the copy ended with status $? when its X server died"
[ ! -e "$file" ] || fail "the copy of the dead server left Wallpaper.bmp"

start_xvfb 1366x768x24
: >"$work/stderr"
start_and_wait
next_frame
sleep 2
next_frame
[ -s "$file" ] || fail "the new copy's Wallpaper.bmp went"
xwd -root -silent >"$work/root.xwd" && /usr/bin/python3 "$compare" "$work/root.xwd" "$file" ||
  fail "the new server's root does not show Wallpaper.bmp"
kill -TERM $pid
wait $pid
echo "PASS"
