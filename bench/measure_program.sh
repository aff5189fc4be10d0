#!/bin/sh
# Start-up time and memory of the real program:
#   bench/measure_program.sh DAYARC WIDTHxHEIGHT [day|night]
# runs DAYARC (a copy of it, beside a Config.ini for a place where it is now
# day or night) on a headless X server of that size, or with
# MEASURE_DISPLAY= (empty) without any display, so that it paints the file
# only. Prints the milliseconds from the start to the first Wallpaper.bmp and
# the resident and peak memory (VmRSS, VmHWM) a second after it.
set -eu
program=$1
size=$2
scene=${3:-}
work=$(mktemp -d)
pid=""
xvfb=""
trap 'if [ -n "$pid" ]; then kill "$pid" 2>/dev/null || true; fi
      if [ -n "$xvfb" ]; then kill "$xvfb" 2>/dev/null || true; fi
      rm -rf "$work"' EXIT
mkdir -p "$work/bin" "$work/tmp" "$work/home" "$work/run"
chmod 700 "$work/run"
cp "$program" "$work/bin/dayarc"
if [ -n "$scene" ]; then
  # A longitude where the sun is up, or down, at this hour (UTC).
  hour=$(date -u +%H | sed 's/^0//')
  if [ "$scene" = day ]; then offset=12; else offset=0; fi
  longitude=$(( ((offset - hour) * 15 + 540) % 360 - 180 ))
  if [ "$longitude" -ge 0 ]; then lon="${longitude}\26000'E"; else lon="$(( -longitude ))\26000'W"; fi
  printf "Latitude = 0\26000'N\r\nLongitude = $lon\r\nUpdateDelay = 10\r\n" >"$work/bin/Config.ini"
fi
display_value=${MEASURE_DISPLAY-x}
if [ "$display_value" = x ]; then
  display=120
  while [ -e "/tmp/.X$display-lock" ] || [ -e "/tmp/.X11-unix/X$display" ]; do display=$((display + 1)); done
  Xvfb ":$display" -screen 0 "${size}x24" -nolisten tcp >/dev/null 2>&1 &
  xvfb=$!
  for _ in $(seq 100); do [ -e "/tmp/.X11-unix/X$display" ] && break; sleep 0.05; done
  display_value=":$display"
fi
start=$(date +%s%N)
DISPLAY="$display_value" TMPDIR="$work/tmp" HOME="$work/home" XDG_RUNTIME_DIR="$work/run" XDG_CURRENT_DESKTOP= \
  "$work/bin/dayarc" >"$work/out.log" 2>&1 &
pid=$!
file=""
for _ in $(seq 20000); do
  file=$(find "$work/tmp" "$work/run" "$work/home" -name 'Wallpaper*.bmp' 2>/dev/null | head -n 1)
  [ -n "$file" ] && break
  sleep 0.001
done
first=$(date +%s%N)
[ -n "$file" ] || { echo "no Wallpaper.bmp; the program said:" >&2; cat "$work/out.log" >&2; exit 1; }
sleep 1
grep -h "^Place" "$work/out.log" | tr "\n" " "
echo "$size ${scene:-default place} first_frame_ms $(( (first - start) / 1000000 ))" \
  "$(grep -E 'VmRSS|VmHWM' /proc/$pid/status | tr -s ' \t' ' ' | tr '\n' ' ')"
