# Shared by the scripts that prove a binding on a real desktop: the user's
# folders, the session bus, and the run of the program that must show its
# first frame, then its second, then give the user's picture back. Sourced
# after common.sh, never run.

# A home of the test's own, made before the bus starts: a settings daemon
# started on the bus writes where these point, so settings reach it only
# when they are in place first.
make_session_home() {
  export HOME="$work/home"
  export XDG_CONFIG_HOME="$HOME/.config" XDG_DATA_HOME="$HOME/.local/share" XDG_CACHE_HOME="$HOME/.cache"
  export XDG_STATE_HOME="$HOME/.local/state" XDG_RUNTIME_DIR="$work/runtime"
  mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$XDG_STATE_HOME" "$work/temp"
  mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
  unset XDG_SESSION_DESKTOP DESKTOP_SESSION DAYARC_DESKTOP SESSION_MANAGER
}

# The session bus in a process group of its own, so that the services it
# starts end with it.
start_session_bus() {
  setsid dbus-daemon --session --nofork --address="unix:path=$XDG_RUNTIME_DIR/bus" >"$work/dbus.log" 2>&1 &
  pids+=(-$! $!)
  export DBUS_SESSION_BUS_ADDRESS="unix:path=$XDG_RUNTIME_DIR/bus"
  wait_for 20 test -S "$XDG_RUNTIME_DIR/bus" || fail "no session bus: $(cat "$work/dbus.log")"
}

# A system bus of our own that lets everyone own and call everything, for
# desktops that look for logind, UPower and the like there.
start_system_bus() {
  cat >"$work/system-bus.conf" <<EOC
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>system</type>
  <listen>unix:path=$XDG_RUNTIME_DIR/system_bus</listen>
  <auth>EXTERNAL</auth>
  <policy context="default"><allow user="*"/><allow own="*"/><allow send_destination="*"/><allow receive_sender="*"/></policy>
</busconfig>
EOC
  setsid dbus-daemon --config-file="$work/system-bus.conf" --nofork >"$work/system-bus.log" 2>&1 &
  pids+=(-$! $!)
  export DBUS_SYSTEM_BUS_ADDRESS="unix:path=$XDG_RUNTIME_DIR/system_bus"
  wait_for 20 test -S "$XDG_RUNTIME_DIR/system_bus" || fail "no system bus: $(cat "$work/system-bus.log")"
}

# A plain colour as the user's picture: $1 the BMP that the screen is
# compared with, $2 the same as PNG for the desktop to load.
make_user_picture() {
  local geometry=$1
  user_bmp="$work/user.bmp" user_png="$HOME/user picture.png"
  convert -size "$geometry" xc:'#ff8800' -type truecolor BMP3:"$user_bmp" || fail "convert failed"
  convert -size "$geometry" xc:'#ff8800' "$user_png" || fail "convert failed"
}

# Whether the screen shows the file $1 in the rectangle $crop (X,Y,W,H) of
# it; the comparison's text is left in $work/compare.txt.
shows() {
  xwd -root -silent >"$work/screen.xwd" &&
    /usr/bin/python3 "$compare" "$work/screen.xwd" "$1" --crop "$crop" >"$work/compare.txt" 2>&1
}

# Sets the user's picture with $@ (the desktop's own tool) until the screen
# shows it: the desktop is ready when its picture reaches the screen.
show_user_picture() {
  local deadline=$((SECONDS + 90))
  until "$@" >/dev/null 2>&1 && wait_for 3 shows "$user_bmp"; do
    [ $SECONDS -lt $deadline ] || fail "the user's picture does not show: $(cat "$work/compare.txt")"
  done
}

# The program from its start to its polite stop, with the binding named $1:
# noon, then midnight twelve hours later (frames that surely differ), each
# compared with the screen in $crop; then the user's picture again.
# $2, when given, is called after each frame with the frame's file; $3,
# when given, right after the program started (the desktop starting after
# it, as at log-in).
run_program_frames() {
  local binding=$1 each_frame=${2:-} after_start=${3:-} status
  file="$work/temp/Wallpaper.bmp"
  local started=$SECONDS
  (cd "$work" && exec env TMPDIR="$work/temp" DAYARC_FRAME_TIME=1718877600,43200 "$program" >"$work/stdout" 2>"$work/stderr") &
  pid=$!
  pids+=($pid)
  [ -z "$after_start" ] || "$after_start"
  wait_for 30 test -s "$file" || fail "no file; stderr: $(cat "$work/stderr")"
  grep -q "^Desktop: $binding" "$work/stdout" || fail "not the $binding binding: $(cat "$work/stdout")"
  wait_for 90 shows "$file" || fail "the first frame does not show: $(cat "$work/compare.txt")"
  echo "first frame on the screen after $((SECONDS - started)) s"
  [ -z "$each_frame" ] || "$each_frame" "$file"
  cp "$file" "$work/first.bmp"

  kill -USR1 $pid
  wait_for 30 eval '! cmp -s "$file" "$work/first.bmp"' || fail "no second frame"
  wait_for 30 shows "$file" || fail "the second frame does not show: $(cat "$work/compare.txt")"
  ! shows "$work/first.bmp" || fail "the screen still shows the first frame"
  [ -z "$each_frame" ] || "$each_frame" "$file"

  kill -TERM $pid
  wait $pid
  status=$?
  [ $status = 0 ] || fail "exit status $status after SIGTERM; stderr: $(cat "$work/stderr")"
  [ "$(entries "$work/temp")" = "" ] || fail "left in the temporary folder: $(entries "$work/temp")"
  wait_for 30 shows "$user_bmp" || fail "the user's picture did not come back: $(cat "$work/compare.txt")"
  # Nothing on stderr but the lines $allowed_stderr (an extended regular
  # expression) matches whole.
  [ -z "$(grep -v -x -E "${allowed_stderr:-}" "$work/stderr")" ] || fail "stderr: $(cat "$work/stderr")"
}

# Two monitors on one Xvfb screen of 3200x1080: the primary 1920x1080 at
# the left (on the screen's own output) and 1280x1024 beside it.
start_two_monitor_xvfb() {
  start_xvfb 3200x1080x24
  xrandr --setmonitor left 1920/508x1080/286+0+0 screen >/dev/null &&
    xrandr --setmonitor right 1280/339x1024/271+1920+0 none >/dev/null || fail "xrandr --setmonitor failed"
}

# After frame $frame_number (1, 2) each monitor shows its own frame of that
# moment, as dayarc-render ($render) paints it for the monitor's size: the
# left one in the rectangle $left_crop of it, the right one whole.
frame_number=0
each_monitor_shows_its_frame() {
  frame_number=$((frame_number + 1))
  local at="2024-06-20 10:00" size x crop monitor
  [ $frame_number = 1 ] || at="2024-06-20 22:00"
  for size in 1920x1080 1280x1024; do
    TZ=UTC "$render" --config "$(config_of)" --size $size --at "$at" -o "$work/render-$size.bmp" ||
      fail "dayarc-render failed"
  done
  xwd -root -silent >"$work/screen.xwd" || fail "xwd failed"
  for monitor in "1920x1080 0 $left_crop" "1280x1024 1920 0,0,1280,1024"; do
    read -r size x crop <<<"$monitor"
    /usr/bin/python3 "$compare" "$work/screen.xwd" "$work/render-$size.bmp" --at "$x,0" --crop "$crop" ||
      fail "the $size monitor does not show its own frame of $at"
  done
  echo "frame $frame_number: each monitor shows its own frame"
}

# The user's own choice while the program runs, with the binding named $1
# on a screen of $2 ("WxH"): the program shows its frame; $3 (the desktop's
# own tool) sets a second picture, blue, from $second_png; the program says
# once that it pauses (at once where the desktop announces the change, at
# the next frame where it does not), and after the next frame's time the
# screen and $4 (which reads the desktop's setting back and succeeds when
# it names $second_png) still show it; a second start resumes painting;
# the polite stop then leaves the second picture.
run_user_choice() {
  local binding=$1 geometry=$2 set_second=$3 setting_names_second=$4 status
  file="$work/temp/Wallpaper.bmp"
  second_bmp="$work/second.bmp" second_png="$HOME/second picture.png"
  convert -size "$geometry" xc:'#2288ff' -type truecolor BMP3:"$second_bmp" || fail "convert failed"
  convert -size "$geometry" xc:'#2288ff' "$second_png" || fail "convert failed"
  # A frame a minute, the shortest pace, always the same moment.
  printf 'Latitude = 47.37N\r\nLongitude = 8.55E\r\nUpdateDelay = 1\r\n' >"$work/bin/Config.ini"
  (cd "$work" && exec env TMPDIR="$work/temp" DAYARC_FRAME_TIME=1718877600,0 "$program" >"$work/stdout" 2>"$work/stderr") &
  pid=$!
  pids+=($pid)
  wait_for 30 test -s "$file" || fail "no file; stderr: $(cat "$work/stderr")"
  grep -q "^Desktop: $binding" "$work/stdout" || fail "not the $binding binding: $(cat "$work/stdout")"
  wait_for 90 shows "$file" || fail "the frame does not show: $(cat "$work/compare.txt")"
  local shown_at=$SECONDS
  cp "$file" "$work/frame.bmp"

  "$set_second" || fail "the desktop's tool could not set the second picture"
  said_pause() { grep -q "the wallpaper was changed (to .*); dayarc pauses; start dayarc again to resume" "$work/stderr"; }
  wait_for 75 said_pause || fail "dayarc did not say it pauses; stderr: $(cat "$work/stderr")"
  echo "dayarc said it pauses $((SECONDS - shown_at)) s after its frame showed"
  # Past the next frame's time.
  while [ $SECONDS -lt $((shown_at + 65)) ]; do sleep 1; done
  wait_for 10 shows "$second_bmp" || fail "a frame covered the user's picture: $(cat "$work/compare.txt")"
  "$setting_names_second" || fail "the desktop's setting does not name the user's picture"
  [ "$(grep -c "the wallpaper was changed" "$work/stderr")" = 1 ] || fail "not said once: $(cat "$work/stderr")"
  echo "the user's picture stays after the next frame's time"

  (cd "$work" && exec env TMPDIR="$work/temp" "$program") >"$work/second.out" 2>&1
  status=$?
  [ $status = 3 ] || fail "the second start ended with $status: $(cat "$work/second.out")"
  wait_for 30 shows "$work/frame.bmp" || fail "the second start did not resume painting: $(cat "$work/compare.txt")"
  echo "a second start resumed painting"

  kill -TERM $pid
  wait $pid
  status=$?
  [ $status = 0 ] || fail "exit status $status after SIGTERM; stderr: $(cat "$work/stderr")"
  wait_for 30 shows "$second_bmp" || fail "the stop did not leave the user's picture: $(cat "$work/compare.txt")"
  "$setting_names_second" || fail "after the stop the desktop's setting does not name the user's picture"
  echo "the stop left the user's picture"
}
