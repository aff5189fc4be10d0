#!/bin/bash
# One copy per user and display, wherever its folders are: a copy started
# without XDG_RUNTIME_DIR (its folders under /tmp) while one started with it
# runs on the same display is refused; and a start right after a kill -9 of
# the copy before is never refused on the dead one, round after round.
#   one_copy_test.sh DAYARC X11_ROOT_TOOL COMPARE_ROOT
set -u
. "$(dirname "$0")/common.sh"
dayarc=$1

start_xvfb 640x480x24
install_program "$dayarc"
unset XDG_CURRENT_DESKTOP
mkdir -p "$work/temp"

# Starts a copy in the background with the environment given; sets pid.
start_copy() {
  # Gone before the copy starts: what the one before said is not read as
  # this one's.
  rm -f "$work/stdout" "$work/stderr"
  (cd "$work" && exec env "$@" TMPDIR="$work/temp" "$program" >"$work/stdout" 2>"$work/stderr") &
  pid=$!
  pids+=($pid)
}
running() { grep -q '^Desktop: ' "$work/stdout" 2>/dev/null; }

start_copy
wait_for 30 running || fail "the first copy did not start: $(cat "$work/stderr")"
first=$pid

# The same user and display without a runtime folder of its own.
env -u XDG_RUNTIME_DIR TMPDIR="$work/temp" "$program" >"$work/second.out" 2>"$work/second.err" &
second=$!
pids+=($second)
# A copy that is let in runs on: that is the failure.
second_ended() { ! own_child $second || [ "$(ps -o stat= -p $second | cut -c1)" = Z ]; }
wait_for 30 second_ended || fail "a copy without XDG_RUNTIME_DIR runs beside the first on the same display"
wait $second
status=$?
[ $status = 3 ] || fail "a copy without XDG_RUNTIME_DIR was not refused (exit status $status): $(cat "$work/second.err")"
grep -q "dayarc is already running (process $first)" "$work/second.out" "$work/second.err" ||
  fail "the refusal does not name the running copy $first: $(cat "$work/second.out" "$work/second.err")"

rounds=30
for round in $(seq 1 $rounds); do
  kill -KILL $pid
  start_copy
  wait_for 30 eval 'running || ! own_child $pid || [ "$(ps -o stat= -p $pid | cut -c1)" = Z ]'
  if ! running; then
    wait $pid
    fail "round $round: the start after kill -9 ended with status $?: $(cat "$work/stdout" "$work/stderr")"
  fi
  ! grep -q "already running" "$work/stdout" "$work/stderr" || fail "round $round: refused: $(cat "$work/stderr")"
done
echo "$rounds starts right after a kill -9, none refused"
kill -TERM $pid
wait $pid
[ $? = 0 ] || fail "the last copy did not stop cleanly: $(cat "$work/stderr")"
echo "PASS"
