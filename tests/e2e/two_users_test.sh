#!/bin/bash
# Another user's /tmp/Wallpaper.bmp (root's, from a first run as root) does
# not stand in the way: an unprivileged user with no TMPDIR gets a folder of
# its own (in its runtime folder, or /tmp/dayarc-<uid> without one), its
# frame appears there and is shown on the root; root's file is untouched.
# Then both users' copies share the display.
#   two_users_test.sh DAYARC X11_ROOT_TOOL COMPARE_ROOT
set -u
. "$(dirname "$0")/common.sh"
dayarc=$1 root_tool=$2 compare=$3

require setpriv xwd xrestop /usr/bin/python3
other_user
machine_lock tmp-of-nobody
start_xvfb 1366x768x24
unset XDG_CURRENT_DESKTOP TMPDIR

# Root's file, left where every user without TMPDIR once wrote.
rootfile=/tmp/Wallpaper.bmp
made_rootfile=
if [ ! -e $rootfile ]; then
  printf 'root was here' >$rootfile
  made_rootfile=1
fi
private=/tmp/dayarc-$uid
made_private=
[ -e "$private" ] || made_private=1
cleanup_users() {
  [ -n "$made_rootfile" ] && rm -f $rootfile
  [ -n "$made_private" ] && rm -rf "$private"
  cleanup
}
trap cleanup_users EXIT
rootstamp=$(stat -c '%i %Y %s %U' $rootfile)

# The other user's own folders; $work itself only lets it pass through.
chmod 0711 "$work"
home="$work/other"
mkdir -p "$home/bin" "$home/runtime" "$home/state" "$home/config"
cp "$dayarc" "$home/bin/dayarc"
chown -R "$user:$group" "$home"
chmod 0700 "$home/runtime"

as_user() {
  exec setpriv --reuid=$user --regid=$group --clear-groups \
    env -u TMPDIR HOME="$home" XDG_STATE_HOME="$home/state" XDG_CONFIG_HOME="$home/config" DISPLAY="$DISPLAY" "$@"
}

root_changed_from() { [ "$("$root_tool" property _XROOTPMAP_ID)" != "$1" ]; }

run_and_check() {
  local folder=$1
  shift
  local before
  before=$("$root_tool" property _XROOTPMAP_ID)
  as_user "$@" "$home/bin/dayarc" >"$work/stdout" 2>"$work/stderr" &
  pid=$!
  pids+=($pid)
  wait_for 60 root_changed_from "$before" ||
    fail "no picture within a minute; stdout: $(cat "$work/stdout"); stderr: $(cat "$work/stderr")"
  [ -s "$folder/Wallpaper.bmp" ] || fail "no Wallpaper.bmp in $folder; stderr: $(cat "$work/stderr")"
  [ "$(stat -c %U "$folder/Wallpaper.bmp")" = $user ] || fail "$folder/Wallpaper.bmp is not $user's"
  [ "$(stat -c '%U %a' "$folder")" = "$user 700" ] || fail "$folder is $(stat -c '%U %a' "$folder")"
  xwd -root -silent >"$work/root.xwd" || fail "xwd failed"
  /usr/bin/python3 "$compare" "$work/root.xwd" "$folder/Wallpaper.bmp" || fail "the root does not show $user's frame"
  [ "$(stat -c '%i %Y %s %U' $rootfile)" = "$rootstamp" ] || fail "root's $rootfile was touched"
  kill -TERM $pid
  wait $pid
  local status=$?
  [ $status = 0 ] || fail "exit status $status after SIGTERM; stderr: $(cat "$work/stderr")"
  [ ! -e "$folder/Wallpaper.bmp" ] || fail "the file in $folder was left"
}

run_and_check "$home/runtime/dayarc" env XDG_RUNTIME_DIR="$home/runtime"
echo "with XDG_RUNTIME_DIR: the frame in $home/runtime/dayarc"
if [ -n "$made_private" ]; then
  run_and_check "$private" env -u XDG_RUNTIME_DIR
  echo "without XDG_RUNTIME_DIR: the frame in $private"
fi

# Both users' copies on one display, each with its own lock, taking turns
# at the root: each frees its own frame before, so the server holds the
# same number of clients and pixmaps however long they go on.
mkdir -p "$work/temp"
(cd "$work" && exec env TMPDIR="$work/temp" "$dayarc" >"$work/root.out" 2>"$work/root.err") &
root_pid=$!
pids+=($root_pid)
wait_for 60 test -s "$work/temp/Wallpaper.bmp" || fail "root's copy wrote no file: $(cat "$work/root.err")"
as_user env XDG_RUNTIME_DIR="$home/runtime" "$home/bin/dayarc" >"$work/stdout" 2>"$work/stderr" &
pid=$!
pids+=($pid)
wait_for 60 test -s "$home/runtime/dayarc/Wallpaper.bmp" || fail "$user's copy wrote no file: $(cat "$work/stderr")"
turn() {
  local before
  before=$("$root_tool" property _XROOTPMAP_ID)
  kill -USR1 "$1"
  wait_for 30 root_changed_from "$before" ||
    fail "SIGUSR1 to $1 brought no new picture (root shows $before; $(ps -o pid=,stat=,etime= -p "$1" || echo "$1 has ended"));" \
      "root's copy said: $(tail -n 3 "$work/root.err"); $user's: $(tail -n 3 "$work/stderr")"
}
turn $root_pid
turn $pid
# The count once it has settled (a frame's old pixmap goes a moment after
# the new one shows; a loaded machine takes longer).
held=$(x_resources)
for settle in $(seq 1 20); do
  sleep 0.5
  now=$(x_resources)
  [ "$now" = "$held" ] && break
  held=$now
done
# Settled need not mean done: on a slow machine (the sanitizers) an old
# frame's holder can still go after the count held still for a moment. So a
# round may end below the count, never above it: what grows is a leak.
at_most_held() {
  local clients pixmaps
  read -r clients pixmaps <<<"$(x_resources)"
  [ "$clients" -le "${held% *}" ] && [ "$pixmaps" -le "${held#* }" ]
}
for round in 1 2 3 4 5; do
  turn $root_pid
  turn $pid
  wait_for 10 at_most_held || fail "round $round: clients, pixmaps $(x_resources), more than $held"
done
echo "two users' copies taking turns: clients, pixmaps at most $held after every round"
# The other copy's frame is dayarc's, never a picture either user chose.
for said in "$work/root.err" "$work/stderr"; do
  ! grep -q "wallpaper was changed" "$said" || fail "a copy took the other's frame for its user's choice: $(cat "$said")"
done
kill -TERM $pid $root_pid
wait $pid $root_pid
echo "PASS"
