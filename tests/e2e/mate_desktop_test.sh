#!/bin/bash
# The real program on a real MATE desktop (caja drawing it, under openbox
# and Xvfb): the screen shows the first frame, then the second, and after a
# polite stop the user's own picture again; then (on one monitor) a picture
# the user sets while it runs wins over its frames until a second start.
#   mate_desktop_test.sh DAYARC X11_ROOT_TOOL COMPARE_ROOT [DAYARC_RENDER | --after-kde]
# With DAYARC_RENDER, on two monitors: one picture spans both, each
# monitor's own frame at its place. With --after-kde, DAYARC_DESKTOP=kde,mate:
# Plasma is not there, so the KDE binding gives way to MATE, which says why.
set -u
. "$(dirname "$0")/common.sh"
. "$(dirname "$0")/desktop_session.sh"
dayarc=$1 compare=$3 render=${4:-} after_kde=""
if [ "$render" = --after-kde ]; then
  render="" after_kde=yes
fi

require caja openbox gsettings dbus-daemon xwd convert /usr/bin/python3
if [ -n "$render" ]; then
  start_two_monitor_xvfb
  geometry=3200x1080 user_options=spanned
else
  start_xvfb 1280x800x24
  geometry=1280x800 user_options=scaled
fi
install_program "$dayarc"
make_session_home
export XDG_CURRENT_DESKTOP=MATE
start_session_bus
gsettings list-keys org.mate.background >/dev/null 2>&1 || require mate-desktop-schemas
openbox >"$work/openbox.log" 2>&1 &
pids+=($!)
watch_desktop $! openbox
caja -n --force-desktop >"$work/caja.log" 2>&1 &
pids+=($!)
watch_desktop $! caja

make_user_picture $geometry
# The desktop icons stand in the left column.
crop=160,0,1120,800
if [ -n "$render" ]; then
  crop=160,0,3040,1080 left_crop=160,0,1760,1080
fi
set_user_picture() {
  gsettings set org.mate.background picture-options $user_options &&
    gsettings set org.mate.background picture-filename "$user_png"
}
show_user_picture set_user_picture

if [ -n "$after_kde" ]; then
  export DAYARC_DESKTOP=kde,mate
  allowed_stderr='dayarc: Plasma does not answer on the session bus: .*|dayarc: The kde desktop binding could not start; using mate instead'
fi
run_program_frames mate ${render:+each_monitor_shows_its_frame}
if [ -n "$after_kde" ]; then
  grep -q -x "Desktop: mate (DAYARC_DESKTOP=kde,mate; kde could not start)" "$work/stdout" ||
    fail "the Desktop line does not say why MATE: $(grep '^Desktop:' "$work/stdout")"
  grep -q -x "dayarc: The kde desktop binding could not start; using mate instead" "$work/stderr" ||
    fail "the fall-back from KDE is not said: $(cat "$work/stderr")"
fi
[ "$(gsettings get org.mate.background picture-options)" = "'$user_options'" ] || fail "picture-options is not the user's again"

if [ -z "$render" ] && [ -z "$after_kde" ]; then
  set_second_picture() { gsettings set org.mate.background picture-filename "$second_png"; }
  setting_names_second() { [ "$(gsettings get org.mate.background picture-filename)" = "'$second_png'" ]; }
  run_user_choice mate $geometry set_second_picture setting_names_second
fi
echo "PASS"
