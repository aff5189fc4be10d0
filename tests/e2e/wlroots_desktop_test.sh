#!/bin/bash
# The swaybg binding of wlroots compositors, against a real sway headless
# taken as any wlroots compositor (DAYARC_DESKTOP=wlroots): the frame shows;
# after the next one exactly one swaybg of ours remains, showing it; a
# polite stop ends it and sway's own background shows again; the end of the
# compositor ends the program.
#   wlroots_desktop_test.sh DAYARC X11_ROOT_TOOL COMPARE_ROOT
set -u
. "$(dirname "$0")/common.sh"
. "$(dirname "$0")/wayland_session.sh"
dayarc=$1 compare=$3

require /usr/bin/python3 swaybg ps cmp
make_user_folders
install_user_program "$dayarc"
# No bg of sway's own: what shows without ours is sway's grey.
cat >"$user_dir/sway.conf" <<'CONF'
xwayland disable
output HEADLESS-1 mode 1920x1080 position 0 0
CONF
start_sway "$user_dir/sway.conf"
temp="$user_dir/temp"

shows() {
  [ -s "$1" ] && shoot_output HEADLESS-1 "$work/shot.ppm" 2>/dev/null &&
    /usr/bin/python3 "$compare" "$work/shot.ppm" "$1" >/dev/null 2>&1
}
why_not() { shoot_output HEADLESS-1 "$work/shot.ppm" && /usr/bin/python3 "$compare" "$work/shot.ppm" "$1" 2>&1; }
shows_grey() {
  shoot_output HEADLESS-1 "$work/shot.ppm" 2>/dev/null && /usr/bin/python3 "$compare" "$work/shot.ppm" --colour 3f3f3f >/dev/null 2>&1
}
# The swaybg processes the program runs.
drawers() { ps --ppid "$pid" -o pid=,args= | grep -c swaybg; }

wait_for 20 shows_grey || fail "sway does not show its grey: $(tail -3 "$work/sway.log")"

start() {
  as_user WAYLAND_DISPLAY="$WAYLAND_DISPLAY" DAYARC_DESKTOP=wlroots DAYARC_FRAME_TIME=1782043200,43200 "$program" \
    >"$work/stdout" 2>"$work/stderr" &
  pid=$!
  pids+=($pid)
}
start
wait_for 60 shows "$temp/Wallpaper.bmp" ||
  fail "HEADLESS-1 does not show Wallpaper.bmp: $(why_not "$temp/Wallpaper.bmp"); stderr: $(cat "$work/stderr")"
grep -q "wlroots" "$work/stdout" || fail "the start-up report names no wlroots binding: $(cat "$work/stdout")"
[ "$(drawers)" = 1 ] || fail "$(drawers) swaybg processes for one frame"
cp "$temp/Wallpaper.bmp" "$work/first.bmp"

kill -USR1 "$pid"
wait_for 30 eval '! cmp -s "$temp/Wallpaper.bmp" "$work/first.bmp"' || fail "SIGUSR1 painted no new frame"
wait_for 30 shows "$temp/Wallpaper.bmp" || fail "the second frame does not show: $(why_not "$temp/Wallpaper.bmp")"
wait_for 10 test "$(drawers)" = 1 || fail "$(drawers) swaybg processes after the second frame"

kill -TERM "$pid"
wait "$pid"
status=$?
[ $status = 0 ] || fail "exit status $status after SIGTERM; stderr: $(cat "$work/stderr")"
wait_for 10 shows_grey || fail "sway's own background did not come back"
! ps -eo args= | grep -F "$temp/" | grep -q swaybg || fail "a swaybg of ours outlived the program"
[ -z "$(entries "$temp")" ] || fail "left in the temporary folder: $(entries "$temp")"
[ ! -s "$work/stderr" ] || fail "stderr: $(cat "$work/stderr")"

# The compositor ends: so does the program, without waiting for its next frame.
start
wait_for 60 shows "$temp/Wallpaper.bmp" || fail "no frame in the second run"
kill -TERM "$sway_pid"
wait "$sway_pid" 2>/dev/null
wait_for 10 has_ended "$pid" || fail "the program outlived the compositor"
wait "$pid"
status=$?
[ $status = 255 ] || fail "exit status $status after the compositor ended, not 255"
grep -q "gone" "$work/stderr" || fail "stderr does not say the desktop is gone: $(cat "$work/stderr")"
echo "PASS"
