#!/bin/bash
# The theme following the sun on a real MATE (caja under openbox), Cinnamon
# (its whole session) or KDE Plasma (plasmashell under openbox) desktop,
# under Xvfb: with Theme = sun the desktop's own theme setting, read back
# with its own tool, is the user's light theme at noon and the dark one at
# midnight; a polite stop hands back the user's theme, also after a kill -9
# and a restart.
#   theme_settings_test.sh DAYARC X11_ROOT_TOOL COMPARE_ROOT mate|cinnamon|kde
set -u
. "$(dirname "$0")/common.sh"
. "$(dirname "$0")/desktop_session.sh"
. "$(dirname "$0")/theme_checks.sh"
dayarc=$1 desktop=$4

start_xvfb 1024x768x24
install_program "$dayarc"
case $desktop in
  mate)
    require caja openbox gsettings dbus-daemon
    make_session_home
    export XDG_CURRENT_DESKTOP=MATE
    start_session_bus
    gsettings list-keys org.mate.interface >/dev/null 2>&1 || require mate-desktop-schemas
    theme_now() { gsettings get org.mate.interface gtk-theme; }
    gsettings set org.mate.interface gtk-theme "'Adwaita'"
    light="'Adwaita'" dark="'Adwaita-dark'"
    openbox >"$work/openbox.log" 2>&1 &
    pids+=($!)
    caja -n --force-desktop >"$work/caja.log" 2>&1 &
    pids+=($!)
    wait_for 30 eval 'xwininfo -root -tree | grep -q "\"caja\""' || fail "no caja window: $(tail -5 "$work/caja.log")"
    ;;
  cinnamon)
    require cinnamon-session cinnamon gsettings dbus-daemon
    make_session_home
    export XDG_CURRENT_DESKTOP=X-Cinnamon XDG_SESSION_TYPE=x11
    start_system_bus
    start_session_bus
    gsettings set org.cinnamon.desktop.screensaver lock-enabled false 2>/dev/null
    gsettings set org.cinnamon.desktop.session idle-delay 0 2>/dev/null
    theme_now() { gsettings get org.cinnamon.desktop.interface gtk-theme; }
    gsettings set org.cinnamon.desktop.interface gtk-theme "'Adwaita'"
    light="'Adwaita'" dark="'Adwaita-dark'"
    setsid cinnamon-session --session cinnamon >"$work/session.log" 2>&1 &
    pids+=(-$! $!)
    wait_for 60 eval 'xwininfo -root -tree | grep -q -i "cinnamon"' || fail "no Cinnamon: $(tail -5 "$work/session.log")"
    ;;
  kde)
    require plasmashell openbox dbus-daemon gdbus kreadconfig5 plasma-apply-colorscheme
    make_session_home
    export KDE_FULL_SESSION=true KDE_SESSION_VERSION=5 XDG_CURRENT_DESKTOP=KDE QT_QPA_PLATFORM=xcb
    start_session_bus
    openbox >"$work/openbox.log" 2>&1 &
    pids+=($!)
    plasmashell --no-respawn >"$work/plasma.log" 2>&1 &
    pids+=($!)
    plasma_answers() {
      gdbus call --session --dest org.kde.plasmashell --object-path /PlasmaShell \
        --method org.kde.PlasmaShell.evaluateScript 'print(desktops().length)' >/dev/null 2>&1
    }
    wait_for 60 plasma_answers || fail "plasmashell did not answer: $(tail -5 "$work/plasma.log")"
    theme_now() { kreadconfig5 --file kdeglobals --group General --key ColorScheme; }
    # The user's own scheme, one that is neither of the Breeze pair.
    plasma-apply-colorscheme BreezeClassic >"$work/apply.log" 2>&1 || fail "plasma-apply-colorscheme: $(cat "$work/apply.log")"
    light=BreezeClassic dark=BreezeDark
    ;;
  *) fail "no such desktop: $desktop" ;;
esac
theme_is "$light" || fail "the user's theme is not set: $(theme_now)"
write_theme_config

start_theme_program 1718877600,43200
wait_for 20 theme_is "$light" || fail "not the user's light theme at noon: $(theme_now)"
[ -e "$XDG_STATE_HOME/dayarc/previous-theme" ] || fail "the user's theme is not kept"
kill -USR1 $pid
wait_for 20 theme_is "$dark" || fail "not dark at midnight: $(theme_now); $(cat "$work/stderr")"
echo "light at noon, dark at midnight: $(theme_now)"
allowed_stderr='dayarc: .*'
stop_theme_program
theme_is "$light" || fail "the user's theme is not back after the stop: $(theme_now)"

start_theme_program 1718920800
wait_for 20 theme_is "$dark" || fail "not dark at midnight: $(theme_now)"
kill -KILL $pid
wait $pid 2>/dev/null
theme_is "$dark" || fail "the kill changed the theme: $(theme_now)"
start_theme_program 1718920800
stop_theme_program
theme_is "$light" || fail "the user's theme is not back after a kill, a restart and a stop: $(theme_now)"
# The wallpaper's own messages are the desktop tests' business; nothing may
# be said about the theme.
! grep -i "theme" "$work/stderr" || fail "stderr: $(cat "$work/stderr")"
echo "PASS"
