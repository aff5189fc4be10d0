#!/bin/bash
# The first start in New York (TZ=America/New_York) with no Config.ini: the
# written file holds New York's place with its comment, and the first frame
# at noon New York time is the day scene, pixel for pixel what
# dayarc-render paints for that place and moment.
#   first_start_place_test.sh DAYARC X11_ROOT_TOOL COMPARE_ROOT DAYARC_RENDER
set -u
. "$(dirname "$0")/common.sh"
dayarc=$1 root_tool=$2 compare=$3 render=$4

require xwd /usr/bin/python3
start_xvfb 1366x768x24
install_program "$dayarc"
mkdir "$work/temp"
unset XDG_CURRENT_DESKTOP XDG_CONFIG_HOME
export TZ=America/New_York
# 2026-06-21 12:00 in New York (16:00 UTC).
export DAYARC_FRAME_TIME=1782057600
noon="2026-06-21 12:00"

before=$("$root_tool" property _XROOTPMAP_ID)
shown() { [ -s "$work/temp/Wallpaper.bmp" ] && [ "$("$root_tool" property _XROOTPMAP_ID)" != "$before" ]; }
(cd "$work/home" && exec env TMPDIR="$work/temp" "$program" >"$work/stdout" 2>"$work/stderr") &
pid=$!
pids+=($pid)
wait_for 60 shown || fail "no wallpaper within a minute; stderr: $(cat "$work/stderr")"

config="$work/home/.config/dayarc/Config.ini"
{
  printf '%s\n' "# New York's place, from the time zone America/New_York. For your exact place, write it as a map gives it, such as Place = -33.4489, -70.6693, or name a city: Place = New York"
  printf '%s\n' "Latitude = 40°42'51\"N" "Longitude = 74°00'23\"W" "UpdateDelay = 10"
} >"$work/expected.ini"
cmp "$config" "$work/expected.ini" || fail "Config.ini does not hold New York's place: $(cat "$config")"
grep -qx "Place: 40.7142N 74.0064W (from the time zone America/New_York (New York), written to the file)" "$work/stdout" ||
  fail "the start-up lines do not name the time zone: $(cat "$work/stdout")"

"$render" --info --config "$config" --at "$noon" >"$work/info" || fail "dayarc-render --info failed"
grep -qx "scene:       day" "$work/info" || fail "noon in New York is not the day scene: $(cat "$work/info")"
"$render" --config "$config" --size 1366x768 --at "$noon" -o "$work/expected.bmp" 2>"$work/render.log" ||
  fail "dayarc-render failed: $(cat "$work/render.log")"
cmp "$work/temp/Wallpaper.bmp" "$work/expected.bmp" || fail "the first frame is not dayarc-render's for New York at noon"
xwd -root -silent >"$work/root.xwd" || fail "xwd failed"
/usr/bin/python3 "$compare" "$work/root.xwd" "$work/expected.bmp" || fail "the root window does not show New York's noon"
[ ! -s "$work/stderr" ] || fail "stderr: $(cat "$work/stderr")"
echo "PASS"
