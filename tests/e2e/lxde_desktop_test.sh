#!/bin/bash
# The real program on a real LXDE desktop (pcmanfm drawing it, under openbox
# and Xvfb): the screen shows the first frame, then the second, and after a
# polite stop the user's own picture again.
#   lxde_desktop_test.sh DAYARC X11_ROOT_TOOL COMPARE_ROOT [--at-log-in | --fresh-profile]
# With --at-log-in the program starts first and pcmanfm after it, as from
# autostart entries: the frame must show once pcmanfm is there, not a whole
# UpdateDelay later. With --fresh-profile the user never chose a picture:
# after the stop the screen shows what pcmanfm showed before the start, and
# the profile names no file of ours.
set -u
. "$(dirname "$0")/common.sh"
. "$(dirname "$0")/desktop_session.sh"
dayarc=$1 compare=$3 at_log_in=${4:-}

require pcmanfm openbox dbus-daemon xwd convert /usr/bin/python3
start_xvfb 1280x800x24
install_program "$dayarc"
make_session_home
export XDG_CURRENT_DESKTOP=LXDE
start_session_bus
openbox >"$work/openbox.log" 2>&1 &
pids+=($!)
start_desktop() {
  pcmanfm --desktop --profile LXDE >"$work/pcmanfm.log" 2>&1 &
  pids+=($!)
  watch_desktop $! pcmanfm
  # Before its socket is there, a second pcmanfm would become the desktop.
  wait_for 30 eval 'test -S "$XDG_RUNTIME_DIR/pcmanfm-socket--${DISPLAY#:}"' ||
    fail "pcmanfm has no socket: $(ls "$XDG_RUNTIME_DIR"; tail -5 "$work/pcmanfm.log")"
}

make_user_picture 1280x800
# The trash stands in the top left corner.
crop=160,0,1120,800
if [ "$at_log_in" = --fresh-profile ]; then
  start_desktop
  screen_settles() {
    xwd -root -silent >"$work/a.xwd" && sleep 1 && xwd -root -silent >"$work/b.xwd" && cmp -s "$work/a.xwd" "$work/b.xwd"
  }
  wait_for 30 screen_settles || fail "pcmanfm's desktop does not settle"
  user_bmp="$work/default.bmp"
  convert xwd:"$work/b.xwd" -type truecolor BMP3:"$user_bmp" || fail "convert failed"
  run_program_frames lxde
  profile="$XDG_CONFIG_HOME/pcmanfm/LXDE/desktop-items-0.conf"
  ! grep -q 'dayarc-' "$profile" 2>/dev/null || fail "the profile names a file of ours: $(grep dayarc- "$profile")"
  echo "PASS"
  exit 0
elif [ -n "$at_log_in" ]; then
  # The user's picture as pcmanfm saved it in an earlier session.
  mkdir -p "$XDG_CONFIG_HOME/pcmanfm/LXDE"
  printf '[*]\nwallpaper_mode=fit\nwallpaper_common=1\nwallpaper=%s\n' "$user_png" \
    >"$XDG_CONFIG_HOME/pcmanfm/LXDE/desktop-items-0.conf"
  # pcmanfm only once the first frame had no desktop to go to.
  start_late() {
    wait_for 30 grep -q "pcmanfm is not drawing the desktop" "$work/stderr" || fail "stderr: $(cat "$work/stderr")"
    start_desktop
  }
  allowed_stderr='dayarc: pcmanfm is not drawing the desktop \(no .*\)'
  run_program_frames lxde "" start_late
else
  start_desktop
  show_user_picture pcmanfm --profile LXDE --set-wallpaper="$user_png" --wallpaper-mode=fit
  run_program_frames lxde
fi
grep -qx "wallpaper_mode=fit" "$XDG_CONFIG_HOME/pcmanfm/LXDE/desktop-items-0.conf" || fail "the mode is not the user's again"
echo "PASS"
