#!/bin/bash
# The GNOME binding with Debian's gsettings on the keyfile backend, no X
# server: after a pass picture-uri (and picture-uri-dark) name the frame, a
# hard link of Wallpaper.bmp, zoomed. Then a run killed on a tmpfs, and a
# second run there on a full disk: it sees the picture was its own, so at
# exit the user's picture kept by the killed run comes back and nothing is
# left behind.
#   gnome_settings_test.sh DAYARC X11_ROOT_TOOL COMPARE_ROOT
set -u
. "$(dirname "$0")/common.sh"
dayarc=$1

require gsettings /usr/bin/python3 ps
unset DISPLAY
use_gsettings_keyfile
install_program "$dayarc"
keyfile="$XDG_CONFIG_HOME/glib-2.0/settings/keyfile"

shown_path() { gsettings_shown_path "$schema"; }

# picture-uri names a file in $1 that is Wallpaper.bmp there.
shows_the_file_in() {
  local shown
  shown=$(shown_path)
  [ -s "$1/Wallpaper.bmp" ] && [ "$(dirname "$shown")" = "$1" ] && [ "$shown" -ef "$1/Wallpaper.bmp" ]
}

start() {
  (cd "$work" && exec env TMPDIR="$1" "$program" >"$work/stdout" 2>"$work/stderr") &
  pid=$!
  pids+=($pid)
}

gsettings set $schema picture-uri "'file:///usr/share/backgrounds/user%20picture.jpg'"
gsettings set $schema picture-options "'scaled'"

started=$(date +%s%N)
start "$work/temp"
wait_for 60 shows_the_file_in "$work/temp" ||
  fail "picture-uri is $(gsettings get $schema picture-uri); stderr: $(cat "$work/stderr")"
echo "picture-uri names the frame after $((($(date +%s%N) - started) / 1000000)) ms"
uri=$(gsettings get $schema picture-uri)
[ "$(gsettings get $schema picture-uri-dark)" = "$uri" ] || fail "picture-uri-dark differs from $uri"
options=$(gsettings get $schema picture-options)
[ "$options" = "'zoom'" ] || fail "picture-options is $options"
geometry=$(bmp_geometry "$work/temp/Wallpaper.bmp")
[ "$geometry" = "1920 1080 24" ] || fail "file is $geometry"
cmp -s "$(shown_path)" "$work/temp/Wallpaper.bmp" || fail "the shown file differs from Wallpaper.bmp"

kill -KILL "$pid"
wait "$pid"
[ $? = 137 ] || fail "not ended by SIGKILL"
shows_the_file_in "$work/temp" || fail "the kill changed the setting or the files"

full="$work/full"
mount_tmpfs "$full" 16m

gsettings set $schema picture-uri "'file:///usr/share/backgrounds/user%20picture.jpg'"
start "$full"
wait_for 60 shows_the_file_in "$full" || fail "no frame on the tmpfs; stderr: $(cat "$work/stderr")"
kill -KILL "$pid"
wait "$pid"
[ "$(entries "$full" | wc -l)" = 2 ] || fail "the killed run left: $(entries "$full")"

dd if=/dev/zero of="$full/fill" bs=64k >/dev/null 2>&1
start "$full"
wait_for 60 has_ended $pid || fail "the program did not end on a full disk"
wait "$pid"
status=$?
[ $status = 255 ] || fail "exit status $status, not 255"
grep -qx "Error writing to stream" "$work/stderr" || fail "stderr: $(cat "$work/stderr")"
[ "$(entries "$full")" = "fill" ] || fail "left in the temporary directory: $(entries "$full")"
# The run before was killed with our frame on show; the user's picture, kept
# by the run that found it, comes back rather than the neutral choice.
[ "$(gsettings get $schema picture-uri)" = "'file:///usr/share/backgrounds/user%20picture.jpg'" ] ||
  fail "the user's picture did not come back: $(cat "$keyfile")"
echo "PASS"
