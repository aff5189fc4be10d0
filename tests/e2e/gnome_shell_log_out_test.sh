#!/bin/bash
# Log-out and log-in under a running dayarc on GNOME Shell, headless under
# Wayland: gnome-shell and both buses end, dayarc ends with them and keeps
# the user's picture; $XDG_RUNTIME_DIR is emptied (the frames and their
# links with it); a new session on the same home starts GNOME Shell, whose
# setting still names the gone frame. The new run's first frame (another
# moment than the first session's) is named within 5 s and on the screen, as
# dayarc-render paints it, and GNOME's setting names it; the run's stop
# brings back the user's picture from before the first session.
#   gnome_shell_log_out_test.sh DAYARC X11_ROOT_TOOL COMPARE_ROOT DAYARC_RENDER
set -u
. "$(dirname "$0")/common.sh"
. "$(dirname "$0")/wayland_session.sh"
dayarc=$1 compare=$3 render=$4
size=1920x1080

require gnome-shell gnome-screenshot dbus-daemon gdbus gsettings convert cmp /usr/bin/python3
[ -x "$render" ] || { [ -n "${CI:-}" ] && fail "no dayarc-render at $render"; echo "SKIP: no dayarc-render"; exit $E2E_SKIP; }
make_user_folders
install_user_program "$dayarc"
printf 'Latitude = 47.37N\r\nLongitude = 8.55E\r\n' >"$user_dir/bin/Config.ini"
[ "$(id -u)" = 0 ] && chown 65534:65534 "$user_dir/bin/Config.ini"
frames="$user_dir/runtime/dayarc"

# $1, when given, is called once the buses are up, before the compositor.
# A display name of this test's own: the other GNOME tests run as the same
# user.
start_session() {
  start_gnome_buses UTC dayarc-e2e-logout-$$
  session_groups=("${gnome_bus_pids[@]}")
  [ -z "${1:-}" ] || "$1"
  start_gnome_shell --virtual-monitor $size
  session_groups+=($shell_pid)
  wait_for_gnome_shell
}
# The end of the session: the compositor and the buses go, and with them
# every service they started; what was in the runtime folder goes too.
end_session() {
  local group
  for group in "${session_groups[@]}"; do
    kill -TERM -- "-$group" 2>/dev/null
  done
  for group in "${session_groups[@]}"; do
    wait_for 10 has_ended "$group" || kill -KILL -- "-$group" 2>/dev/null
    wait "$group" 2>/dev/null
  done
  rm -rf "${user_dir:?}"/runtime/* "${user_dir:?}"/runtime/.[!.]*
}

picture() {
  convert -size $size "xc:#$2" "$1" || fail "convert failed"
  [ "$(id -u)" = 0 ] && chown 65534:65534 "$1"
  convert -size $size "xc:#$2" -type truecolor "BMP3:$work/$3.bmp"
}
# The top rows (the panel) are not compared.
shows() {
  shoot_gnome || return 1
  /usr/bin/python3 "$compare" "$work/shot.ppm" "$work/$1.bmp" --crop "0,40,1920,1040" >"$work/compare.log" 2>&1
}
setting() { in_session gsettings get org.gnome.desktop.background picture-uri; }
# The frames go to the runtime folder, as they do without TMPDIR.
start_dayarc() {
  : >"$work/stderr"
  as_user "${session[@]}" TMPDIR= DAYARC_FRAME_TIME=$1,0 "$program" >"$work/stdout" 2>"$work/stderr" &
  pid=$!
  pids+=($pid)
  started=$SECONDS
}

picture "$user_dir/home/before.png" ff00ff before
for moment in "2026-06-21 12:00 noon" "2026-06-22 00:00 midnight"; do
  TZ=UTC "$render" --config "$user_dir/bin/Config.ini" --size $size --at "${moment% *}" -o "$work/${moment##* }.bmp" \
    >/dev/null || fail "dayarc-render failed"
done
first_settings() {
  in_session gsettings set org.gnome.desktop.notifications show-banners false
  in_session gsettings set org.gnome.desktop.background picture-uri "'file://$user_dir/home/before.png'"
  in_session gsettings set org.gnome.desktop.background picture-options "'zoom'"
}

start_session first_settings
wait_for 20 shows before || fail "the user's picture does not show: $(cat "$work/compare.log")"
start_dayarc 1782043200
wait_for 60 shows noon || fail "the first session's frame does not show: $(cat "$work/compare.log"); stderr: $(cat "$work/stderr")"
end_session
wait_for 5 has_ended "$pid" || fail "dayarc still runs 5 s after the session ended; stderr: $(cat "$work/stderr")"
wait "$pid"
[ -s "$user_dir/state/dayarc/previous-wallpaper" ] || fail "the user's picture was not kept"

start_session
echo "in the new session picture-uri is $(setting)"
start_dayarc 1782086400
# dayarc's part, the setting naming the new frame, is measured apart from
# GNOME Shell's: headless, with software rendering, the shell needs 3-4 s
# on a busy machine to repaint a new 1920x1080 picture, and a screenshot
# waits for it.
names_new_frame() {
  case $(gnome_picture_path) in
    "$frames"/*) cmp -s "$(gnome_picture_path)" "$work/midnight.bmp" ;;
    *) return 1 ;;
  esac
}
wait_for 5 names_new_frame ||
  fail "within 5 s GNOME's setting does not name the new run's frame: $(setting); stderr: $(cat "$work/stderr")"
named=$((SECONDS - started))
wait_for 10 shows midnight ||
  fail "the new run's first frame is not on the screen within 10 s: $(cat "$work/compare.log"); GNOME names $(setting); stderr: $(cat "$work/stderr")"
echo "GNOME's setting names the new run's frame after $named s; the frame shows after $((SECONDS - started)) s"
names_new_frame || fail "GNOME names $(setting), not the frame on the screen"
kill -TERM "$pid"
wait "$pid"
status=$?
[ $status = 0 ] || fail "exit status $status after SIGTERM; stderr: $(cat "$work/stderr")"
wait_for 20 shows before || fail "the user's picture of before did not come back: $(cat "$work/compare.log")"
[ "$(setting)" = "'file://$user_dir/home/before.png'" ] || fail "after the stop GNOME's setting is $(setting)"
echo "PASS"
