#!/bin/bash
# An 8-bit X server with a colour palette cannot show a true-colour frame:
# that is said once, however many frames follow, the file is still written
# and the root is left alone.
#   x11_palette_test.sh DAYARC X11_ROOT_TOOL COMPARE_ROOT
set -u
. "$(dirname "$0")/common.sh"
dayarc=$1 root_tool=$2

start_xvfb 1024x768x8
install_program "$dayarc"
mkdir "$work/temp"
unset XDG_CURRENT_DESKTOP
file="$work/temp/Wallpaper.bmp"

(cd "$work" && exec env TMPDIR="$work/temp" "$program" >"$work/stdout" 2>"$work/stderr") &
pid=$!
pids+=($pid)
wait_for 60 test -s "$file" || fail "no file within a minute; stderr: $(cat "$work/stderr")"
[ "$(bmp_geometry "$file")" = "1024 768 24" ] || fail "file is $(bmp_geometry "$file")"
file_changed_from() { [ "$(stat -c '%i %y' "$file" 2>/dev/null)" != "$1" ]; }
for frame in 1 2; do
  stamp=$(stat -c '%i %y' "$file")
  kill -USR1 $pid
  wait_for 30 file_changed_from "$stamp" || fail "SIGUSR1 brought no new file"
done
kill -TERM $pid
wait $pid
said=$(cat "$work/stdout" "$work/stderr" | grep -c 'X server unusable: ')
[ "$said" = 1 ] || fail "said $said times: $(cat "$work/stdout" "$work/stderr")"
[ "$("$root_tool" property _XROOTPMAP_ID)" = none ] || fail "the root was given a pixmap"
echo "PASS"
