#!/bin/bash
# The user's own choice against a real GNOME Shell, headless, one monitor:
# - a picture the user sets with gsettings while dayarc runs still shows
#   after the next frame's time, dayarc says once that it pauses, and GNOME's
#   setting still names it;
# - a second start resumes painting; the stop then hands back the user's
#   newer picture, not the one of before the start;
# - after kill -9 and a restart in the same shell the new run's first frame
#   shows at once, also in the dark style;
# - gnome-shell killed while dayarc runs: dayarc ends within 5 s, keeps the
#   user's picture for the next start and lets the next session's copy
#   start and show its frame; that copy's stop hands the picture back.
#   gnome_shell_choice_test.sh DAYARC X11_ROOT_TOOL COMPARE_ROOT DAYARC_RENDER
set -u
. "$(dirname "$0")/common.sh"
. "$(dirname "$0")/wayland_session.sh"
dayarc=$1 compare=$3 render=$4
size=1920x1080

require gnome-shell gnome-screenshot dbus-daemon gdbus gsettings convert cmp /usr/bin/python3
[ -x "$render" ] || { [ -n "${CI:-}" ] && fail "no dayarc-render at $render"; echo "SKIP: no dayarc-render"; exit $E2E_SKIP; }
make_user_folders
install_user_program "$dayarc"
# A frame a minute, the shortest pace, always noon.
printf 'Latitude = 47.37N\r\nLongitude = 8.55E\r\nUpdateDelay = 1\r\n' >"$user_dir/bin/Config.ini"
[ "$(id -u)" = 0 ] && chown 65534:65534 "$user_dir/bin/Config.ini"

# A display name of this test's own: the other GNOME tests run as the same
# user.
start_gnome_buses UTC dayarc-e2e-choice-$$

picture() {
  convert -size $size "xc:#$2" "$1" || fail "convert failed"
  [ "$(id -u)" = 0 ] && chown 65534:65534 "$1"
  convert -size $size "xc:#$2" -type truecolor "BMP3:$work/$3.bmp"
}
picture "$user_dir/home/before.png" ff00ff before
picture "$user_dir/home/chosen.png" 00ffff chosen
in_session gsettings set org.gnome.desktop.background picture-uri "'file://$user_dir/home/before.png'"
in_session gsettings set org.gnome.desktop.background picture-options "'zoom'"
in_session gsettings set org.gnome.desktop.notifications show-banners false
TZ=UTC "$render" --config "$user_dir/bin/Config.ini" --size $size --at "2026-06-21 12:00" -o "$work/noon.bmp" \
  >/dev/null || fail "dayarc-render failed"

start_shell() {
  start_gnome_shell --virtual-monitor $size
  wait_for_gnome_shell
}
setting() { in_session gsettings get org.gnome.desktop.background picture-uri; }
# The top rows (the panel) are not compared.
shows() {
  shoot_gnome || return 1
  /usr/bin/python3 "$compare" "$work/shot.ppm" "$work/$1.bmp" --crop "0,40,1920,1040" >"$work/compare.log" 2>&1
}
setting_names() {
  [ "$(setting)" = "'file://$user_dir/home/$1.png'" ]
}
start_dayarc() {
  : >"$work/stderr"
  as_user "${session[@]}" DAYARC_FRAME_TIME=1782043200,0 "$program" >"$work/stdout" 2>"$work/stderr" &
  pid=$!
  pids+=($pid)
  wait_for 60 shows noon || fail "the frame does not show: $(cat "$work/compare.log"); stderr: $(cat "$work/stderr")"
}

start_shell
wait_for 20 shows before || fail "the user's picture does not show: $(cat "$work/compare.log")"
start_dayarc
shown_at=$SECONDS

# The user picks another picture with GNOME's own setting.
in_session gsettings set org.gnome.desktop.background picture-uri "'file://$user_dir/home/chosen.png'"
in_session gsettings set org.gnome.desktop.background picture-uri-dark "'file://$user_dir/home/chosen.png'"
said_pause() { grep -q "the wallpaper was changed (to $user_dir/home/chosen.png); dayarc pauses" "$work/stderr"; }
wait_for 10 said_pause || fail "dayarc did not say it pauses; stderr: $(cat "$work/stderr")"
# Past the next frame's time.
while [ $SECONDS -lt $((shown_at + 65)) ]; do sleep 1; done
wait_for 10 shows chosen || fail "the user's picture does not show over the frames: $(cat "$work/compare.log")"
setting_names chosen || fail "GNOME's setting no longer names the user's picture"
[ "$(grep -c "the wallpaper was changed" "$work/stderr")" = 1 ] || fail "not said once: $(cat "$work/stderr")"

# A second start resumes painting and exits.
(as_user "${session[@]}" "$program") >"$work/second.out" 2>&1
status=$?
[ $status = 3 ] || fail "the second start ended with $status: $(cat "$work/second.out")"
wait_for 20 shows noon || fail "painting did not resume: $(cat "$work/compare.log"); stderr: $(cat "$work/stderr")"

kill -TERM "$pid"
wait "$pid"
status=$?
[ $status = 0 ] || fail "exit status $status after SIGTERM; stderr: $(cat "$work/stderr")"
wait_for 20 shows chosen || fail "the stop did not hand back the user's newer picture: $(cat "$work/compare.log")"
setting_names chosen || fail "after the stop GNOME's setting names $(in_session gsettings get org.gnome.desktop.background picture-uri)"

# kill -9 and a restart in the same shell, whose cache holds what the runs
# before showed, then the dark style: the restarted run's first frame
# (midnight, where the killed one showed noon) is on the screen at once,
# also in the dark style.
TZ=UTC "$render" --config "$user_dir/bin/Config.ini" --size $size --at "2026-06-22 00:00" -o "$work/midnight.bmp" \
  >/dev/null || fail "dayarc-render failed"
start_dayarc
kill -KILL "$pid"
wait "$pid" 2>/dev/null
as_user "${session[@]}" DAYARC_FRAME_TIME=1782086400,0 "$program" >"$work/stdout" 2>"$work/stderr" &
pid=$!
pids+=($pid)
restarted=$SECONDS
# dayarc's part, the setting naming the new frame, apart from GNOME Shell's:
# headless, with software rendering, the shell takes seconds on a busy
# machine to repaint a new picture (the fault was a killed run's frame
# kept from the cache until the next frame, minutes later).
names_midnight() {
  local path
  path=$(gnome_picture_path)
  [ -n "$path" ] && cmp -s "$path" "$work/midnight.bmp"
}
wait_for 5 names_midnight ||
  fail "within 5 s GNOME's setting does not name the restarted run's frame: $(setting); stderr: $(cat "$work/stderr")"
named=$((SECONDS - restarted))
wait_for 15 shows midnight ||
  fail "the restarted run's first frame is not on the screen within 15 s: $(cat "$work/compare.log"); GNOME names $(setting)"
echo "after kill -9 and a restart GNOME's setting names the first frame after $named s; it shows after $((SECONDS - restarted)) s"
in_session gsettings set org.gnome.desktop.interface color-scheme "'prefer-dark'"
sleep 2
wait_for 10 shows midnight || fail "in the dark style an older frame shows: $(cat "$work/compare.log")"
in_session gsettings set org.gnome.desktop.interface color-scheme "'default'"
kill -TERM "$pid"
wait "$pid"
wait_for 20 shows chosen || fail "the restarted run's stop did not hand back the user's picture: $(cat "$work/compare.log")"

# The session ends under a running copy.
start_dayarc
kill -KILL "$shell_pid"
killed=$SECONDS
wait_for 5 has_ended "$pid" || fail "dayarc still runs 5 s after gnome-shell went; stderr: $(cat "$work/stderr")"
wait "$pid"
echo "dayarc ended within $((SECONDS - killed)) s of gnome-shell"
[ -s "$user_dir/state/dayarc/previous-wallpaper" ] || fail "the user's picture was not kept for the next start"
start_shell
start_dayarc
kill -TERM "$pid"
wait "$pid"
wait_for 20 shows chosen || fail "the next session's stop did not hand back the user's picture: $(cat "$work/compare.log")"
echo "PASS"
