#!/bin/bash
# What used to fail in silence now says so, once: each case runs the real
# program on an X server for three frames and then stops it politely; its
# standard error must be exactly the expected lines, not one set per frame.
#   messages_test.sh DAYARC X11_ROOT_TOOL COMPARE_ROOT
set -u
. "$(dirname "$0")/common.sh"
dayarc=$1

require ps xdpyinfo
install_program "$dayarc"
unset XDG_CURRENT_DESKTOP XDG_SESSION_DESKTOP DESKTOP_SESSION WAYLAND_DISPLAY
start_xvfb 640x480x24

# run_stepped NAME [env assignments...]: the program for three frames, then
# a polite stop that must end it with status 0.
run_stepped() {
  local name=$1
  shift
  # Gone first: the report of the case before must not pass for this one's.
  rm -f "$work/stdout" "$work/stderr"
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
}

# run_case NAME EXPECTED-STDERR-FILE [env assignments...]
run_case() {
  local name=$1 expected=$2
  shift 2
  run_stepped "$name" "$@"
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
# A display number of this run's own, far above those the X servers of the
# other tests take: the one-copy lock is per user and display, and another
# suite on this machine runs this case too.
no_server=:$((20000 + $$ % 20000))
expect "dayarc: Cannot open the X display \"$no_server\" (DISPLAY names no X server that lets us in)" \
  "dayarc: The x11 desktop binding could not start; using none instead"
run_case "DISPLAY naming no server" "$work/expected" TMPDIR="$work/temp" DISPLAY=$no_server

(cd "$work" && exec env TMPDIR="$work/temp" DAYARC_DESKTOP=nosuch "$program" >"$work/stdout" 2>"$work/stderr")
status=$?
[ $status = 2 ] || fail "an unknown DAYARC_DESKTOP: exit status $status, not 2"
grep -q "^dayarc: DAYARC_DESKTOP=nosuch names no desktop binding; known: " "$work/stderr" ||
  fail "an unknown DAYARC_DESKTOP: $(cat "$work/stderr")"
echo "ok: an unknown DAYARC_DESKTOP"

# One unknown name refuses the whole list: a typo must not pass unseen.
(cd "$work" && exec env TMPDIR="$work/temp" DAYARC_DESKTOP=nosuch,MATE "$program" >"$work/stdout" 2>"$work/stderr")
status=$?
[ $status = 2 ] || fail "an unknown name in a DAYARC_DESKTOP list: exit status $status, not 2"
grep -q -x "dayarc: DAYARC_DESKTOP=nosuch,MATE: nosuch names no desktop binding; known: gnome, .*, none" "$work/stderr" ||
  fail "an unknown name in a DAYARC_DESKTOP list: $(cat "$work/stderr")"
[ "$(wc -l <"$work/stderr")" = 1 ] || fail "an unknown name in a DAYARC_DESKTOP list: more than one line: $(cat "$work/stderr")"
echo "ok: an unknown name in a DAYARC_DESKTOP list"

if [ "$(id -u)" = 0 ]; then
  # Root may write anywhere it has mode bits against it; a read-only mount
  # stops it all the same.
  mount_tmpfs "$work/read-only" 1m
  mount -o remount,ro "$work/read-only" || fail "cannot make the tmpfs read-only"
  expect "dayarc: TMPDIR $work/read-only: Read-only file system" \
    "dayarc: cannot create a new file for $work/read-only/Wallpaper.bmp: Read-only file system"
  run_case "TMPDIR read-only" "$work/expected" TMPDIR="$work/read-only"
fi

# A Config.ini that cannot be read: the built-in defaults, and why.
config="$work/bin/Config.ini"
unusable() {
  local what=$1 reason=$2
  expect "dayarc: Config.ini: built-in defaults: $config cannot be used: $reason"
  run_case "Config.ini $what" "$work/expected" TMPDIR="$work/temp"
  [ -e "$config" ] || [ -L "$config" ] || fail "Config.ini $what: it was removed"
  rm -rf "$config"
}
mkdir "$config" && unusable "a folder" "it is a folder"
mkfifo "$config" && unusable "a FIFO" "it is not a regular file"
ln -s "$work/nowhere" "$config" && unusable "a dangling link" "it is a link to $work/nowhere, which does not exist"
if [ "$(id -u)" != 0 ]; then
  printf 'Latitude = 47N\n' >"$config" && chmod 000 "$config" && unusable "unreadable" "Permission denied"
fi

# An X server whose only visual is an 8-bit palette cannot show the frame.
start_xvfb 640x480x8
xdpyinfo | grep -q 'PseudoColor' || fail "Xvfb did not start with an 8-bit palette"
run_stepped "PseudoColor" TMPDIR="$work/temp"
[ "$(wc -l <"$work/stderr")" = 1 ] && grep -q 'PseudoColor' "$work/stderr" ||
  fail "PseudoColor: not one message naming it: $(cat "$work/stderr")"
echo "ok: an 8-bit PseudoColor screen"

for arg in --help --version; do
  out=$("$program" "$arg") || fail "$arg: exit status $?"
  [ -n "$out" ] || fail "$arg printed nothing"
  [ "$(entries "$work/temp")" = "" ] || fail "$arg wrote: $(entries "$work/temp")"
done
# The paths this copy uses (no Config.ini lies beside it now, so the
# user's folder), the wallpaper folder and the saved wallpaper
# where this test's environment puts them; nothing is written there.
out=$(TMPDIR="$work/temp" "$program" --where) || fail "--where: exit status $?"
expected="Config.ini: ${XDG_CONFIG_HOME:-$HOME/.config}/dayarc/Config.ini
Wallpaper folder: $work/temp
Saved wallpaper: $XDG_STATE_HOME/dayarc/previous-wallpaper
Log: none (messages go to standard output and standard error)"
[ "$out" = "$expected" ] || fail "--where printed: $out"
[ "$(entries "$work/temp")" = "" ] || fail "--where wrote: $(entries "$work/temp")"
"$program" --bogus 2>"$work/stderr"
[ $? = 2 ] || fail "--bogus: not exit status 2"
[ "$(cat "$work/stderr")" = 'dayarc: unknown argument "--bogus" (dayarc takes --help, --version or --where, or nothing; --login as started at log-in)' ] ||
  fail "--bogus: $(cat "$work/stderr")"
echo "PASS"
