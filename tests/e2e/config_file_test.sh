#!/bin/bash
# Without a desktop to talk to: the file is still written, at 1920 x 1080.
# Config.ini is written in the user's configuration folder when missing,
# whatever the starting directory, with the place of a zone without a city
# (Zurich's) and a word on it; one beside the program is read instead and
# left as it is.
#   config_file_test.sh DAYARC X11_ROOT_TOOL COMPARE_ROOT
set -u
. "$(dirname "$0")/common.sh"
dayarc=$1

unset DISPLAY XDG_CURRENT_DESKTOP
install_program "$dayarc"
mkdir "$work/temp" "$work/elsewhere"

run_until_the_file_is_there() {
  rm -f "$work/temp/Wallpaper.bmp"
  (cd "$work/elsewhere" && exec env TZ=Etc/UTC TMPDIR="$work/temp" "$program" >"$work/stdout" 2>"$work/stderr") &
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
user_config="$work/home/.config/dayarc/Config.ini"
{
  printf '%s\n' "# Zurich's place, the built-in one: the time zone Etc/UTC names no city. For your place, write it as a map gives it, such as Place = -33.4489, -70.6693, or name a city: Place = Santiago"
  printf '%s\n' "Latitude = 47°22'N" "Longitude = 8°33'E" "UpdateDelay = 10"
} >"$work/expected.ini"
cmp "$user_config" "$work/expected.ini" || fail "the user's Config.ini is not the default file: $(od -c "$user_config")"
[ ! -e "$work/bin/Config.ini" ] || fail "Config.ini was written beside the program"
[ "$(entries "$work/elsewhere")" = "" ] || fail "written in the starting directory: $(entries "$work/elsewhere")"
grep -qx "Place: 47.3667N 8.5500E (from the built-in default (Zurich), written to the file: the time zone Etc/UTC (TZ) names no city; set Place in Config.ini to yours)" "$work/stdout" ||
  fail "the start-up lines do not say where the place came from: $(cat "$work/stdout")"

# One beside the program wins and is left as it is; so is the user's.
printf 'latitude = 33\26052'"'"'S\r\nlongitude = 151\26012'"'"'W\r\nupdatedelay = 3\r\n' >"$work/bin/Config.ini"
cp "$work/bin/Config.ini" "$work/expected-beside.ini"
run_until_the_file_is_there
cmp "$work/bin/Config.ini" "$work/expected-beside.ini" || fail "an existing Config.ini was changed"
cmp "$user_config" "$work/expected.ini" || fail "the user's Config.ini was changed"
grep -qx "Config.ini: $work/bin/Config.ini" "$work/stdout" || fail "the file beside the program is not the one read: $(cat "$work/stdout")"
echo "PASS"
