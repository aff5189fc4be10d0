#!/bin/bash
# Config.ini edited while dayarc runs on X11, with the real program and
# frames an hour apart, so that every new picture is the re-read's:
# - written in place, and through a rename as editors save, the root shows
#   dayarc-render's frame for the new place at the same moment, and the
#   report names the new place;
# - a broken edit keeps the old place and is said once;
# - a second start says that it asked the running copy to read again,
#   exits with status 3, and the running copy paints;
# - a removed Config.ini keeps the settings and is not written again;
#   another file saved beside it brings no frame.
#   config_reload_test.sh DAYARC X11_ROOT_TOOL COMPARE_ROOT DAYARC_RENDER
set -u
. "$(dirname "$0")/common.sh"
dayarc=$1 root_tool=$2 compare=$3 render=$4

require xwd /usr/bin/python3
start_xvfb 1024x576x24
install_program "$dayarc"
mkdir "$work/temp"
unset XDG_CURRENT_DESKTOP
export TZ=UTC
# 11:30 UTC at midsummer: midday in Zurich, evening dark in Tokyo.
export DAYARC_FRAME_TIME=$(date -u -d '2026-06-21 11:30:00' +%s)
config="$work/bin/Config.ini"
zurich='Latitude = 47\26022'"'"'N\r\nLongitude = 8\26033'"'"'E\r\nUpdateDelay = 60\r\n'
tokyo='Latitude = 35\26041'"'"'N\r\nLongitude = 139\26046'"'"'E\r\nUpdateDelay = 60\r\n'
broken='Latitude = banana\r\nLongitude = 139\26046'"'"'E\r\nUpdateDelay = 1\r\n'

printf "$zurich" >"$config"
render_frame "$work/zurich.bmp" 1024x576
printf "$tokyo" >"$config"
render_frame "$work/tokyo.bmp" 1024x576
cmp -s "$work/zurich.bmp" "$work/tokyo.bmp" && fail "the two places paint the same frame"
printf "$zurich" >"$config"

root_pixmap() { "$root_tool" property _XROOTPMAP_ID; }
root_shows() { xwd -root -silent >"$work/root.xwd" && /usr/bin/python3 "$compare" "$work/root.xwd" "$1" 2>"$work/compare.log"; }
changed_from() { [ "$(root_pixmap)" != "$1" ]; }
now_ms() { date +%s%3N; }
# Waits for the root to show frame $1 after a change made at $2 (ms); says
# how long it took. The limit only turns a hang into a failure: the next
# frame of the pace is an hour away.
expect_frame() {
  wait_for 30 root_shows "$1" ||
    fail "the root does not show $(basename "$1"): $(cat "$work/compare.log"); stderr: $(cat "$work/stderr")"
  echo "  shown $(( $(now_ms) - $2 )) ms after the save"
}
count() { grep -c -- "$1" "$2"; }

(cd "$work" && exec env TMPDIR="$work/temp" "$program" >"$work/stdout" 2>"$work/stderr") &
pid=$!
pids+=($pid)
wait_for 60 root_shows "$work/zurich.bmp" || fail "no Zurich frame within a minute; stderr: $(cat "$work/stderr")"

echo "written in place"
at=$(now_ms)
printf "$tokyo" >"$config"
expect_frame "$work/tokyo.bmp" "$at"
wait_for 10 grep -q '^Place: 35.6833N 139.7667E (from Latitude and Longitude)$' "$work/stdout" || fail "the new place is not said: $(cat "$work/stdout")"

echo "written through a rename, as editors save"
at=$(now_ms)
printf "$zurich" >"$work/bin/.Config.ini.swp"
printf "$zurich" >"$work/bin/Config.ini~"
mv "$work/bin/Config.ini~" "$config"
expect_frame "$work/zurich.bmp" "$at"

echo "a broken edit"
printf "$broken" >"$config"
wait_for 30 grep -q 'Config.ini was not applied' "$work/stderr" || fail "the broken edit is not said: $(cat "$work/stderr")"
grep 'Config.ini was not applied' "$work/stderr" | grep -q 'banana' || fail "the message does not name the line"
root_shows "$work/zurich.bmp" || fail "a broken edit changed the picture: $(cat "$work/compare.log")"
printf "$broken" >"$config"
sleep 2
[ "$(count 'Config.ini was not applied' "$work/stderr")" = 1 ] || fail "the same fault said again: $(cat "$work/stderr")"
root_shows "$work/zurich.bmp" || fail "the second broken save changed the picture"

echo "a second start"
printf "$tokyo" >"$config"
wait_for 30 root_shows "$work/tokyo.bmp" || fail "the mended file was not followed"
sleep 1
before=$(root_pixmap)
(cd "$work" && exec env TMPDIR="$work/temp" "$program" >"$work/second.out" 2>"$work/second.err")
status=$?
[ $status = 3 ] || fail "the second start ended with $status, not 3"
[ "$(cat "$work/second.out")" = "dayarc is already running (process $pid); it reads Config.ini again now" ] ||
  fail "the second start said: $(cat "$work/second.out") / $(cat "$work/second.err")"
wait_for 30 changed_from "$before" || fail "the running copy painted no frame for the second start"
root_shows "$work/tokyo.bmp" || fail "the frame after the second start is not Tokyo's"

echo "another file saved beside it"
sleep 1
before=$(root_pixmap)
printf 'notes\n' >"$work/bin/notes.txt"
sleep 2
[ "$(root_pixmap)" = "$before" ] || fail "a file beside Config.ini brought a frame"

echo "removed"
rm "$config"
wait_for 30 grep -q 'was removed; the settings in force stay' "$work/stderr" || fail "the removal is not said: $(cat "$work/stderr")"
sleep 1
[ -e "$config" ] && fail "Config.ini was written again while running"
root_shows "$work/tokyo.bmp" || fail "the place changed with the file removed"
kill -0 $pid || fail "dayarc ended"
echo "PASS"
