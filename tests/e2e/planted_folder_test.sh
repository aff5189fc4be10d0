#!/bin/bash
# A /tmp/dayarc-<uid> that someone else made (root, mode 0777, for the user
# nobody, who has no TMPDIR and no XDG_RUNTIME_DIR) is refused with one
# message naming it and never written to: the program ends with status 255
# instead of painting into a folder another user controls.
#   planted_folder_test.sh DAYARC X11_ROOT_TOOL COMPARE_ROOT
set -u
. "$(dirname "$0")/common.sh"
dayarc=$1

require setpriv
other_user
machine_lock tmp-of-nobody
unset DISPLAY WAYLAND_DISPLAY XDG_CURRENT_DESKTOP TMPDIR
private=/tmp/dayarc-$uid
if [ -e "$private" ]; then
  [ -n "${CI:-}" ] && fail "$private exists already"
  echo "SKIP: $private exists already"
  exit $E2E_SKIP
fi
mkdir -m 0777 "$private"
trap 'rm -rf "$private"; cleanup' EXIT

chmod 0711 "$work"
home="$work/other"
mkdir -p "$home/bin"
cp "$dayarc" "$home/bin/dayarc"
chown -R "$user:$group" "$home"

run_as_user() {
  exec setpriv --reuid=$user --regid=$group --clear-groups \
    env -u TMPDIR -u XDG_RUNTIME_DIR HOME="$home" XDG_STATE_HOME="$home/state" "$home/bin/dayarc"
}
run_as_user >"$work/stdout" 2>"$work/stderr" &
pid=$!
pids+=($pid)
said() { grep -q "refusing the folder $private: it belongs to another user (uid 0)" "$work/stderr"; }
wait_for 30 said || fail "no word of the planted folder: $(cat "$work/stdout" "$work/stderr")"
# Looked at while it runs: a run that ends deletes what it wrote.
for look in 1 2 3 4 5 6 7 8 9 10; do
  [ "$(entries "$private")" = "" ] || fail "written into the planted folder: $(entries "$private")"
  has_ended $pid && break
  sleep 0.3
done
has_ended $pid || fail "the program runs on with a planted $private"
wait $pid
status=$?
[ $status = 255 ] || fail "exit status $status with a planted folder, not 255"
# Once for the wallpaper folder; the one-copy lock, kept there too, may say so apart.
[ "$(grep "refusing the folder $private" "$work/stderr" | grep -vc "lock")" = 1 ] ||
  fail "the refusal was not said exactly once: $(cat "$work/stderr")"
echo "PASS"
