#!/bin/bash
# The real program on an X server of 1366 x 768: the file appears, is the
# screen's size in 24 bits, and the root window shows exactly its pixels.
# Killed, it leaves file and picture in place.
#   x11_wallpaper_test.sh DAYARC X11_ROOT_TOOL COMPARE_ROOT
set -u
. "$(dirname "$0")/common.sh"
dayarc=$1 root_tool=$2 compare=$3

require xwd /usr/bin/python3
start_xvfb 1366x768x24
install_program "$dayarc"
mkdir "$work/temp" "$work/elsewhere"
unset XDG_CURRENT_DESKTOP

# The user's picture before the start: magenta, published like Esetroot does.
user=$("$root_tool" pixmap ff00ff) || fail "cannot make the user's pixmap"
"$root_tool" publish "$user" && "$root_tool" background "$user" || fail "cannot set the user's background"

shown_by_us() {
  [ -s "$work/temp/Wallpaper.bmp" ] && [ "$("$root_tool" property _XROOTPMAP_ID)" != "$user" ]
}

started=$(date +%s%N)
(cd "$work/elsewhere" && exec env TMPDIR="$work/temp" "$program" >"$work/stdout" 2>"$work/stderr") &
pid=$!
pids+=($pid)
wait_for 60 shown_by_us || fail "no wallpaper within a minute; stderr: $(cat "$work/stderr")"
echo "first file and root picture after $((($(date +%s%N) - started) / 1000000)) ms"

file="$work/temp/Wallpaper.bmp"
[ "$(bmp_geometry "$file")" = "1366 768 24" ] || fail "file is $(bmp_geometry "$file"), not 1366 768 24"
[ "$(file_size "$file")" = 3148854 ] || fail "file has $(file_size "$file") bytes"
[ "$(entries "$work/temp")" = "Wallpaper.bmp" ] || fail "temp folder holds: $(entries "$work/temp")"
[ -f "$work/home/.config/dayarc/Config.ini" ] || fail "no Config.ini in the user's configuration folder"
[ ! -e "$work/elsewhere/Config.ini" ] || fail "Config.ini was written in the starting directory"

xwd -root -silent >"$work/root.xwd" || fail "xwd failed"
/usr/bin/python3 "$compare" "$work/root.xwd" "$file" || fail "the root window does not show the file"
ours=$("$root_tool" property _XROOTPMAP_ID)
[ "$("$root_tool" property ESETROOT_PMAP_ID)" = "$ours" ] || fail "ESETROOT_PMAP_ID does not name $ours"
"$root_tool" exists "$user" || fail "the user's pixmap was freed"

kill -KILL "$pid"
wait "$pid"
status=$?
[ $status = 137 ] || fail "exit status $status after SIGKILL, not 137"

[ -s "$file" ] || fail "the file went with the process"
[ "$("$root_tool" property _XROOTPMAP_ID)" = "$ours" ] || fail "_XROOTPMAP_ID changed at the kill"
"$root_tool" exists "$ours" || fail "the root pixmap went with the process"
xwd -root -silent >"$work/root-after.xwd" || fail "xwd failed"
/usr/bin/python3 "$compare" "$work/root-after.xwd" "$file" || fail "the root window changed at the kill"
[ ! -s "$work/stderr" ] || fail "stderr: $(cat "$work/stderr")"
echo "PASS"
