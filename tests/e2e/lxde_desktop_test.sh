#!/bin/bash
# The real program on a real LXDE desktop (pcmanfm drawing it, under openbox
# and Xvfb): the screen shows the first frame, then the second, and after a
# polite stop the user's own picture again.
#   lxde_desktop_test.sh DAYARC X11_ROOT_TOOL COMPARE_ROOT
set -u
. "$(dirname "$0")/common.sh"
. "$(dirname "$0")/desktop_session.sh"
dayarc=$1 compare=$3

require pcmanfm openbox dbus-daemon xwd convert /usr/bin/python3
start_xvfb 1280x800x24
install_program "$dayarc"
make_session_home
export XDG_CURRENT_DESKTOP=LXDE
start_session_bus
openbox >"$work/openbox.log" 2>&1 &
pids+=($!)
pcmanfm --desktop --profile LXDE >"$work/pcmanfm.log" 2>&1 &
pids+=($!)
# Before its socket is there, a second pcmanfm would become the desktop.
wait_for 30 eval 'test -S "$XDG_RUNTIME_DIR/pcmanfm-socket--${DISPLAY#:}"' ||
  fail "pcmanfm has no socket: $(ls "$XDG_RUNTIME_DIR"; tail -5 "$work/pcmanfm.log")"

make_user_picture 1280x800
# The trash stands in the top left corner.
crop=160,0,1120,800
show_user_picture pcmanfm --profile LXDE --set-wallpaper="$user_png" --wallpaper-mode=fit

run_program_frames lxde
grep -qx "wallpaper_mode=fit" "$XDG_CONFIG_HOME/pcmanfm/LXDE/desktop-items-0.conf" || fail "the mode is not the user's again"
echo "PASS"
