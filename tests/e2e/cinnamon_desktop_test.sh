#!/bin/bash
# The real program in a real Cinnamon session (cinnamon-session, which starts
# Cinnamon and csd-background, under Xvfb): the screen shows the first frame,
# then the second, and after a polite stop the user's own picture again.
#   cinnamon_desktop_test.sh DAYARC X11_ROOT_TOOL COMPARE_ROOT [--at-log-in]
# With --at-log-in the program starts first and the session after it, as
# from an autostart entry.
#
# Cinnamon shows the root window's background, which csd-background draws
# from org.cinnamon.desktop.background once cinnamon-session says that the
# session runs: "cinnamon --replace" alone shows black whatever is set, and
# a root pixmap set before csd-background starts is painted over (with
# Debian's default picture-uri, a file no package installs: black).
# One monitor only: Cinnamon's window manager takes its monitors from the
# outputs, so the monitors that xrandr --setmonitor makes on one Xvfb output
# are one wide monitor to it (the panel spans both).
set -u
. "$(dirname "$0")/common.sh"
. "$(dirname "$0")/desktop_session.sh"
dayarc=$1 compare=$3 at_log_in=${4:-}

require cinnamon-session cinnamon gsettings dbus-daemon xwd convert /usr/bin/python3
start_xvfb 1280x800x24
install_program "$dayarc"
make_session_home
export XDG_CURRENT_DESKTOP=X-Cinnamon XDG_SESSION_TYPE=x11
start_system_bus
start_session_bus
gsettings list-keys org.cinnamon.desktop.background >/dev/null 2>&1 || require cinnamon-desktop-data
# No screen saver to lock the screen in the middle.
gsettings set org.cinnamon.desktop.screensaver lock-enabled false 2>/dev/null
gsettings set org.cinnamon.desktop.session idle-delay 0 2>/dev/null
start_session() {
  setsid cinnamon-session --session cinnamon >"$work/session.log" 2>&1 &
  pids+=(-$! $!)
  watch_desktop $! cinnamon-session
}

make_user_picture 1280x800
# The panel runs along the bottom edge.
crop=0,0,1280,750
set_user_picture() {
  gsettings set org.cinnamon.desktop.background picture-options scaled &&
    gsettings set org.cinnamon.desktop.background picture-uri "file://${user_png// /%20}"
}
if [ -n "$at_log_in" ]; then
  # The user's picture is in the settings before anything draws it.
  set_user_picture || fail "cannot set the user's picture"
  run_program_frames cinnamon "" start_session
else
  start_session
  started=$SECONDS
  show_user_picture set_user_picture
  echo "the session showed the user's picture after $((SECONDS - started)) s"
  run_program_frames cinnamon
fi
[ "$(gsettings get org.cinnamon.desktop.background picture-options)" = "'scaled'" ] ||
  fail "picture-options is not the user's again"

if [ -z "$at_log_in" ]; then
  set_second_picture() { gsettings set org.cinnamon.desktop.background picture-uri "file://${second_png// /%20}"; }
  setting_names_second() {
    [ "$(gsettings get org.cinnamon.desktop.background picture-uri)" = "'file://${second_png// /%20}'" ]
  }
  run_user_choice cinnamon 1280x800 set_second_picture setting_names_second
fi
echo "PASS"
