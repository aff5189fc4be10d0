#!/bin/bash
# The real program on a real LXQt desktop (pcmanfm-qt drawing it, under
# openbox and Xvfb): the screen shows the first frame, then the second, and
# after a polite stop the user's own picture again. With --fresh-profile
# the user never chose a picture: after the stop the screen shows what
# pcmanfm-qt showed before the start, its own default, and the profile
# names no file of ours.
#   lxqt_desktop_test.sh DAYARC X11_ROOT_TOOL COMPARE_ROOT [--fresh-profile]
set -u
. "$(dirname "$0")/common.sh"
. "$(dirname "$0")/desktop_session.sh"
dayarc=$1 compare=$3 fresh=${4:-}

require pcmanfm-qt openbox dbus-daemon gdbus xwd convert /usr/bin/python3
start_xvfb 1280x800x24
install_program "$dayarc"
make_session_home
export XDG_CURRENT_DESKTOP=LXQt QT_QPA_PLATFORM=xcb
start_session_bus
openbox >"$work/openbox.log" 2>&1 &
pids+=($!)
pcmanfm-qt --desktop --profile=lxqt >"$work/pcmanfm-qt.log" 2>&1 &
pids+=($!)
watch_desktop $! pcmanfm-qt
wait_for 30 eval 'gdbus call --session -d org.freedesktop.DBus -o /org/freedesktop/DBus -m org.freedesktop.DBus.NameHasOwner org.pcmanfm.PCManFM | grep -q true' ||
  fail "pcmanfm-qt is not on the bus: $(tail -5 "$work/pcmanfm-qt.log")"

crop=0,0,1280,800
if [ "$fresh" = --fresh-profile ]; then
  # The desktop's own default, as drawn before the start, is what must
  # come back; the screen is taken once it holds still.
  screen_settles() {
    xwd -root -silent >"$work/a.xwd" && sleep 1 && xwd -root -silent >"$work/b.xwd" && cmp -s "$work/a.xwd" "$work/b.xwd"
  }
  wait_for 30 screen_settles || fail "pcmanfm-qt's desktop does not settle"
  user_bmp="$work/default.bmp"
  convert xwd:"$work/b.xwd" -type truecolor BMP3:"$user_bmp" || fail "convert failed"
  profile="$XDG_CONFIG_HOME/pcmanfm-qt/lxqt/settings.conf"
  run_program_frames lxqt
  ! grep -q 'dayarc-' "$profile" 2>/dev/null || fail "the profile names a file of ours: $(grep dayarc- "$profile")"
  echo "PASS"
  exit 0
fi
make_user_picture 1280x800
show_user_picture pcmanfm-qt --profile=lxqt --set-wallpaper="$user_png" --wallpaper-mode=fit

run_program_frames lxqt

set_second_picture() { pcmanfm-qt --profile=lxqt --set-wallpaper="$second_png"; }
setting_names_second() { grep -qx "Wallpaper=$second_png" "$XDG_CONFIG_HOME/pcmanfm-qt/lxqt/settings.conf"; }
run_user_choice lxqt 1280x800 set_second_picture setting_names_second
echo "PASS"
