#!/bin/bash
# The theme following the sun on a real XFCE session (xfsettingsd under
# Xvfb): with Theme = sun, xfconf's /Net/ThemeName is the user's light theme
# at noon and its dark sibling at midnight, and an open GTK window (zenity)
# is light, then dark; a polite stop hands back the user's theme, also after
# a kill -9 and a restart; a theme the user picks while dayarc runs wins.
#   theme_xfce_test.sh DAYARC X11_ROOT_TOOL COMPARE_ROOT
set -u
. "$(dirname "$0")/common.sh"
. "$(dirname "$0")/desktop_session.sh"
. "$(dirname "$0")/theme_checks.sh"
dayarc=$1

require xfsettingsd xfconf-query zenity dbus-daemon xwd xwininfo convert
start_xvfb 1024x768x24
install_program "$dayarc"
make_session_home
export XDG_CURRENT_DESKTOP=XFCE
start_session_bus
xfconf-query -c xsettings -p /Net/ThemeName -n -t string -s Adwaita || fail "xfconf-query cannot set the theme"
xfsettingsd --no-daemon --replace >"$work/xfsettingsd.log" 2>&1 &
pids+=($!)
theme_now() { xfconf-query -c xsettings -p /Net/ThemeName; }
write_theme_config

# noon, then midnight (SIGUSR1), then the stop
start_theme_program 1718877600,43200
theme_is Adwaita || fail "not the user's light theme at noon: $(theme_now)"
open_gtk_window
window_is light || fail "the GTK window is not light at noon (brightness $brightness)"
kill -USR1 $pid
wait_for 20 theme_is Adwaita-dark || fail "not dark at midnight: $(theme_now); $(cat "$work/stdout")"
wait_for 20 window_is dark || fail "the GTK window is not dark at midnight (brightness $brightness)"
echo "the window: light at noon, dark at midnight ($brightness)"
stop_theme_program
theme_is Adwaita || fail "the user's theme is not back after the stop: $(theme_now)"
wait_for 20 window_is light || fail "the GTK window is not light again (brightness $brightness)"

# killed while dark: the next run's stop hands back the user's theme
start_theme_program 1718920800
wait_for 20 theme_is Adwaita-dark || fail "not dark at midnight: $(theme_now)"
kill -KILL $pid
wait $pid 2>/dev/null
theme_is Adwaita-dark || fail "the kill changed the theme: $(theme_now)"
start_theme_program 1718920800
stop_theme_program
theme_is Adwaita || fail "the user's theme is not back after a kill, a restart and a stop: $(theme_now)"

# the user's own pick while dayarc runs wins, and stays after the stop
start_theme_program 1718877600,43200
xfconf-query -c xsettings -p /Net/ThemeName -s Raleigh
kill -USR1 $pid
wait_for 20 grep -q "the theme was changed (to Raleigh); dayarc stops switching it" "$work/stderr" ||
  fail "dayarc did not say that it stops switching: $(cat "$work/stderr")"
sleep 1
theme_is Raleigh || fail "dayarc switched over the user's choice: $(theme_now)"
allowed_stderr='dayarc: the theme was changed \(to Raleigh\); dayarc stops switching it; start dayarc again to resume'
stop_theme_program
theme_is Raleigh || fail "the stop did not leave the user's choice: $(theme_now)"
echo "PASS"
