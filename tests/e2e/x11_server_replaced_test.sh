#!/bin/bash
# The X server is killed while a frame is written (its rename held back by
# strace) and a new server takes the same display number: the program ends,
# and the new server holds no pixmap of ours, nor a client we left behind.
#   x11_server_replaced_test.sh DAYARC X11_ROOT_TOOL COMPARE_ROOT
set -u
. "$(dirname "$0")/common.sh"
dayarc=$1

require strace xrestop xdpyinfo
# A display number of this run's own, far above the lowest free ones that
# the other tests' servers take: the number this server leaves must still
# be free for the new one.
start_xvfb 1280x720x24 $((40000 + $$ % 20000))
# What a server holds with no client of ours: its own, and xrestop's.
fresh=$(x_resources)
install_program "$dayarc"
unset XDG_CURRENT_DESKTOP
mkdir -p "$work/temp"
file="$work/temp/Wallpaper.bmp"

# The third rename (the saved wallpaper, the first frame, the second frame)
# waits 4 s; the server goes meanwhile.
(cd "$work" && exec env TMPDIR="$work/temp" DAYARC_FRAME_TIME=1718877600,43200 \
  strace -f -o "$work/strace.log" -e trace=rename -e inject=rename:delay_enter=4000000:when=3 \
  "$program" >"$work/stdout" 2>"$work/stderr") &
pid=$!
pids+=($pid)
wait_for 30 test -s "$file" || fail "no frame; stderr: $(cat "$work/stderr")"
wait_for 30 grep -q '^Monitors: ' "$work/stdout" || fail "no start-up report: $(cat "$work/stdout" "$work/stderr")"
# The program under strace, never strace itself: SIGUSR1 would end it.
traced=
find_traced() { traced=$(pgrep -P $pid -x dayarc); }
wait_for 10 find_traced || fail "no program under strace: $(ps -o pid=,ppid=,comm= --ppid $pid)"
kill -USR1 $traced
# The rename of the second frame is being held back.
sleep 1
number=${DISPLAY#:}
kill -KILL $xvfb_pid
wait $xvfb_pid 2>/dev/null
Xvfb ":$number" -screen 0 1280x720x24 -br -nolisten tcp -noreset 2>"$work/xvfb2.log" &
pids+=($!)
wait_for 20 xdpyinfo -display ":$number" >/dev/null 2>&1 || fail "no new server on :$number: $(cat "$work/xvfb2.log")"

ended() { ! own_child $pid || [ "$(ps -o stat= -p $pid | cut -c1)" = Z ]; }
wait_for 30 ended || fail "the program did not end after its server went"
[ "$(grep -c 'rename(.*Wallpaper.bmp.*tmp", "'"$file"'")' "$work/strace.log")" = 2 ] ||
  fail "not the second frame's rename held back: $(grep rename "$work/strace.log"); stderr: $(cat "$work/stderr")"
# Nothing of ours: as a fresh server.
resources=$(x_resources)
[ "$resources" = "$fresh" ] || fail "the new server holds $resources (clients pixmaps): $(xrestop -b -m 1 2>&1 | head -40); stderr: $(cat "$work/stderr")"
echo "PASS"
