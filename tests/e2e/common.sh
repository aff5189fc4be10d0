# Shared by the end-to-end scripts: a work folder, an Xvfb of our own, and
# cleanup of everything on every way out. Sourced, never run.

E2E_SKIP=77
work=$(mktemp -d "${TMPDIR:-/tmp}/dayarc-e2e.XXXXXX")
pids=()
mounts=()
# Each test is a user of its own: the one-copy lock, the wallpaper folder
# and what is kept between runs live here, so tests may run side by side.
mkdir -m 700 "$work/runtime" "$work/home"
export XDG_RUNTIME_DIR="$work/runtime" XDG_STATE_HOME="$work/home/.local/state" HOME="$work/home"

# Whether process $1 is still one this script started. Process numbers wrap
# (at 32768 on many machines) while the other tests fork, so a number from
# the list of one that has ended may well be another test's process by now.
own_child() { [ "$(ps -o ppid= -p "$1" 2>/dev/null | tr -d ' ')" = "$$" ]; }

cleanup() {
  local pid mount
  for pid in "${pids[@]}"; do
    own_child "$pid" || continue
    kill -KILL "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
  done
  for mount in "${mounts[@]}"; do
    umount "$mount" 2>/dev/null || umount -l "$mount" 2>/dev/null
  done
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# Nothing of the session that runs the tests: its bus, its forced binding.
unset DBUS_SESSION_BUS_ADDRESS DAYARC_DESKTOP

# The desktop's own processes a test stands on ("PID NAME" each, by
# watch_desktop). When one has ended by the time the test fails, the
# desktop crashed under it: that is said, and the status is
# $E2E_DESKTOP_LOST, which retry_lost_desktop.sh runs once more.
E2E_DESKTOP_LOST=75
desktop_processes=()
watch_desktop() { desktop_processes+=("$1 $2"); }
desktop_lost() {
  local entry pid name state
  for entry in "${desktop_processes[@]}"; do
    read -r pid name <<<"$entry"
    state=$(ps -o stat= -p "$pid" 2>/dev/null)
    case $state in
      "" | Z*)
        echo "$name (process $pid)"
        return 0
        ;;
    esac
  done
  return 1
}

fail() {
  echo "FAIL: $*" >&2
  local lost
  if lost=$(desktop_lost); then
    echo "DESKTOP LOST: $lost ended while the test ran: the desktop itself crashed, not dayarc" >&2
    exit $E2E_DESKTOP_LOST
  fi
  exit 1
}

# A desktop that never came up, started while no dayarc ran: like a crash,
# the desktop's own failure, said as such and run once more.
desktop_did_not_start() {
  echo "FAIL: $*" >&2
  echo "DESKTOP LOST: the desktop did not come up, with no dayarc running: not dayarc's failure" >&2
  exit $E2E_DESKTOP_LOST
}

# A missing tool fails the test on CI and skips it elsewhere.
require() {
  local tool
  for tool in "$@"; do
    if ! command -v "$tool" >/dev/null 2>&1; then
      if [ -n "${CI:-}" ]; then fail "$tool is missing"; fi
      echo "SKIP: $tool is missing"
      exit $E2E_SKIP
    fi
  done
}

# Held until the script ends: a path the whole machine shares (nobody's
# /tmp/dayarc-<uid>, /tmp/Wallpaper.bmp) is used by one test at a time, also
# when another checkout's suite runs beside this one. ctest's RESOURCE_LOCK
# only orders the tests of one ctest.
machine_lock() {
  local file=/run/lock/dayarc-e2e-$1.lock
  [ -d /run/lock ] && [ -w /run/lock ] || file=/tmp/dayarc-e2e-$1.lock
  exec {machine_lock_fd}>>"$file" || fail "cannot open the lock $file"
  if ! flock -n "$machine_lock_fd"; then
    echo "waiting for $file: another suite on this machine uses the same shared paths"
    flock -w 240 "$machine_lock_fd" || fail "$file stayed taken for 4 minutes"
  fi
}

# The unprivileged user a test runs the program as: sets user, uid and group.
# Only root can be someone else; elsewhere the test is skipped (failed on CI).
other_user() {
  if [ "$(id -u)" != 0 ]; then
    [ -n "${CI:-}" ] && fail "needs root, to be another user"
    echo "SKIP: needs root, to be another user"
    exit $E2E_SKIP
  fi
  user=nobody
  uid=$(id -u $user) || fail "there is no user $user"
  group=$(id -gn $user)
}

# GNOME's settings on Debian's keyfile backend in the test's own folder,
# and the background schema in $schema; a test without the schema is
# skipped (in CI it fails).
use_gsettings_keyfile() {
  export XDG_CURRENT_DESKTOP=GNOME GSETTINGS_BACKEND=keyfile XDG_CONFIG_HOME="$work/config"
  mkdir -p "$XDG_CONFIG_HOME" "$work/temp"
  schema=org.gnome.desktop.background
  if ! gsettings list-keys $schema >/dev/null 2>&1; then
    [ -n "${CI:-}" ] && fail "the schema $schema is missing (gsettings-desktop-schemas)"
    echo "SKIP: the schema $schema is missing"
    exit $E2E_SKIP
  fi
}

# The local file that picture-uri of the GSettings schema $1 names; "" for
# anything else.
gsettings_shown_path() {
  /usr/bin/python3 -c '
import ast, sys, urllib.parse
uri = ast.literal_eval(sys.argv[1])
print(urllib.parse.unquote(uri[len("file://"):]) if uri.startswith("file:///") else "")
' "$(gsettings get "$1" picture-uri)"
}

# Waits for a condition (a command) for at most $1 seconds. The limit only
# turns a hang into a failure; nothing is measured by it.
wait_for() {
  local limit=$1
  shift
  local deadline=$((SECONDS + limit))
  until "$@"; do
    [ $SECONDS -lt $deadline ] || return 1
    sleep 0.05
  done
}

# Mounts a tmpfs of size $2 on the new folder $1, unmounted on the way out;
# where none can be mounted the test fails on CI and is skipped elsewhere.
mount_tmpfs() {
  local folder=$1 size=$2
  mkdir "$folder"
  if ! mount -t tmpfs -o "size=$size,mode=0700" dayarc-e2e "$folder" 2>"$work/mount.log"; then
    [ -n "${CI:-}" ] && fail "cannot mount a tmpfs: $(cat "$work/mount.log")"
    echo "SKIP: cannot mount a tmpfs: $(cat "$work/mount.log")"
    exit $E2E_SKIP
  fi
  mounts+=("$folder")
}

# Starts Xvfb of geometry $1 on a display number it picks itself (the
# lowest free one), or on number $2; sets DISPLAY and xvfb_pid.
start_xvfb() {
  local geometry=$1
  require Xvfb
  if [ -n "${2:-}" ]; then
    Xvfb ":$2" -screen 0 "$geometry" -br -nolisten tcp -noreset 2>"$work/xvfb.log" &
    xvfb_pid=$!
    pids+=($xvfb_pid)
    wait_for 20 xdpyinfo -display ":$2" >/dev/null 2>&1 || fail "Xvfb did not start on :$2: $(cat "$work/xvfb.log")"
    DISPLAY=":$2"
    export DISPLAY
    return
  fi
  : >"$work/display"
  Xvfb -displayfd 9 -screen 0 "$geometry" -br -nolisten tcp -noreset 9>"$work/display" 2>"$work/xvfb.log" &
  xvfb_pid=$!
  pids+=($xvfb_pid)
  wait_for 20 test -s "$work/display" || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
  DISPLAY=":$(head -n1 "$work/display")"
  export DISPLAY
}

# The number of clients the X server holds, and the pixmaps they hold
# between them ("clients pixmaps"); xrestop counts itself as one client.
x_resources() {
  xrestop -b -m 1 2>/dev/null |
    awk '/^[0-9]+ - / { clients++ } /^[[:space:]]*pixmaps *:/ { pixmaps += $3 } END { print clients + 0, pixmaps + 0 }'
}

# Whether the server's clients and pixmaps come to "$1" within a few
# seconds: a frame's old pixmap goes a moment after the new one is shown,
# while one left behind stays for good.
x_resources_come_to() {
  resources_are() { [ "$(x_resources)" = "$1" ]; }
  wait_for 10 resources_are "$1"
}

# The program copied into a folder of its own, so that its Config.ini is
# written there and not in the build tree.
install_program() {
  mkdir -p "$work/bin"
  cp "$1" "$work/bin/dayarc"
  program="$work/bin/dayarc"
}

# The Config.ini the program started from folder $1 (default $work) wrote or
# read: beside it in bin/ when one lies there, else in the user's
# configuration folder under $1.
config_of() {
  find "${1:-$work}" -name Config.ini -type f -print -quit 2>/dev/null
}
config_written() { [ -s "$(config_of "$1")" ]; }

# The frame dayarc-render paints at $2 ("WxH") for the moment
# $DAYARC_FRAME_TIME, with the Config.ini of the installed program, into $1.
render_frame() {
  local moment
  moment=$(TZ=UTC date -d "@$DAYARC_FRAME_TIME" '+%Y-%m-%d %H:%M:%S')
  TZ=UTC "$render" --config "$(config_of)" --size "$2" --at "$moment" -o "$1" 2>"$work/render.log" ||
    fail "dayarc-render --size $2 failed: $(cat "$work/render.log")"
}

# "width height bits-per-pixel" of a BMP file.
bmp_geometry() {
  local size depth
  size=$(od -An -t d4 -j 18 -N 8 "$1")
  depth=$(od -An -t u2 -j 28 -N 2 "$1")
  echo $size $depth
}

file_size() { stat -c %s "$1"; }

# Whether our child process has ended (a zombie until it is waited for).
has_ended() {
  local state
  state=$(ps -o stat= -p "$1")
  [ -z "$state" ] || [ "${state#Z}" != "$state" ]
}

# The entries of a folder, one a line, sorted.
entries() { (cd "$1" && LC_ALL=C ls -A); }

# A headless GNOME Shell's two buses, under $user_dir/runtime: a session bus
# of its own, and a second one standing in for the system bus (GNOME Shell
# asks it for logind, accounts and the like, and copes with their absence).
# Sets session, the environment of the user's programs in it, with TZ=$1
# and the Wayland display $2 (dayarc-e2e unless given: dayarc's one-copy
# lock is per user and display, so a test whose copies must not meet
# another test's names its own), and gnome_bus_pids.
start_gnome_buses() {
  local bus
  gnome_display=${2:-dayarc-e2e}
  gnome_bus_pids=()
  for bus in "$user_dir/runtime/bus" "$user_dir/runtime/system-bus"; do
    as_user dbus-daemon --session --nofork --address="unix:path=$bus" >>"$work/$(basename "$bus").log" 2>&1 &
    pids+=($!)
    gnome_bus_pids+=($!)
    wait_for 10 test -S "$bus" || fail "dbus-daemon did not start: $(cat "$work/$(basename "$bus").log")"
  done
  session=(DBUS_SESSION_BUS_ADDRESS="unix:path=$user_dir/runtime/bus" WAYLAND_DISPLAY=$gnome_display
    XDG_CURRENT_DESKTOP=GNOME XDG_SESSION_TYPE=wayland TZ="$1")
}
in_session() { (as_user "${session[@]}" "$@"); }
shell_call() { in_session gdbus call --session --timeout 5 -d org.gnome.Shell -o /org/gnome/Shell "$@"; }

# GNOME Shell, headless, on the buses of start_gnome_buses, with the
# monitors of its arguments (--virtual-monitor WxH...); its log goes to
# $work/shell.log, its process is $shell_pid.
start_gnome_shell() {
  as_user "${session[@]}" DBUS_SYSTEM_BUS_ADDRESS="unix:path=$user_dir/runtime/system-bus" \
    gnome-shell --headless "$@" --no-x11 --wayland-display="$gnome_display" >>"$work/shell.log" 2>&1 &
  shell_pid=$!
  pids+=($shell_pid)
}

# Until GNOME Shell answers on the session bus with its overview closed: it
# starts in the overview, which hides the background, and opens it at the
# end of its start-up animation, so it is closed until it stays closed.
# The tests start the shell while no dayarc runs, so a shell that does not
# come up (now and then one hangs in its start on a busy machine) is the
# desktop's failure, and the test runs once more.
wait_for_gnome_shell() {
  shell_ready() { shell_call -m org.freedesktop.DBus.Properties.Get org.gnome.Shell OverviewActive >/dev/null 2>&1; }
  wait_for 90 shell_ready || desktop_did_not_start "GNOME Shell does not answer: $(tail -5 "$work/shell.log")"
  close_overview() {
    shell_call -m org.freedesktop.DBus.Properties.Set org.gnome.Shell OverviewActive '<false>' >/dev/null 2>&1
    sleep 1
    [ "$(shell_call -m org.freedesktop.DBus.Properties.Get org.gnome.Shell OverviewActive 2>/dev/null)" = "(<false>,)" ]
  }
  wait_for 60 close_overview || desktop_did_not_start "the overview stays open: $(tail -3 "$work/shell.log")"
}

# The local file that GNOME's picture-uri names ("" for none).
gnome_picture_path() {
  /usr/bin/python3 -c '
import ast, sys, urllib.parse
uri = ast.literal_eval(sys.argv[1])
print(urllib.parse.unquote(uri[len("file://"):]) if uri.startswith("file:///") else "")
' "$(in_session gsettings get org.gnome.desktop.background picture-uri)"
}

# The whole screen of GNOME Shell, in $work/shot.ppm.
shoot_gnome() {
  rm -f "$user_dir/temp/shot.png"
  in_session gnome-screenshot -f "$user_dir/temp/shot.png" 2>>"$work/screenshot.log" &&
    convert "$user_dir/temp/shot.png" "$work/shot.ppm" && rm -f "$user_dir/temp/shot.png"
}
