#!/bin/bash
# A desktop whose helper stops answering (it sleeps for ever) while dayarc
# runs: the polite stop still ends the program quickly with exit status 0,
# says that the wallpaper of before could not be handed back and keeps it;
# the next start, with the helper answering again, hands that picture back.
# The helpers (xfconf-query, gsettings, pcmanfm-qt) are stood in for by one
# script that keeps their settings in files, as the desktop's daemon would.
#   hung_helper_test.sh DAYARC X11_ROOT_TOOL COMPARE_ROOT BINDING
set -u
. "$(dirname "$0")/common.sh"
dayarc=$1 binding=$4

require Xvfb
start_xvfb 1024x768x24
install_program "$dayarc"
unset XDG_CURRENT_DESKTOP
export XDG_CONFIG_HOME="$work/config" FAKE_STORE="$work/store"
mkdir -p "$XDG_CONFIG_HOME" "$FAKE_STORE" "$work/temp" "$work/fake"

cat >"$work/fake/helper" <<'EOF'
#!/bin/bash
# Hung: never answers, as a desktop daemon that stopped would leave it.
[ -e "$FAKE_STORE/hang" ] && exec sleep infinity
store=$FAKE_STORE
key() { printf '%s' "$*" | tr '/ ' '%_'; }
case ${0##*/} in
  gsettings)
    f="$store/gs-$(key "$2 $3")"
    case $1 in
      list-keys) exit 0 ;;
      get) if [ -e "$f" ]; then cat "$f"; else echo "'default-$3'"; fi ;;
      set) printf '%s\n' "$4" >"$f" ;;
      reset) rm -f "$f" ;;
    esac ;;
  xfconf-query)
    [ "$1" = -l ] && exit 0
    channel=$2
    [ "$3" = -l ] && { cd "$store" && ls | sed -n "s/^xf-$channel-//p" | tr '%' '/'; exit 0; }
    f="$store/xf-$channel-$(key "$4")"
    case ${5:-} in
      -r) rm -f "$f" ;;
      -n) printf '%s\n' "$9" >"$f" ;;
      *) [ -e "$f" ] || exit 1; cat "$f" ;;
    esac ;;
  pcmanfm-qt)
    profile="$XDG_CONFIG_HOME/pcmanfm-qt/lxqt/settings.conf"
    mkdir -p "${profile%/*}"
    picture=$(grep '^Wallpaper=' "$profile" 2>/dev/null | cut -d= -f2-)
    mode=stretch
    for arg; do
      case $arg in
        --set-wallpaper=*) picture=${arg#*=} ;;
        --wallpaper-mode=*) mode=${arg#*=} ;;
      esac
    done
    printf '[Desktop]\nWallpaper=%s\nWallpaperMode=%s\n' "$picture" "$mode" >"$profile"
    ;;
esac
EOF
chmod +x "$work/fake/helper"
for name in gsettings xfconf-query pcmanfm-qt; do ln -s helper "$work/fake/$name"; done
export PATH="$work/fake:$PATH"
user_picture="$work/user picture.png"
: >"$user_picture"

# The picture the desktop names now, as the binding's setting holds it.
case $binding in
  xfce)
    property=/backdrop/screen0/monitorscreen/workspace0/last-image
    xfconf-query -c xfce4-desktop -p $property -n -t string -s "$user_picture"
    shown() { xfconf-query -c xfce4-desktop -p $property; } ;;
  mate)
    gsettings set org.mate.background picture-filename "'$user_picture'"
    shown() { gsettings get org.mate.background picture-filename; } ;;
  cinnamon)
    gsettings set org.cinnamon.desktop.background picture-uri "'file://$user_picture'"
    shown() { gsettings get org.cinnamon.desktop.background picture-uri; } ;;
  lxqt)
    pcmanfm-qt --profile=lxqt --set-wallpaper="$user_picture" --wallpaper-mode=fit
    shown() { grep '^Wallpaper=' "$XDG_CONFIG_HOME/pcmanfm-qt/lxqt/settings.conf" | cut -d= -f2-; } ;;
  *) fail "no stand-in for the $binding binding's helper" ;;
esac
before=$(shown)
case $before in *"user picture.png"*) ;; *) fail "the user's picture was not set: $before" ;; esac
shows_frame() { case $(shown) in *.dayarc-*Wallpaper.bmp*) return 0 ;; esac; return 1; }
saved="$XDG_STATE_HOME/dayarc/previous-wallpaper"

start_program() {
  (cd "$work" && exec env TMPDIR="$work/temp" DAYARC_DESKTOP=$binding "$program" >"$work/stdout" 2>"$work/stderr") &
  pid=$!
  pids+=($pid)
  # The run before left its frame named, not its file.
  wait_for 30 test -s "$work/temp/Wallpaper.bmp" || fail "no frame written; stderr: $(cat "$work/stderr")"
  wait_for 30 shows_frame || fail "no frame set; stderr: $(cat "$work/stderr")"
  wait_for 30 grep -q "^Desktop: $binding" "$work/stdout" || fail "not the $binding binding: $(cat "$work/stdout")"
}

# Whether the program has ended; its exit status is then in $status.
ended() {
  own_child $pid && [ "$(ps -o stat= -p $pid | cut -c1)" != Z ] && return 1
  wait $pid
  status=$?
}

start_program
touch "$FAKE_STORE/hang"
stopped_at=$(date +%s%N)
kill -TERM $pid
# The whole exit path must fit in 5 s however the helper behaves (a
# service manager's stop waits little longer before it kills).
wait_for 5 ended || fail "still running 5 s after SIGTERM with the helper hung; stderr: $(cat "$work/stderr")"
echo "ended $((($(date +%s%N) - stopped_at) / 1000000)) ms after SIGTERM with the helper hung"
[ "$status" = 0 ] || fail "exit status $status; stderr: $(cat "$work/stderr")"
grep -q "could not be handed back; it is kept in $saved for the next start" "$work/stderr" ||
  fail "the failed hand-back was not said: $(cat "$work/stderr")"
grep -q "of the stop and was ended" "$work/stderr" || fail "the ended helper was not said: $(cat "$work/stderr")"
[ -s "$saved" ] || fail "the wallpaper of before was not kept"
sed 's/^/said: /' "$work/stderr"
[ "$(ls -A "$work/temp")" = "" ] || fail "left in the temporary folder: $(ls -A "$work/temp")"

# The helper answers again: the next run finds its frame and hands the
# user's picture back.
rm "$FAKE_STORE/hang"
start_program
kill -TERM $pid
wait_for 30 ended || fail "the second run did not end"
[ "$status" = 0 ] || fail "exit status $status of the second run; stderr: $(cat "$work/stderr")"
[ "$(shown)" = "$before" ] || fail "the user's picture did not come back: $(shown), not $before"
[ ! -e "$saved" ] || fail "the kept wallpaper stays after it was handed back"
echo "PASS"
