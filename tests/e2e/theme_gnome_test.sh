#!/bin/bash
# The theme following the sun on a real GNOME Shell, headless: with
# Theme = sun, org.gnome.desktop.interface holds the user's light theme at
# noon and prefer-dark with Adwaita-dark at midnight, and an open GTK window
# (zenity) is light, then dark; a polite stop hands back the user's theme,
# also after a kill -9 and a restart.
#   theme_gnome_test.sh DAYARC X11_ROOT_TOOL COMPARE_ROOT
set -u
. "$(dirname "$0")/common.sh"
. "$(dirname "$0")/wayland_session.sh"
. "$(dirname "$0")/theme_checks.sh"
dayarc=$1

require gnome-shell gnome-screenshot dbus-daemon gdbus gsettings zenity convert
make_user_folders
install_user_program "$dayarc"
start_gnome_buses Europe/Zurich
interface=org.gnome.desktop.interface
theme_now() { echo "$(in_session gsettings get $interface color-scheme) $(in_session gsettings get $interface gtk-theme)"; }

in_session gsettings set $interface color-scheme "'default'"
in_session gsettings set $interface gtk-theme "'Adwaita'"
in_session gsettings set org.gnome.desktop.notifications show-banners false
start_gnome_shell --virtual-monitor 1280x800
wait_for_gnome_shell

write_theme_config "$user_dir/bin/Config.ini.new"
[ "$(id -u)" = 0 ] && chown 65534:65534 "$user_dir/bin/Config.ini.new"
mv "$user_dir/bin/Config.ini.new" "$user_dir/bin/Config.ini"
kept="$user_dir/state/dayarc/previous-theme"
start() {
  # Emptied first: the killed run's report must not pass for this one's,
  # or the stop reaches the program before it has its handlers.
  : >"$work/stdout"
  : >"$work/stderr"
  as_user "${session[@]}" DAYARC_FRAME_TIME="$1" "$program" >"$work/stdout" 2>"$work/stderr" &
  pid=$!
  pids+=($pid)
  wait_for 30 eval 'grep -q "^Theme: sun" "$work/stdout"' || fail "no theme in the report: $(cat "$work/stdout" "$work/stderr")"
}
stop() {
  kill -TERM "$pid"
  wait "$pid"
  local status=$?
  [ $status = 0 ] || fail "exit status $status after SIGTERM; stderr: $(cat "$work/stderr")"
  [ ! -e "$kept" ] || fail "the theme is still kept after the stop"
}
# zenity's window, focused, as GNOME Shell draws it.
open_window() {
  in_session zenity --info --title=dayarc-theme-check --text="Light or dark?" >"$work/zenity.log" 2>&1 &
  pids+=($!)
  sleep 2
}
shown_window_is() {
  rm -f "$user_dir/temp/window.png"
  in_session gnome-screenshot --window -f "$user_dir/temp/window.png" 2>>"$work/screenshot.log" || return 1
  # The middle of it: the window's shadow around it is see-through.
  convert "$user_dir/temp/window.png" -gravity center -crop 70%x60%+0+0 +repage "$work/window.png" &&
    image_is "$1" "$work/window.png"
}

light="'default' 'Adwaita'" dark="'prefer-dark' 'Adwaita-dark'"
start 1718877600,43200
wait_for 20 theme_is "$light" || fail "not the user's light theme at noon: $(theme_now)"
open_window
wait_for 20 shown_window_is light || fail "the GTK window is not light at noon (brightness $brightness)"
kill -USR1 "$pid"
wait_for 20 theme_is "$dark" || fail "not dark at midnight: $(theme_now)"
wait_for 20 shown_window_is dark || fail "the GTK window is not dark at midnight (brightness $brightness)"
echo "the window: light at noon, dark at midnight"
stop
theme_is "$light" || fail "the user's theme is not back after the stop: $(theme_now)"

start 1718920800
wait_for 20 theme_is "$dark" || fail "not dark at midnight: $(theme_now)"
kill -KILL "$pid"
wait "$pid" 2>/dev/null
theme_is "$dark" || fail "the kill changed the theme: $(theme_now)"
start 1718920800
stop
theme_is "$light" || fail "the user's theme is not back after a kill, a restart and a stop: $(theme_now)"
[ -z "$(grep -v -E 'Cannot read GNOME' "$work/stderr")" ] || fail "stderr: $(cat "$work/stderr")"
echo "PASS"
