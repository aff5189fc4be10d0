#!/bin/sh
# Start-up time and memory of the real program:
#   bench/measure_program.sh DAYARC WIDTHxHEIGHT [day|night] [switches N] [monitors WxH,WxH,...]
# runs DAYARC (a copy of it, beside a Config.ini for a place where it is now
# day or night) on a headless X server of that size, or with
# MEASURE_DISPLAY= (empty) without any display, so that it paints the file
# only. Prints the milliseconds from the start to the first Wallpaper.bmp and
# the resident and peak memory (VmRSS, VmHWM) a second after it.
#   switches N: the frames alternate between day and night
#     (DAYARC_FRAME_TIME, twelve hours a frame), SIGUSR1 asking for each;
#     the figures are printed after the first frame and after N switches.
#   monitors 1920x1080,1920x1080,...: the X screen split side by side into
#     these monitors (xrandr --setmonitor), so that the X11 binding writes one
#     picture spanning them all; WIDTHxHEIGHT must hold them.
set -eu
program=$1
size=$2
shift 2
scene=""
switches=0
monitors=""
while [ $# -gt 0 ]; do
  case $1 in
    day | night) scene=$1 ;;
    switches) switches=$2; shift ;;
    monitors) monitors=$2; shift ;;
    *) echo "unknown argument: $1" >&2; exit 2 ;;
  esac
  shift
done
work=$(mktemp -d)
pid=""
xvfb=""
trap 'if [ -n "$pid" ]; then kill "$pid" 2>/dev/null || true; fi
      if [ -n "$xvfb" ]; then kill "$xvfb" 2>/dev/null || true; fi
      rm -rf "$work"' EXIT
mkdir -p "$work/bin" "$work/tmp" "$work/home" "$work/run"
chmod 700 "$work/run"
cp "$program" "$work/bin/dayarc"
if [ -n "$scene" ] || [ "$switches" -gt 0 ]; then
  # A longitude where the sun is up, or down, at this hour (UTC).
  hour=$(date -u +%H | sed 's/^0//')
  if [ "$scene" = night ]; then offset=0; else offset=12; fi
  longitude=$(( ((offset - hour) * 15 + 540) % 360 - 180 ))
  if [ "$longitude" -ge 0 ]; then lon="${longitude}\26000'E"; else lon="$(( -longitude ))\26000'W"; fi
  printf "Latitude = 0\26000'N\r\nLongitude = $lon\r\nUpdateDelay = 10\r\n" >"$work/bin/Config.ini"
fi
frame_time=""
if [ "$switches" -gt 0 ]; then frame_time="$(date +%s),43200"; fi
display_value=${MEASURE_DISPLAY-x}
if [ "$display_value" = x ]; then
  display=120
  while [ -e "/tmp/.X$display-lock" ] || [ -e "/tmp/.X11-unix/X$display" ]; do display=$((display + 1)); done
  # -noreset: the monitors set below outlive xrandr, the server's only
  # client until the program starts.
  Xvfb ":$display" -screen 0 "${size}x24" -nolisten tcp -noreset >/dev/null 2>&1 &
  xvfb=$!
  for _ in $(seq 100); do [ -e "/tmp/.X11-unix/X$display" ] && break; sleep 0.05; done
  display_value=":$display"
  x=0
  n=0
  for monitor in $(echo "$monitors" | tr ',' ' '); do
    w=${monitor%x*}
    h=${monitor#*x}
    if [ $n = 0 ]; then output=screen; else output=none; fi
    DISPLAY=$display_value xrandr --setmonitor "m$n" "$w/$((w / 4))x$h/$((h / 4))+$x+0" $output >/dev/null
    x=$((x + w))
    n=$((n + 1))
  done
fi
memory() { grep -E 'VmRSS|VmHWM' /proc/$pid/status | tr -s ' \t' ' ' | tr '\n' ' '; }
start=$(date +%s%N)
DISPLAY="$display_value" TMPDIR="$work/tmp" HOME="$work/home" XDG_RUNTIME_DIR="$work/run" XDG_CURRENT_DESKTOP= \
  DAYARC_FRAME_TIME="$frame_time" "$work/bin/dayarc" >"$work/out.log" 2>&1 &
pid=$!
file=""
for _ in $(seq 20000); do
  file=$(find "$work/tmp" "$work/run" "$work/home" -name 'Wallpaper*.bmp' 2>/dev/null | head -n 1)
  [ -n "$file" ] && break
  sleep 0.001
done
first=$(date +%s%N)
[ -n "$file" ] || { echo "no Wallpaper.bmp; the program said:" >&2; cat "$work/out.log" >&2; exit 1; }
if [ "$switches" -gt 0 ]; then
  # SIGUSR1 asks for the next frame at once; each frame replaces the file
  # under a new inode. One asked for while a frame is painted is asked for
  # again after a while.
  sleep 0.5
  echo "$size first frame: $(memory)"
  seen=0
  last=$(stat -c %i "$file")
  while [ $seen -lt "$switches" ]; do
    kill -USR1 "$pid"
    for _ in $(seq 1000); do
      inode=$(stat -c %i "$file" 2>/dev/null || echo "$last")
      [ "$inode" != "$last" ] && break
      sleep 0.002
    done
    if [ "$inode" != "$last" ]; then seen=$((seen + 1)); last=$inode; fi
  done
  sleep 0.5
  echo "$size after $switches switches: $(memory)"
  exit 0
fi
sleep 1
grep -h -e "^Place" -e "^Monitors" "$work/out.log" | tr "\n" " "
echo "${monitors:-$size} ${scene:-default place} first_frame_ms $(( (first - start) / 1000000 ))" "$(memory)"
