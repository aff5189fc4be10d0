#!/bin/bash
# The real program on a real LXQt desktop (pcmanfm-qt drawing it, under
# openbox and Xvfb): the screen shows the first frame, then the second, and
# after a polite stop the user's own picture again.
#   lxqt_desktop_test.sh DAYARC X11_ROOT_TOOL COMPARE_ROOT
set -u
. "$(dirname "$0")/common.sh"
. "$(dirname "$0")/desktop_session.sh"
dayarc=$1 compare=$3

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

make_user_picture 1280x800
crop=0,0,1280,800
show_user_picture pcmanfm-qt --profile=lxqt --set-wallpaper="$user_png" --wallpaper-mode=fit

run_program_frames lxqt

set_second_picture() { pcmanfm-qt --profile=lxqt --set-wallpaper="$second_png"; }
setting_names_second() { grep -qx "Wallpaper=$second_png" "$XDG_CONFIG_HOME/pcmanfm-qt/lxqt/settings.conf"; }
run_user_choice lxqt 1280x800 set_second_picture setting_names_second
echo "PASS"
