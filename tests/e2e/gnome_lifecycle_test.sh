#!/bin/bash
# The GNOME binding with the real gsettings (keyfile backend, no session
# bus, no X server): the user's picture-uri, picture-uri-dark and
# picture-options survive a kill -9, a restart and a polite stop, and a
# second copy is refused without touching them (the first, asked to read
# Config.ini again, goes on showing its frames).
#   gnome_lifecycle_test.sh DAYARC X11_ROOT_TOOL COMPARE_ROOT
set -u
. "$(dirname "$0")/common.sh"
dayarc=$1

require gsettings /usr/bin/python3 ps
unset DISPLAY WAYLAND_DISPLAY
export GIO_USE_VFS=local
use_gsettings_keyfile
install_program "$dayarc"
state="$XDG_STATE_HOME/dayarc/previous-wallpaper"

settings() {
  local key
  for key in picture-uri picture-uri-dark picture-options; do echo "$key $(gsettings get $schema $key)"; done
}
shown_path() { gsettings_shown_path "$schema"; }
shows_a_frame() {
  local shown
  shown=$(shown_path)
  [ -s "$work/temp/Wallpaper.bmp" ] && [ "$shown" -ef "$work/temp/Wallpaper.bmp" ]
}
# Started once its start-up report is out (after a kill the setting still
# names the killed run's frame, which shows_a_frame takes for this one's).
reports() { grep -c '^Monitors:' "$work/stdout" 2>/dev/null; }
start() {
  local before
  before=$(reports)
  (cd "$work" && exec env TMPDIR="$work/temp" "$program" >>"$work/stdout" 2>>"$work/stderr") &
  pid=$!
  pids+=($pid)
  reported() { [ "$(reports)" -gt "${before:-0}" ]; }
  wait_for 60 reported || fail "no start-up report; stderr: $(cat "$work/stderr")"
  wait_for 60 shows_a_frame || fail "picture-uri is $(gsettings get $schema picture-uri); stderr: $(cat "$work/stderr")"
}

gsettings set $schema picture-uri "'file:///usr/share/backgrounds/user%20picture.jpg'"
gsettings set $schema picture-uri-dark "'file:///usr/share/backgrounds/user%20picture-dark.jpg'"
gsettings set $schema picture-options "'scaled'"
settings >"$work/users"

start
[ "$(gsettings get $schema picture-options)" = "'zoom'" ] || fail "picture-options is $(gsettings get $schema picture-options)"
first_frame=$(shown_path)
second_status=0
env TMPDIR="$work/temp" "$program" >"$work/second.out" 2>"$work/second.err" || second_status=$?
[ $second_status = 3 ] || fail "the second copy ended with status $second_status, not 3"
[ "$(cat "$work/second.out")" = "dayarc is already running (process $pid); it reads Config.ini again now" ] ||
  fail "the second copy said: $(cat "$work/second.out") / $(cat "$work/second.err")"
# The running copy paints anew after reading Config.ini again, under the
# other of its names; the kill comes after that frame is set.
shows_a_new_frame() { [ "$(shown_path)" != "$first_frame" ] && shows_a_frame; }
wait_for 30 shows_a_new_frame || fail "the second start left the setting without a new frame of ours"

kill -KILL $pid
wait $pid 2>/dev/null
shows_a_frame || fail "the kill changed the setting or the files"
[ -s "$state" ] || fail "no state file holds the user's picture"

start
kill -USR1 $pid
sleep 1
kill -TERM $pid
wait $pid
status=$?
[ $status = 0 ] || fail "exit status $status after SIGTERM; stderr: $(cat "$work/stderr")"
settings >"$work/after"
diff "$work/users" "$work/after" >&2 || fail "the user's settings did not come back"
[ "$(entries "$work/temp")" = "" ] || fail "left in the folder: $(entries "$work/temp")"
[ ! -e "$state" ] || fail "the state file was left"
echo "PASS"
