#!/bin/bash
# Without a desktop to talk to: the file is still written, at 1920 x 1080.
# Config.ini is looked for beside the program, whatever the starting
# directory: written with the defaults when missing, left as it is when
# present.
#   config_file_test.sh DAYARC X11_ROOT_TOOL COMPARE_ROOT
set -u
. "$(dirname "$0")/common.sh"
dayarc=$1

unset DISPLAY XDG_CURRENT_DESKTOP
install_program "$dayarc"
mkdir "$work/temp" "$work/elsewhere"

run_until_the_file_is_there() {
  rm -f "$work/temp/Wallpaper.bmp"
  (cd "$work/elsewhere" && exec env TMPDIR="$work/temp" "$program" >"$work/stdout" 2>"$work/stderr") &
  local pid=$!
  pids+=($pid)
  wait_for 60 test -s "$work/temp/Wallpaper.bmp" || fail "no file; stderr: $(cat "$work/stderr")"
  # Killed, so that the file stays for the checks.
  kill -KILL $pid
  wait $pid
}

run_until_the_file_is_there
geometry=$(bmp_geometry "$work/temp/Wallpaper.bmp")
[ "$geometry" = "1920 1080 24" ] || fail "file is $geometry"
printf 'Latitude = 47\26022'"'"'N\r\nLongitude = 8\26033'"'"'E\r\nUpdateDelay = 10\r\n' >"$work/expected.ini"
cmp "$work/bin/Config.ini" "$work/expected.ini" || fail "Config.ini beside the program is not the default file"
[ "$(entries "$work/elsewhere")" = "" ] || fail "written in the starting directory: $(entries "$work/elsewhere")"

printf 'latitude = 33\26052'"'"'S\r\nlongitude = 151\26012'"'"'W\r\nupdatedelay = 3\r\n' >"$work/bin/Config.ini"
cp "$work/bin/Config.ini" "$work/expected.ini"
run_until_the_file_is_there
cmp "$work/bin/Config.ini" "$work/expected.ini" || fail "an existing Config.ini was changed"
echo "PASS"
