#!/bin/bash
# The temporary directory is a tiny tmpfs with no room left: the first write
# fails, the program prints "Error writing to stream", exits with 255 through
# its exit handler, leaves no file behind and hands the previous wallpaper
# back. The root shows another picture than the one _XROOTPMAP_ID names
# before the start, so that handing back is seen, not assumed.
#   full_disk_test.sh DAYARC X11_ROOT_TOOL COMPARE_ROOT
set -u
. "$(dirname "$0")/common.sh"
dayarc=$1 root_tool=$2 compare=$3

require xwd /usr/bin/python3 mount umount dd ps df
[ "$(id -u)" = 0 ] || { [ -n "${CI:-}" ] && fail "mounting a tmpfs needs root"; echo "SKIP: not root"; exit $E2E_SKIP; }
start_xvfb 1366x768x24
install_program "$dayarc"
unset XDG_CURRENT_DESKTOP

full="$work/full"
mount_tmpfs "$full" 64k
dd if=/dev/zero of="$full/fill" bs=4k >/dev/null 2>&1
[ "$(df --output=avail "$full" | tail -n1 | tr -d ' ')" = 0 ] || fail "the tmpfs is not full"

red=$("$root_tool" pixmap ff0000) && green=$("$root_tool" pixmap 00ff00) || fail "cannot make pixmaps"

# Runs the program until it ends by itself.
run_until_it_ends() {
  (cd "$work" && exec env TMPDIR="$full" "$program" >"$work/stdout" 2>"$work/stderr") &
  local pid=$!
  pids+=($pid)
  wait_for 60 has_ended $pid ||
    fail "the program did not end; stderr: $(cat "$work/stderr")"
  wait "$pid"
  status=$?
  [ $status = 255 ] || fail "exit status $status, not 255; stderr: $(cat "$work/stderr")"
  grep -qx "Error writing to stream" "$work/stderr" || fail "stderr: $(cat "$work/stderr")"
  [ "$(entries "$full")" = "fill" ] || fail "left in the temporary directory: $(entries "$full")"
}

# 1. _XROOTPMAP_ID names red, the root shows green: at exit red is back.
"$root_tool" publish "$red" && "$root_tool" background "$green" || fail "cannot set up the root"
run_until_it_ends
[ "$("$root_tool" property _XROOTPMAP_ID)" = "$red" ] || fail "_XROOTPMAP_ID is not $red after the exit"
[ "$("$root_tool" property ESETROOT_PMAP_ID)" = "$red" ] || fail "ESETROOT_PMAP_ID is not $red after the exit"
"$root_tool" exists "$red" || fail "the previous root pixmap was freed"
xwd -root -silent >"$work/root.xwd" || fail "xwd failed"
/usr/bin/python3 "$compare" "$work/root.xwd" --colour ff0000 || fail "the previous picture is not shown"

# 2. No property, the root shows plain green (as xsetroot -solid leaves it
# on a true-colour screen): at exit green is back, still unpublished.
"$root_tool" unpublish && "$root_tool" background "$green" || fail "cannot set up the root"
run_until_it_ends
[ "$("$root_tool" property _XROOTPMAP_ID)" = none ] || fail "_XROOTPMAP_ID is set after the exit"
[ "$("$root_tool" property ESETROOT_PMAP_ID)" = none ] || fail "ESETROOT_PMAP_ID is set after the exit"
xwd -root -silent >"$work/root.xwd" || fail "xwd failed"
/usr/bin/python3 "$compare" "$work/root.xwd" --colour 00ff00 || fail "the plain colour of before is not shown"
echo "PASS"
