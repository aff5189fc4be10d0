#!/bin/bash
# The real program on a real MATE desktop (caja drawing it, under openbox
# and Xvfb): the screen shows the first frame, then the second, and after a
# polite stop the user's own picture again.
#   mate_desktop_test.sh DAYARC X11_ROOT_TOOL COMPARE_ROOT
set -u
. "$(dirname "$0")/common.sh"
. "$(dirname "$0")/desktop_session.sh"
dayarc=$1 compare=$3

require caja openbox gsettings dbus-daemon xwd convert /usr/bin/python3
start_xvfb 1280x800x24
install_program "$dayarc"
make_session_home
export XDG_CURRENT_DESKTOP=MATE
start_session_bus
gsettings list-keys org.mate.background >/dev/null 2>&1 || require mate-desktop-schemas
openbox >"$work/openbox.log" 2>&1 &
pids+=($!)
caja -n --force-desktop >"$work/caja.log" 2>&1 &
pids+=($!)

make_user_picture 1280x800
# The desktop icons stand in the left column.
crop=160,0,1120,800
set_user_picture() {
  gsettings set org.mate.background picture-options scaled &&
    gsettings set org.mate.background picture-filename "$user_png"
}
show_user_picture set_user_picture

run_program_frames mate
[ "$(gsettings get org.mate.background picture-options)" = "'scaled'" ] || fail "picture-options is not the user's again"
echo "PASS"
