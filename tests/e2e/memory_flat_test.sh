#!/bin/bash
# Memory that a scene frees goes back: the real program, with no desktop,
# paints noon and midnight by turns (twelve hours a frame, SIGUSR1 asking
# for each), and between frames its resident memory stays within a tenth of
# what it held after the first frame of the same scene. Paint threads that
# kept what they freed grew it by megabytes at every switch.
#   memory_flat_test.sh DAYARC X11_ROOT_TOOL COMPARE_ROOT
set -u
. "$(dirname "$0")/common.sh"
dayarc=$1

require python3
# AddressSanitizer's allocator keeps freed blocks in quarantine on purpose:
# resident figures of such a build say nothing about the program's.
if [ -n "${DAYARC_E2E_SANITIZED:-}" ]; then
  echo "SKIP: resident memory is not the program's under AddressSanitizer"
  exit 77
fi
install_program "$dayarc"
unset XDG_CURRENT_DESKTOP XDG_SESSION_DESKTOP DESKTOP_SESSION WAYLAND_DISPLAY DISPLAY
printf 'Latitude = 47\26022'"'"'N\r\nLongitude = 8\26033'"'"'E\r\nUpdateDelay = 60\r\n' >"$work/bin/Config.ini"
mkdir -p "$work/tmp"
# 2024-06-21 11:00 UTC: noon in Zurich; twelve hours on, night.
(cd "$work" && exec env TMPDIR="$work/tmp" DAYARC_THREADS=8 DAYARC_FRAME_TIME=1718967600,43200 "$program" \
  >"$work/stdout" 2>"$work/stderr") &
pid=$!
pids+=($pid)
file="$work/tmp/Wallpaper.bmp"

[ -r "/proc/$pid/wchan" ] || { echo "SKIP: /proc/$pid/wchan cannot be read"; exit $E2E_SKIP; }

# Between frames the program's main thread waits in poll(); only then is
# what it holds the memory of a program at rest.
at_rest() { grep -q poll "/proc/$pid/wchan" 2>/dev/null; }
resident_kib() { awk '/^VmRSS:/ { print $2 }' "/proc/$pid/status"; }
inode() { stat -c %i "$file" 2>/dev/null; }
replaced() { local now=$(inode); [ -n "$now" ] && [ "$now" != "$last" ]; }

# The mean of a frame's bytes: far apart for day and night, close for the
# same scene a day later, when the sun stands a few pixels elsewhere.
mean() { python3 -c 'import sys; d = open(sys.argv[1], "rb").read()[54:]; print(sum(d[::7]) * 7 // len(d))' "$1"; }
distance() { local d=$(($1 - $2)); echo ${d#-}; }

last=""
# next_frame N: waits for frame N (a new file) and the rest after it; a copy
# of it is frame-N.bmp.
next_frame() {
  wait_for 30 replaced || fail "frame $1 was not written; stderr: $(cat "$work/stderr")"
  wait_for 30 at_rest || fail "the program did not come to rest after frame $1"
  last=$(inode)
  cp "$file" "$work/frame-$1.bmp"
}

next_frame 1
day_kib=$(resident_kib)
kill -USR1 $pid
next_frame 2
night_kib=$(resident_kib)
day_mean=$(mean "$work/frame-1.bmp")
night_mean=$(mean "$work/frame-2.bmp")
[ "$(distance $day_mean $night_mean)" -ge 10 ] || fail "frames 1 and 2 look alike ($day_mean, $night_mean): no switch of scene"
echo "first day frame: $day_kib KiB, first night frame: $night_kib KiB"

for frame in $(seq 3 27); do
  kill -USR1 $pid
  next_frame $frame
  kib=$(resident_kib)
  if [ $((frame % 2)) = 1 ]; then
    reference=$day_kib own=$day_mean other=$night_mean
  else
    reference=$night_kib own=$night_mean other=$day_mean
  fi
  m=$(mean "$work/frame-$frame.bmp")
  [ "$(distance $m $own)" -lt "$(distance $m $other)" ] || fail "frame $frame is not of the scene expected"
  [ $((kib * 10)) -le $((reference * 11)) ] ||
    fail "after frame $frame the program holds $kib KiB, more than a tenth over the $reference KiB of its scene's first frame"
  rm -f "$work/frame-$frame.bmp"
done
echo "after 25 switches: $kib KiB"
kill -TERM $pid
wait $pid || fail "exit status $? after the polite stop"
echo "ok"
