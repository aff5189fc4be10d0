#!/bin/bash
# The sway binding against a real sway, headless: one output, then a second
# one made at run time, each showing the frame of its own size; the next
# frame (noon, then midnight) shows and differs; at a polite stop the
# configured bg is back (sway's grey on the output it names no bg for) and
# no file is left; an edited configuration's bg (swaymsg reload) wins over
# the frames and stays after the stop; the end of sway ends the program.
#   sway_desktop_test.sh DAYARC X11_ROOT_TOOL COMPARE_ROOT
set -u
. "$(dirname "$0")/common.sh"
. "$(dirname "$0")/wayland_session.sh"
dayarc=$1 compare=$3

require /usr/bin/python3 stat cmp
make_user_folders
install_user_program "$dayarc"
cat >"$user_dir/sway.conf" <<'CONF'
xwayland disable
output HEADLESS-1 mode 1920x1080 position 0 0 bg #203040 solid_color
CONF
start_sway "$user_dir/sway.conf"
temp="$user_dir/temp"

# Output $1 shows the file $2 whole (no bar in this configuration).
shows() {
  [ -s "$2" ] && shoot_output "$1" "$work/shot.ppm" 2>/dev/null &&
    /usr/bin/python3 "$compare" "$work/shot.ppm" "$2" >/dev/null 2>&1
}
why_not() { shoot_output "$1" "$work/shot.ppm" && /usr/bin/python3 "$compare" "$work/shot.ppm" "$2" 2>&1; }
shows_colour() {
  shoot_output "$1" "$work/shot.ppm" 2>/dev/null && /usr/bin/python3 "$compare" "$work/shot.ppm" --colour "$2" >/dev/null 2>&1
}

wait_for 20 shows_colour HEADLESS-1 203040 || fail "sway does not show its configured bg: $(tail -3 "$work/sway.log")"

# 2026-06-21 12:00 UTC, then twelve hours on at each frame.
start() {
  as_user SWAYSOCK="$SWAYSOCK" WAYLAND_DISPLAY="$WAYLAND_DISPLAY" DAYARC_FRAME_TIME=1782043200,43200 "$program" \
    >"$work/stdout" 2>"$work/stderr" &
  pid=$!
  pids+=($pid)
}
start

started=$(date +%s%N)
wait_for 60 shows HEADLESS-1 "$temp/Wallpaper.bmp" ||
  fail "HEADLESS-1 does not show Wallpaper.bmp: $(why_not HEADLESS-1 "$temp/Wallpaper.bmp"); stderr: $(cat "$work/stderr")"
echo "the first frame shows after $((($(date +%s%N) - started) / 1000000)) ms"
grep -q "sway" "$work/stdout" || fail "the start-up report names no sway binding: $(cat "$work/stdout")"
[ "$(bmp_geometry "$temp/Wallpaper.bmp")" = "1920 1080 24" ] || fail "Wallpaper.bmp is $(bmp_geometry "$temp/Wallpaper.bmp")"
cp "$temp/Wallpaper.bmp" "$work/first.bmp"

# The next frame, asked for now: midnight.
kill -USR1 "$pid"
wait_for 30 eval '! cmp -s "$temp/Wallpaper.bmp" "$work/first.bmp"' || fail "SIGUSR1 painted no new frame"
wait_for 30 shows HEADLESS-1 "$temp/Wallpaper.bmp" ||
  fail "the second frame does not show: $(why_not HEADLESS-1 "$temp/Wallpaper.bmp")"

# A second output right of the first, of another size.
swaymsg create_output >/dev/null || fail "swaymsg create_output failed"
swaymsg output HEADLESS-2 mode 1280x1024 position 1920 0 >/dev/null || fail "cannot size HEADLESS-2"
started=$(date +%s%N)
wait_for 60 shows HEADLESS-2 "$temp/Wallpaper-1280x1024.bmp" ||
  fail "HEADLESS-2 does not show Wallpaper-1280x1024.bmp: $(why_not HEADLESS-2 "$temp/Wallpaper-1280x1024.bmp"); files: $(entries "$temp")"
echo "the new output shows its own frame after $((($(date +%s%N) - started) / 1000000)) ms"
wait_for 10 shows HEADLESS-1 "$temp/Wallpaper.bmp" || fail "HEADLESS-1 lost its frame: $(why_not HEADLESS-1 "$temp/Wallpaper.bmp")"
[ "$(bmp_geometry "$temp/Wallpaper-1280x1024.bmp")" = "1280 1024 24" ] || fail "the second file is not 1280x1024"

kill -TERM "$pid"
wait "$pid"
status=$?
[ $status = 0 ] || fail "exit status $status after SIGTERM; stderr: $(cat "$work/stderr")"
wait_for 10 shows_colour HEADLESS-1 203040 || fail "HEADLESS-1 did not get sway's configured bg back"
# The configuration sets no bg for it: sway's own grey, not our frame.
wait_for 10 shows_colour HEADLESS-2 3f3f3f || fail "HEADLESS-2 did not get sway's grey back"
[ -z "$(entries "$temp")" ] || fail "left in the temporary folder: $(entries "$temp")"
[ ! -s "$work/stderr" ] || fail "stderr: $(cat "$work/stderr")"

# The user's own choice: an edited configuration and swaymsg reload, seen
# at the next frame (a minute, the shortest pace); the stop leaves it.
printf 'Latitude = 47.37N\r\nLongitude = 8.55E\r\nUpdateDelay = 1\r\n' >"$user_dir/bin/Config.ini"
[ "$(id -u)" = 0 ] && chown 65534:65534 "$user_dir/bin/Config.ini"
as_user SWAYSOCK="$SWAYSOCK" WAYLAND_DISPLAY="$WAYLAND_DISPLAY" DAYARC_FRAME_TIME=1782043200,0 "$program" \
  >"$work/stdout" 2>"$work/stderr" &
pid=$!
pids+=($pid)
wait_for 60 shows HEADLESS-1 "$temp/Wallpaper.bmp" || fail "no frame: $(cat "$work/stderr")"
shown_at=$SECONDS
sed -i 's/bg #203040 solid_color/bg #2288ff solid_color/' "$user_dir/sway.conf"
swaymsg reload >/dev/null || fail "swaymsg reload failed"
said_pause() { grep -q "the wallpaper was changed (to .*); dayarc pauses" "$work/stderr"; }
wait_for 75 said_pause || fail "dayarc did not say it pauses; stderr: $(cat "$work/stderr")"
echo "dayarc said it pauses $((SECONDS - shown_at)) s after its frame showed"
while [ $SECONDS -lt $((shown_at + 65)) ]; do sleep 1; done
wait_for 10 shows_colour HEADLESS-1 2288ff || fail "a frame covered the user's new bg"
kill -TERM "$pid"
wait "$pid"
status=$?
[ $status = 0 ] || fail "exit status $status after SIGTERM; stderr: $(cat "$work/stderr")"
sleep 1
shows_colour HEADLESS-1 2288ff || fail "the stop did not leave the user's new bg"
echo "the edited configuration's bg won and stayed after the stop"

start
wait_for 60 shows HEADLESS-2 "$temp/Wallpaper-1280x1024.bmp" || fail "no frame in the second run"
kill -TERM "$sway_pid"
wait "$sway_pid" 2>/dev/null
wait_for 20 has_ended "$pid" || fail "the program outlived sway"
wait "$pid"
status=$?
[ $status = 255 ] || fail "exit status $status after sway ended, not 255"
grep -q "gone" "$work/stderr" || fail "stderr does not say the desktop is gone: $(cat "$work/stderr")"
echo "PASS"
