#!/bin/bash
# The real program on a real XFCE desktop (xfwm4 and xfdesktop under Xvfb):
# the screen shows the first frame, then the second, and after a polite stop
# the user's own picture again, on every workspace's backdrop; then a
# picture the user sets while it runs wins over its frames until a second
# start.
#   xfce_desktop_test.sh DAYARC X11_ROOT_TOOL COMPARE_ROOT
set -u
. "$(dirname "$0")/common.sh"
. "$(dirname "$0")/desktop_session.sh"
dayarc=$1 compare=$3

require xfdesktop xfwm4 xfconf-query dbus-daemon xwd convert /usr/bin/python3
start_xvfb 1280x800x24
install_program "$dayarc"
make_session_home
export XDG_CURRENT_DESKTOP=XFCE
start_session_bus
xfwm4 >"$work/xfwm4.log" 2>&1 &
pids+=($!)
watch_desktop $! xfwm4
xfdesktop -D >"$work/xfdesktop.log" 2>&1 &
pids+=($!)
watch_desktop $! xfdesktop
wait_for 30 eval 'xwininfo -root -tree | grep -q "(\"xfdesktop\" \"Xfdesktop\")  1280x800"' ||
  fail "no xfdesktop window: $(tail -5 "$work/xfdesktop.log")"

make_user_picture 1280x800
# The desktop icons stand in the left column.
crop=160,0,1120,800
backdrop=/backdrop/screen0/monitorscreen
set_user_picture() {
  local workspace
  for workspace in 0 1 2 3; do
    xfconf-query -c xfce4-desktop -p $backdrop/workspace$workspace/last-image -n -t string -s "$user_png" &&
      xfconf-query -c xfce4-desktop -p $backdrop/workspace$workspace/image-style -n -t int -s 3 || return 1
  done
}
show_user_picture set_user_picture

run_program_frames xfce
for workspace in 0 1 2 3; do
  [ "$(xfconf-query -c xfce4-desktop -p $backdrop/workspace$workspace/last-image)" = "$user_png" ] ||
    fail "workspace $workspace's backdrop is not the user's again"
  [ "$(xfconf-query -c xfce4-desktop -p $backdrop/workspace$workspace/image-style)" = 3 ] ||
    fail "workspace $workspace's image style is not the user's again"
done

# xfdesktop's settings set the backdrop of the workspace shown.
set_second_picture() { xfconf-query -c xfce4-desktop -p $backdrop/workspace0/last-image -s "$second_png"; }
setting_names_second() {
  [ "$(xfconf-query -c xfce4-desktop -p $backdrop/workspace0/last-image)" = "$second_png" ]
}
run_user_choice xfce 1280x800 set_second_picture setting_names_second
echo "PASS"
