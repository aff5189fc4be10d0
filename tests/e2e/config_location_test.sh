#!/bin/bash
# A copy that lies in a command folder of $PATH (as ~/.local/bin or /usr/bin)
# keeps Config.ini in the user's configuration folder, written on the first
# start with LF line ends and UTF-8 and the place of the time zone;
# $XDG_CONFIG_HOME moves that folder. A
# Config.ini that cannot be read leaves the program running on its built-in
# defaults.
#   config_location_test.sh DAYARC X11_ROOT_TOOL COMPARE_ROOT
set -u
. "$(dirname "$0")/common.sh"
dayarc=$1

unset DISPLAY XDG_CURRENT_DESKTOP XDG_CONFIG_HOME
install_program "$dayarc"
mkdir "$work/temp"

run_until_the_file_is_there() {
  rm -f "$work/temp/Wallpaper.bmp"
  (cd "$work/home" && exec env TZ=Australia/Sydney PATH="$work/bin:$PATH" TMPDIR="$work/temp" "$@" "$program" \
    >"$work/stdout" 2>"$work/stderr") &
  local pid=$!
  pids+=($pid)
  wait_for 60 test -s "$work/temp/Wallpaper.bmp" || fail "no file; stderr: $(cat "$work/stderr")"
  kill -TERM $pid
  wait $pid
}

{
  printf '%s\n' "# Sydney's place, from the time zone Australia/Sydney. For your exact place, write it as a map gives it, such as Place = -33.4489, -70.6693, or name a city: Place = Sydney"
  printf 'Latitude = 33\302\26052'"'"'S\nLongitude = 151\302\26013'"'"'E\nUpdateDelay = 10\n'
} >"$work/expected.ini"

run_until_the_file_is_there
config="$work/home/.config/dayarc/Config.ini"
[ -f "$config" ] || fail "no $config; the bin folder holds: $(entries "$work/bin")"
cmp "$config" "$work/expected.ini" || fail "Config.ini is not the LF, UTF-8 default file: $(od -c "$config")"
grep -q "Latitude = 33°52'S" "$config" || fail "the degree sign does not show as such"
[ "$(stat -c %a "$work/home/.config/dayarc")" = 700 ] || fail "the folder is not private"
[ ! -e "$work/bin/Config.ini" ] || fail "Config.ini was written beside the program in a command folder"

run_until_the_file_is_there XDG_CONFIG_HOME="$work/xdg"
cmp "$work/xdg/dayarc/Config.ini" "$work/expected.ini" || fail "XDG_CONFIG_HOME is not followed"

# A folder where the file should be: the program runs all the same.
rm "$config"
mkdir "$config"
run_until_the_file_is_there
[ -d "$config" ] || fail "the folder in Config.ini's place was replaced"
echo "PASS"
