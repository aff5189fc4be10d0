# Shared by the theme's end-to-end scripts: the Config.ini that asks for the
# sun's theme, the run of the program, and an open GTK window's brightness.
# Sourced after common.sh, never run. The desktop's script defines
# theme_now, which prints the desktop's own theme setting.

# Zurich, a frame a minute (frames are asked for with SIGUSR1).
write_theme_config() {
  printf 'Latitude = 47.37N\nLongitude = 8.54E\nUpdateDelay = 1\nTheme = sun\n' >"${1:-$work/bin/Config.ini}"
}

theme_is() { [ "$(theme_now)" = "$1" ]; }

# Starts the program with DAYARC_FRAME_TIME=$1 and waits for its first frame;
# sets pid.
start_theme_program() {
  rm -f "$work/temp/Wallpaper.bmp"
  (cd "$work" && exec env TMPDIR="$work/temp" TZ=Europe/Zurich DAYARC_FRAME_TIME="$1" "$program" \
    >"$work/stdout" 2>"$work/stderr") &
  pid=$!
  pids+=($pid)
  wait_for 30 test -s "$work/temp/Wallpaper.bmp" || fail "no frame; stderr: $(cat "$work/stderr")"
  grep -q "^Theme: sun" "$work/stdout" || fail "the report does not name the theme: $(cat "$work/stdout")"
}

# A polite stop: status 0, nothing kept in the state folder, and nothing on
# stderr but the lines $allowed_stderr matches.
stop_theme_program() {
  kill -TERM $pid
  wait $pid
  local status=$?
  [ $status = 0 ] || fail "exit status $status after SIGTERM; stderr: $(cat "$work/stderr")"
  [ ! -e "$XDG_STATE_HOME/dayarc/previous-theme" ] || fail "the theme is still kept after the stop"
  [ -z "$(grep -v -x -E "${allowed_stderr:-}" "$work/stderr")" ] || fail "stderr: $(cat "$work/stderr")"
}

# zenity's information window, left open for the rest of the test.
open_gtk_window() {
  zenity --info --title=dayarc-theme-check --text="Light or dark?" >"$work/zenity.log" 2>&1 &
  pids+=($!)
  wait_for 30 eval 'xwininfo -name dayarc-theme-check >/dev/null 2>&1' || fail "no zenity window: $(cat "$work/zenity.log")"
  sleep 1
}

# Whether the image $2 (cropped to $3, WxH+X+Y, when given) is as bright as
# a light theme's window (mean above 0.6) or as dark as a dark one's
# (below 0.4), for $1 light or dark; the mean is left in $brightness.
image_is() {
  brightness=$(convert "$2" ${3:+-crop "$3"} -colorspace Gray -format '%[fx:mean]' info:) || return 1
  [ -z "${DAYARC_E2E_KEEP:-}" ] || convert "$2" ${3:+-crop "$3"} "$DAYARC_E2E_KEEP/window-$1.png"
  case $1 in
    light) awk -v b="$brightness" 'BEGIN { exit !(b > 0.6) }' ;;
    dark) awk -v b="$brightness" 'BEGIN { exit !(b < 0.4) }' ;;
  esac
}

# The same for zenity's window on the X screen.
window_is() {
  local geometry x y w h
  geometry=$(xwininfo -name dayarc-theme-check) || return 1
  x=$(awk '/Absolute upper-left X/ { print $4 }' <<<"$geometry")
  y=$(awk '/Absolute upper-left Y/ { print $4 }' <<<"$geometry")
  w=$(awk '/Width:/ { print $2 }' <<<"$geometry")
  h=$(awk '/Height:/ { print $2 }' <<<"$geometry")
  xwd -root -silent >"$work/window.xwd" || return 1
  image_is "$1" "xwd:$work/window.xwd" "${w}x${h}+${x}+${y}"
}
