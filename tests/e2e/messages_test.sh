#!/bin/bash
# What used to fail in silence now says so, once: each case runs the real
# program for three frames and then stops it politely; its standard error
# must be exactly the expected lines, not one set per frame.
#   messages_test.sh DAYARC X11_ROOT_TOOL COMPARE_ROOT
set -u
. "$(dirname "$0")/common.sh"
dayarc=$1

require ps
install_program "$dayarc"
unset DISPLAY XDG_CURRENT_DESKTOP XDG_SESSION_DESKTOP DESKTOP_SESSION WAYLAND_DISPLAY

# run_case NAME EXPECTED-STDERR-FILE [env assignments...]
run_case() {
  local name=$1 expected=$2
  shift 2
  (cd "$work" && exec env "$@" "$program" >"$work/stdout" 2>"$work/stderr") &
  local pid=$!
  pids+=($pid)
  wait_for 20 grep -q '^Monitors:' "$work/stdout" || fail "$name: no start-up report; stderr: $(cat "$work/stderr")"
  # Two more frames at once, each after the one before is set.
  kill -USR1 $pid
  sleep 0.3
  kill -USR1 $pid
  sleep 0.3
  kill -TERM $pid
  wait $pid
  local status=$?
  [ $status = 0 ] || fail "$name: exit status $status; stderr: $(cat "$work/stderr")"
  diff -u "$expected" "$work/stderr" >"$work/diff" || fail "$name: standard error differs:
$(cat "$work/diff")"
  echo "ok: $name"
}

expect() { printf '%s\n' "$@" >"$work/expected"; }

missing="$work/no-such-folder"
expect "dayarc: TMPDIR $missing: No such file or directory" \
  "dayarc: cannot create a new file for $missing/Wallpaper.bmp: No such file or directory"
run_case "TMPDIR missing" "$work/expected" TMPDIR="$missing"

touch "$work/plain-file"
expect "dayarc: TMPDIR $work/plain-file is not a folder" \
  "dayarc: cannot create a new file for $work/plain-file/Wallpaper.bmp: Not a directory"
run_case "TMPDIR a regular file" "$work/expected" TMPDIR="$work/plain-file"

mkdir -p "$work/dir-in-the-way/Wallpaper.bmp"
expect "dayarc: cannot replace $work/dir-in-the-way/Wallpaper.bmp: Is a directory"
run_case "Wallpaper.bmp a directory" "$work/expected" TMPDIR="$work/dir-in-the-way"

long="$work/$(printf 'a%.0s' $(seq 1 4070))"
expect "dayarc: TMPDIR $long: File name too long" \
  "dayarc: cannot create a new file for $long/Wallpaper.bmp: File name too long"
run_case "a 4,070-character TMPDIR" "$work/expected" TMPDIR="$long"

mkdir "$work/temp"
expect 'dayarc: Cannot open the X display ":93" (DISPLAY names no X server that lets us in)' \
  "dayarc: The x11 desktop binding could not start; using none instead"
run_case "DISPLAY naming no server" "$work/expected" TMPDIR="$work/temp" DISPLAY=:93

(cd "$work" && exec env TMPDIR="$work/temp" DAYARC_DESKTOP=nosuch "$program" >"$work/stdout" 2>"$work/stderr")
status=$?
[ $status = 2 ] || fail "an unknown DAYARC_DESKTOP: exit status $status, not 2"
grep -q "^dayarc: DAYARC_DESKTOP=nosuch names no desktop binding; known: " "$work/stderr" ||
  fail "an unknown DAYARC_DESKTOP: $(cat "$work/stderr")"
echo "ok: an unknown DAYARC_DESKTOP"

if [ "$(id -u)" = 0 ]; then
  # Root may write anywhere it has mode bits against it; a read-only mount
  # stops it all the same.
  mount_tmpfs "$work/read-only" 1m
  mount -o remount,ro "$work/read-only" || fail "cannot make the tmpfs read-only"
  expect "dayarc: TMPDIR $work/read-only: Read-only file system" \
    "dayarc: cannot create a new file for $work/read-only/Wallpaper.bmp: Read-only file system"
  run_case "TMPDIR read-only" "$work/expected" TMPDIR="$work/read-only"
fi

for arg in --help --version; do
  out=$("$program" "$arg") || fail "$arg: exit status $?"
  [ -n "$out" ] || fail "$arg printed nothing"
  [ "$(entries "$work/temp")" = "" ] || fail "$arg wrote: $(entries "$work/temp")"
done
"$program" --bogus 2>"$work/stderr"
[ $? = 2 ] || fail "--bogus: not exit status 2"
[ "$(cat "$work/stderr")" = 'dayarc: unknown argument "--bogus" (dayarc takes --help or --version, or nothing)' ] ||
  fail "--bogus: $(cat "$work/stderr")"
echo "PASS"
