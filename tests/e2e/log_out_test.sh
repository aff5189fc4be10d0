#!/bin/bash
# Log-out and log-in under a running dayarc, on XFCE, MATE, Cinnamon or KDE
# Plasma: the X server and the session bus end, dayarc ends with them and
# keeps the user's picture; $XDG_RUNTIME_DIR is emptied (its frames and
# links with it); a new session on the same home starts the desktop, which
# still names the gone frame (XFCE, Plasma) or clears its setting (MATE's
# caja). The new run's first frame is on the screen within 5 s, and its stop
# brings back the user's picture from before the first session. With
# DAYARC_RENDER the screen is also compared with dayarc-render's frame of
# that moment, and the desktop's own setting is read back.
#   log_out_test.sh xfce|mate|cinnamon|kde DAYARC X11_ROOT_TOOL COMPARE_ROOT [DAYARC_RENDER]
set -u
. "$(dirname "$0")/common.sh"
. "$(dirname "$0")/desktop_session.sh"
desktop=$1 dayarc=$2 compare=$4 render=${5:-}

case $desktop in
  xfce) require xfdesktop xfwm4 xfconf-query dbus-daemon xwd convert /usr/bin/python3 ;;
  mate) require caja openbox gsettings dbus-daemon xwd convert /usr/bin/python3 ;;
  cinnamon) require cinnamon-session cinnamon gsettings dbus-daemon xwd convert /usr/bin/python3 ;;
  kde)
    require plasmashell openbox dbus-daemon gdbus xwd convert /usr/bin/python3
    kactivitymanagerd=/usr/lib/x86_64-linux-gnu/libexec/kactivitymanagerd
    [ -x "$kactivitymanagerd" ] || require kactivitymanagerd
    ;;
  *) fail "no such desktop: $desktop" ;;
esac
install_program "$dayarc"
make_session_home
# The frames live in the runtime folder, as they do without TMPDIR.
unset TMPDIR
frames="$XDG_RUNTIME_DIR/dayarc"
backdrop=/backdrop/screen0/monitorscreen
plasma() {
  gdbus call --session --dest org.kde.plasmashell --object-path /PlasmaShell \
    --method org.kde.PlasmaShell.evaluateScript "$1"
}
plasma_image() {
  plasma "var d = desktops()[0]; d.currentConfigGroup = ['Wallpaper', 'org.kde.image', 'General'];
    print(d.readConfig('Image', ''));"
}

start_session() {
  start_xvfb 1280x800x24
  [ $desktop = cinnamon ] && start_system_bus
  start_session_bus
  session_pids=("${pids[@]}")
  case $desktop in
    xfce)
      export XDG_CURRENT_DESKTOP=XFCE
      xfwm4 >>"$work/wm.log" 2>&1 &
      pids+=($!)
      xfdesktop -D >>"$work/desktop.log" 2>&1 &
      pids+=($!)
      wait_for 30 eval 'xwininfo -root -tree | grep -q "(\"xfdesktop\" \"Xfdesktop\")  1280x800"' ||
        desktop_did_not_start "no xfdesktop window: $(tail -5 "$work/desktop.log")"
      ;;
    mate)
      export XDG_CURRENT_DESKTOP=MATE
      openbox >>"$work/wm.log" 2>&1 &
      pids+=($!)
      caja -n --force-desktop >>"$work/desktop.log" 2>&1 &
      pids+=($!)
      ;;
    cinnamon)
      export XDG_CURRENT_DESKTOP=X-Cinnamon XDG_SESSION_TYPE=x11
      gsettings set org.cinnamon.desktop.screensaver lock-enabled false 2>/dev/null
      gsettings set org.cinnamon.desktop.session idle-delay 0 2>/dev/null
      setsid cinnamon-session --session cinnamon >>"$work/desktop.log" 2>&1 &
      pids+=(-$! $!)
      session_pids+=(-$!)
      ;;
    kde)
      export KDE_FULL_SESSION=true KDE_SESSION_VERSION=5 XDG_CURRENT_DESKTOP=KDE QT_QPA_PLATFORM=xcb
      openbox >>"$work/wm.log" 2>&1 &
      pids+=($!)
      session_pids+=($!)
      "$kactivitymanagerd" >>"$work/kam.log" 2>&1 &
      pids+=($!)
      session_pids+=($!)
      plasmashell --no-respawn >>"$work/desktop.log" 2>&1 &
      pids+=($!)
      session_pids+=($!)
      wait_for 60 plasma 'print(desktops().length)' >/dev/null 2>&1 ||
        desktop_did_not_start "plasmashell did not answer: $(tail -5 "$work/desktop.log")"
      ;;
  esac
}
# The end of the session: the X server and the bus go, and with them every
# client; what was in the runtime folder goes too.
end_session() {
  kill -TERM "$xvfb_pid"
  wait "$xvfb_pid" 2>/dev/null
  local pid
  for pid in "${session_pids[@]}"; do
    [ "$pid" = "$xvfb_pid" ] && continue
    kill -TERM -- "$pid" 2>/dev/null
  done
  sleep 1
  rm -rf "${XDG_RUNTIME_DIR:?}"/* "${XDG_RUNTIME_DIR:?}"/.[!.]*
}
start_dayarc() {
  (cd "$work" && exec env DAYARC_FRAME_TIME=1718877600,43200 "$program" >"$work/stdout" 2>>"$work/stderr") &
  pid=$!
  pids+=($pid)
  started=$SECONDS
  wait_for 30 test -s "$frames/Wallpaper.bmp" || fail "no frame file; stderr: $(cat "$work/stderr")"
}

start_session
make_user_picture 1280x800
# The desktop icons stand in the left column; Cinnamon's panel runs along
# the bottom edge.
crop=160,0,1120,800
[ $desktop = cinnamon ] && crop=0,0,1280,750
# Plasma's panel runs along the bottom edge.
[ $desktop = kde ] && crop=0,0,1280,740
set_user_picture() {
  case $desktop in
    xfce)
      local workspace
      for workspace in 0 1 2 3; do
        xfconf-query -c xfce4-desktop -p $backdrop/workspace$workspace/last-image -n -t string -s "$user_png" &&
          xfconf-query -c xfce4-desktop -p $backdrop/workspace$workspace/image-style -n -t int -s 3 || return 1
      done
      ;;
    mate) gsettings set org.mate.background picture-options scaled &&
      gsettings set org.mate.background picture-filename "$user_png" ;;
    cinnamon) gsettings set org.cinnamon.desktop.background picture-options scaled &&
      gsettings set org.cinnamon.desktop.background picture-uri "file://${user_png// /%20}" ;;
    kde) plasma "var ds = desktops(); for (var i = 0; i < ds.length; i++) { var d = ds[i];
      d.wallpaperPlugin = 'org.kde.image'; d.currentConfigGroup = ['Wallpaper', 'org.kde.image', 'General'];
      d.writeConfig('Image', 'file://$user_png'); }" ;;
  esac
}
show_user_picture set_user_picture

start_dayarc
wait_for 60 shows "$frames/Wallpaper.bmp" || fail "the first session's frame does not show: $(cat "$work/compare.txt")"
end_session
wait_for 5 has_ended "$pid" || fail "dayarc still runs 5 s after the X server ended"
wait "$pid"
[ -s "$XDG_STATE_HOME/dayarc/previous-wallpaper" ] || fail "the user's picture was not kept"

start_session
# The desktop is up when it has drawn what its settings name (or cleared
# them): give it the time a log-in gives it.
sleep 3
[ $desktop = cinnamon ] && sleep 5
case $desktop in
  xfce) echo "in the new session the backdrop names $(xfconf-query -c xfce4-desktop -p $backdrop/workspace0/last-image)" ;;
  mate) echo "in the new session picture-filename is $(gsettings get org.mate.background picture-filename)" ;;
  cinnamon) echo "in the new session picture-uri is $(gsettings get org.cinnamon.desktop.background picture-uri)" ;;
  kde) echo "in the new session Plasma's image is $(plasma_image)" ;;
esac
start_dayarc
wait_for 5 shows "$frames/Wallpaper.bmp" ||
  fail "the new run's first frame is not on the screen within 5 s: $(cat "$work/compare.txt"); stderr: $(cat "$work/stderr")"
echo "the new run's first frame shows after $((SECONDS - started)) s"
if [ -n "$render" ]; then
  DAYARC_FRAME_TIME=1718877600 render_frame "$work/render.bmp" 1280x800
  shows "$work/render.bmp" || fail "the screen is not dayarc-render's frame: $(cat "$work/compare.txt")"
fi
# The desktop's own setting names the frame on the screen, by a name in the
# runtime folder.
if [ $desktop = kde ]; then
  shown=$(plasma_image | sed -n "s|^('file://\(.*\)',)\$|\1|p")
  case $shown in
    "$frames"/*) cmp -s "$shown" "$frames/Wallpaper.bmp" || fail "Plasma names $shown, not the frame" ;;
    *) fail "Plasma's setting is $(plasma_image), not a frame in $frames" ;;
  esac
fi
kill -TERM $pid
wait $pid
status=$?
[ $status = 0 ] || fail "exit status $status after SIGTERM; stderr: $(cat "$work/stderr")"
wait_for 30 shows "$user_bmp" || fail "the user's picture of before did not come back: $(cat "$work/compare.txt")"
if [ $desktop = kde ]; then
  [ "$(plasma_image)" = "('file://$user_png',)" ] || fail "after the stop Plasma's setting is $(plasma_image)"
fi
echo "PASS"
