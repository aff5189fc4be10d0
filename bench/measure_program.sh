#!/bin/sh
# Start-up time and memory of the real program on a headless X server:
#   bench/measure_program.sh DAYARC WIDTHxHEIGHT
# Prints the milliseconds from the start to the first Wallpaper.bmp and the
# program's resident and peak memory (VmRSS, VmHWM) once that file is there.
set -eu
program=$1
size=$2
work=$(mktemp -d)
trap 'kill "$pid" 2>/dev/null || true; kill "$xvfb" 2>/dev/null || true; rm -rf "$work"' EXIT
display=120
while [ -e "/tmp/.X$display-lock" ] || [ -e "/tmp/.X11-unix/X$display" ]; do display=$((display + 1)); done
Xvfb ":$display" -screen 0 "${size}x24" -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
for _ in $(seq 100); do [ -e "/tmp/.X11-unix/X$display" ] && break; sleep 0.05; done
mkdir -p "$work/tmp" "$work/home" "$work/run"
chmod 700 "$work/run"
start=$(date +%s%N)
DISPLAY="${MEASURE_DISPLAY-:$display}" TMPDIR="$work/tmp" HOME="$work/home" XDG_RUNTIME_DIR="$work/run" XDG_CURRENT_DESKTOP= \
  "$program" >"$work/out.log" 2>&1 &
pid=$!
file=""
for _ in $(seq 20000); do
  file=$(find "$work" -name Wallpaper.bmp 2>/dev/null | head -n 1)
  [ -n "$file" ] && break
  sleep 0.001
done
first=$(date +%s%N)
[ -n "$file" ] || { echo "no Wallpaper.bmp; program said:" >&2; cat "$work/out.log" >&2; exit 1; }
sleep 1
echo "size $size first_frame_ms $(( (first - start) / 1000000 )) $(grep -E 'VmRSS|VmHWM' /proc/$pid/status | tr -s ' \t' ' ' | tr '\n' ' ')"
