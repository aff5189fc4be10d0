#!/bin/bash
# The GNOME binding against a real GNOME Shell, headless, with one virtual
# monitor of each size given: after the first frame (noon) and the next one
# (midnight, asked for with SIGUSR1) every monitor shows the frame composed
# for its own size, as dayarc-render paints it for that moment; at a polite
# stop the user's picture is back on every monitor.
#   gnome_shell_test.sh DAYARC X11_ROOT_TOOL COMPARE_ROOT DAYARC_RENDER WxH...
set -u
. "$(dirname "$0")/common.sh"
. "$(dirname "$0")/wayland_session.sh"
dayarc=$1 compare=$3 render=$4
shift 4
sizes=("$@")

require gnome-shell gnome-screenshot dbus-daemon gdbus gsettings convert /usr/bin/python3 cmp
[ -x "$render" ] || { [ -n "${CI:-}" ] && fail "no dayarc-render at $render"; echo "SKIP: no dayarc-render"; exit $E2E_SKIP; }
make_user_folders
install_user_program "$dayarc"

start_gnome_buses UTC

# The user's picture before: magenta, zoomed. No banners over the screen.
convert -size 1920x1080 xc:'#ff00ff' "$user_dir/home/user picture.png" || fail "convert failed"
[ "$(id -u)" = 0 ] && chown 65534:65534 "$user_dir/home/user picture.png"
in_session gsettings set org.gnome.desktop.background picture-uri "'file://$user_dir/home/user%20picture.png'"
in_session gsettings set org.gnome.desktop.background picture-options "'zoom'"
in_session gsettings set org.gnome.desktop.notifications show-banners false

monitor_args=()
for size in "${sizes[@]}"; do monitor_args+=(--virtual-monitor "$size"); done
started=$(date +%s%N)
start_gnome_shell "${monitor_args[@]}"
watch_desktop $shell_pid gnome-shell
wait_for_gnome_shell
echo "GNOME Shell answers with its overview closed after $((($(date +%s%N) - started) / 1000000)) ms"

# The monitors side by side, in the order given, as mutter lays out its
# virtual monitors. The top rows of the first (the panel) are not compared.
panel=40
# Every monitor shows the picture painted for its size into $1-WxH.bmp.
every_monitor_shows() {
  local x=0 size width height top
  shoot_gnome || return 1
  for size in "${sizes[@]}"; do
    width=${size%x*} height=${size#*x}
    top=0
    [ $x = 0 ] && top=$panel
    /usr/bin/python3 "$compare" "$work/shot.ppm" "$1-$size.bmp" --at "$x,0" --crop "0,$top,$width,$((height - top))" \
      >"$work/compare.log" 2>&1 || { echo "monitor $size at $x,0: $(cat "$work/compare.log")" >"$work/why"; return 1; }
    x=$((x + width))
  done
}
expect() {
  local size
  for size in "${sizes[@]}"; do
    TZ=UTC "$render" --config "$(config_of "$user_dir")" --size "$size" --at "$2" -o "$1-$size.bmp" >/dev/null ||
      fail "dayarc-render --size $size failed"
  done
}
convert -size 1920x1080 xc:'#ff00ff' -type truecolor "BMP3:$work/magenta-1920x1080.bmp"
for size in "${sizes[@]}"; do convert "$work/magenta-1920x1080.bmp" -gravity center -crop "$size+0+0" +repage \
  -type truecolor "BMP3:$work/user-$size.bmp"; done
wait_for 20 every_monitor_shows "$work/user" || fail "the user's picture does not show: $(cat "$work/why")"

# 2026-06-21 12:00 UTC, then twelve hours on at each frame.
as_user "${session[@]}" DAYARC_FRAME_TIME=1782043200,43200 "$program" >"$work/stdout" 2>"$work/stderr" &
pid=$!
pids+=($pid)
started=$(date +%s%N)
wait_for 60 config_written "$user_dir" || fail "no Config.ini; stderr: $(cat "$work/stderr")"
expect "$work/noon" "2026-06-21 12:00"
wait_for 60 every_monitor_shows "$work/noon" || fail "the noon frame does not show: $(cat "$work/why"); stderr: $(cat "$work/stderr")"
echo "the first frame shows after $((($(date +%s%N) - started) / 1000000)) ms"
grep -q "gnome" "$work/stdout" || fail "the start-up report names no gnome binding: $(cat "$work/stdout")"

expect "$work/midnight" "2026-06-22 00:00"
for size in "${sizes[@]}"; do
  ! cmp -s "$work/noon-$size.bmp" "$work/midnight-$size.bmp" || fail "noon and midnight paint alike at $size"
done
kill -USR1 "$pid"
wait_for 60 every_monitor_shows "$work/midnight" || fail "the midnight frame does not show: $(cat "$work/why")"

kill -TERM "$pid"
wait "$pid"
status=$?
[ $status = 0 ] || fail "exit status $status after SIGTERM; stderr: $(cat "$work/stderr")"
wait_for 20 every_monitor_shows "$work/user" || fail "the user's picture did not come back: $(cat "$work/why")"
[ -z "$(entries "$user_dir/temp")" ] || fail "left in the temporary folder: $(entries "$user_dir/temp")"
[ ! -s "$work/stderr" ] || fail "stderr: $(cat "$work/stderr")"
echo "PASS"
