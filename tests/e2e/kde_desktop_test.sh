#!/bin/bash
# The real program on a real KDE Plasma desktop (plasmashell under Xvfb):
# the screen shows the first frame, then the second, and after a polite stop
# the user's own picture again. With --hung, Plasma stops answering (it is
# stopped with SIGSTOP) before the polite stop: the program still ends
# within 5 s and keeps the user's picture, which the next run hands back.
# Without it, then, a picture the user sets while dayarc runs wins over the
# frames until a second start, and the stop leaves it; and when plasmashell
# is killed under a running copy, the copy ends within 5 s and the next
# session's copy starts and shows its frame.
#   kde_desktop_test.sh DAYARC X11_ROOT_TOOL COMPARE_ROOT [--hung]
set -u
. "$(dirname "$0")/common.sh"
dayarc=$1 compare=$3 hung=${4:-}

require plasmashell openbox dbus-daemon gdbus xwd convert /usr/bin/python3
kactivitymanagerd=/usr/lib/x86_64-linux-gnu/libexec/kactivitymanagerd
[ -x "$kactivitymanagerd" ] || require kactivitymanagerd

start_xvfb 1280x800x24
install_program "$dayarc"
mkdir -p "$work/temp" "$work/home/.config"
export XDG_CONFIG_HOME="$work/home/.config" XDG_DATA_HOME="$work/home/.local/share" XDG_CACHE_HOME="$work/home/.cache"
export KDE_FULL_SESSION=true KDE_SESSION_VERSION=5 XDG_CURRENT_DESKTOP=KDE QT_QPA_PLATFORM=xcb
unset XDG_SESSION_DESKTOP DESKTOP_SESSION

# The bus in a process group of its own, so that the services it starts
# (kded5, kglobalaccel, KScreen) end with it and hold no output of ours.
setsid dbus-daemon --session --nofork --address="unix:path=$work/bus" >"$work/dbus.log" 2>&1 &
pids+=(-$! $!)
export DBUS_SESSION_BUS_ADDRESS="unix:path=$work/bus"
wait_for 20 test -S "$work/bus" || fail "no session bus: $(cat "$work/dbus.log")"

openbox >"$work/openbox.log" 2>&1 &
pids+=($!)
"$kactivitymanagerd" >"$work/kam.log" 2>&1 &
pids+=($!)
start_plasma() {
  plasmashell --no-respawn >>"$work/plasma.log" 2>&1 &
  plasma_pid=$!
  pids+=($plasma_pid)
}
start_plasma

plasma() {
  gdbus call --session --dest org.kde.plasmashell --object-path /PlasmaShell \
    --method org.kde.PlasmaShell.evaluateScript "$1"
}
started=$SECONDS
wait_for 60 plasma 'print(desktops().length)' >/dev/null 2>&1 || fail "plasmashell did not answer: $(tail -5 "$work/plasma.log")"
echo "plasmashell answered after $((SECONDS - started)) s"

# The user's picture: plain orange, full screen.
convert -size 1280x800 xc:'#ff8800' "$work/home/orange.png" || fail "convert failed"
convert -size 1280x800 xc:'#ff8800' -type truecolor BMP3:"$work/orange.bmp" || fail "convert failed"
plasma "var ds = desktops(); for (var i = 0; i < ds.length; i++) { var d = ds[i];
  d.wallpaperPlugin = 'org.kde.image'; d.currentConfigGroup = ['Wallpaper', 'org.kde.image', 'General'];
  d.writeConfig('Image', 'file://$work/home/orange.png'); }" >/dev/null || fail "cannot set the user's picture"

# The panel along the bottom edge is Plasma's own; the rest is the wallpaper.
crop=0,0,1280,740
shows() {
  xwd -root -silent >"$work/screen.xwd" && /usr/bin/python3 "$compare" "$work/screen.xwd" "$1" --crop $crop >/dev/null
}
wait_for 30 shows "$work/orange.bmp" || fail "the user's picture does not show: $(/usr/bin/python3 "$compare" "$work/screen.xwd" "$work/orange.bmp" --crop $crop)"

# Noon, then midnight: two frames that surely differ.
file="$work/temp/Wallpaper.bmp"
(cd "$work" && exec env TMPDIR="$work/temp" DAYARC_FRAME_TIME=1718877600,43200 "$program" >"$work/stdout" 2>"$work/stderr") &
pid=$!
pids+=($pid)
wait_for 30 test -s "$file" || fail "no file; stderr: $(cat "$work/stderr")"
grep -q '^Desktop: kde' "$work/stdout" || fail "not the KDE binding: $(cat "$work/stdout")"
wait_for 30 shows "$file" || fail "the first frame does not show: $(/usr/bin/python3 "$compare" "$work/screen.xwd" "$file" --crop $crop)"
cp "$file" "$work/first.bmp"

kill -USR1 $pid
wait_for 30 eval '! cmp -s "$file" "$work/first.bmp"' || fail "no second frame"
wait_for 30 shows "$file" || fail "the second frame does not show: $(/usr/bin/python3 "$compare" "$work/screen.xwd" "$file" --crop $crop)"
! shows "$work/first.bmp" || fail "the screen still shows the first frame"

if [ "$hung" = --hung ]; then
  saved="$XDG_STATE_HOME/dayarc/previous-wallpaper"
  ended() {
    own_child $pid && [ "$(ps -o stat= -p $pid | cut -c1)" != Z ] && return 1
    wait $pid
    status=$?
  }
  kill -STOP $plasma_pid
  stopped_at=$(date +%s%N)
  kill -TERM $pid
  wait_for 5 ended || { kill -CONT $plasma_pid; fail "still running 5 s after SIGTERM with Plasma hung; stderr: $(cat "$work/stderr")"; }
  echo "ended $((($(date +%s%N) - stopped_at) / 1000000)) ms after SIGTERM with Plasma hung"
  kill -CONT $plasma_pid
  [ "$status" = 0 ] || fail "exit status $status with Plasma hung; stderr: $(cat "$work/stderr")"
  grep -q "could not be handed back; it is kept in $saved for the next start" "$work/stderr" ||
    fail "the failed hand-back was not said: $(cat "$work/stderr")"
  [ -s "$saved" ] || fail "the wallpaper of before was not kept"
  # Plasma answers again; the next run hands the user's picture back.
  (cd "$work" && exec env TMPDIR="$work/temp" "$program" >"$work/stdout" 2>"$work/stderr") &
  pid=$!
  pids+=($pid)
  wait_for 30 test -s "$file" || fail "no file in the second run; stderr: $(cat "$work/stderr")"
  wait_for 30 shows "$file" || fail "the second run's frame does not show"
fi

kill -TERM $pid
wait $pid
status=$?
[ $status = 0 ] || fail "exit status $status after SIGTERM; stderr: $(cat "$work/stderr")"
[ "$(entries "$work/temp")" = "" ] || fail "left in the temporary folder: $(entries "$work/temp")"
wait_for 30 shows "$work/orange.bmp" || fail "the user's picture did not come back: $(/usr/bin/python3 "$compare" "$work/screen.xwd" "$work/orange.bmp" --crop $crop)"
[ ! -s "$work/stderr" ] || fail "stderr: $(cat "$work/stderr")"

if [ "$hung" = --hung ]; then
  echo "PASS"
  exit 0
fi

# The user's own choice: Plasma announces nothing, so dayarc sees it before
# its next frame (a minute, the shortest pace).
printf 'Latitude = 47.37N\r\nLongitude = 8.55E\r\nUpdateDelay = 1\r\n' >"$work/bin/Config.ini"
convert -size 1280x800 xc:'#2288ff' "$work/home/blue.png" || fail "convert failed"
convert -size 1280x800 xc:'#2288ff' -type truecolor BMP3:"$work/blue.bmp" || fail "convert failed"
start_dayarc() {
  : >"$work/stderr"
  (cd "$work" && exec env TMPDIR="$work/temp" DAYARC_FRAME_TIME=1718877600,0 "$program" >"$work/stdout" 2>"$work/stderr") &
  pid=$!
  pids+=($pid)
  wait_for 30 test -s "$file" || fail "no file; stderr: $(cat "$work/stderr")"
  wait_for 30 shows "$file" || fail "the frame does not show; stderr: $(cat "$work/stderr")"
}
start_dayarc
shown_at=$SECONDS
cp "$file" "$work/frame.bmp"
plasma "var ds = desktops(); for (var i = 0; i < ds.length; i++) { var d = ds[i];
  d.currentConfigGroup = ['Wallpaper', 'org.kde.image', 'General'];
  d.writeConfig('Image', 'file://$work/home/blue.png'); }" >/dev/null || fail "cannot set the user's second picture"
said_pause() { grep -q "the wallpaper was changed (to $work/home/blue.png); dayarc pauses" "$work/stderr"; }
wait_for 75 said_pause || fail "dayarc did not say it pauses; stderr: $(cat "$work/stderr")"
echo "dayarc said it pauses $((SECONDS - shown_at)) s after its frame showed"
while [ $SECONDS -lt $((shown_at + 65)) ]; do sleep 1; done
wait_for 10 shows "$work/blue.bmp" || fail "a frame covered the user's picture"
plasma_image() {
  plasma "var d = desktops()[0]; d.currentConfigGroup = ['Wallpaper', 'org.kde.image', 'General'];
    print(d.readConfig('Image', ''));"
}
[ "$(plasma_image)" = "('file://$work/home/blue.png',)" ] || fail "Plasma's setting is $(plasma_image)"
(cd "$work" && exec env TMPDIR="$work/temp" "$program") >"$work/second.out" 2>&1
status=$?
[ $status = 3 ] || fail "the second start ended with $status: $(cat "$work/second.out")"
wait_for 30 shows "$work/frame.bmp" || fail "the second start did not resume painting"
kill -TERM $pid
wait $pid
wait_for 30 shows "$work/blue.bmp" || fail "the stop did not leave the user's picture"
[ "$(plasma_image)" = "('file://$work/home/blue.png',)" ] || fail "after the stop Plasma's setting is $(plasma_image)"
echo "the user's picture won over the frames and stayed after the stop"

# plasmashell killed under a running copy.
start_dayarc
kill -KILL "$plasma_pid"
killed=$SECONDS
wait_for 5 has_ended "$pid" || fail "dayarc still runs 5 s after plasmashell went; stderr: $(cat "$work/stderr")"
wait "$pid"
echo "dayarc ended within $((SECONDS - killed)) s of plasmashell"
start_plasma
wait_for 60 plasma 'print(desktops().length)' >/dev/null 2>&1 || fail "plasmashell did not come back"
start_dayarc
kill -TERM $pid
wait $pid
wait_for 30 shows "$work/blue.bmp" || fail "the next copy's stop did not hand back the user's picture"
echo "PASS"
