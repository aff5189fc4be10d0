# Shared by the end-to-end scripts of Wayland desktops: a user that is not
# root (sway and GNOME Shell refuse root or misbehave as root) with folders
# of its own, and sway started headless as that user. Sourced after
# common.sh, never run.

# The process groups of the commands started, while their first process is
# still ours: once it has ended, its number may lead another test's group.
end_groups() {
  local pid
  for pid in "${pids[@]}"; do
    own_child "$pid" && kill -KILL -- "-$pid" 2>/dev/null
  done
}
trap 'end_groups; cleanup' EXIT

# A folder the user owns, with its home, runtime, configuration, state and
# temporary folders; sets user_dir and the variables naming them.
make_user_folders() {
  user_dir="$work/user"
  mkdir -p "$user_dir"/{home,runtime,config,state,temp,cache}
  chmod 700 "$user_dir/runtime"
  require setsid
  if [ "$(id -u)" = 0 ]; then
    require setpriv
    # Every folder on the way must let the user through.
    chmod 755 "$work"
    chown -R 65534:65534 "$user_dir"
  fi
}

# Runs a command as that user (root: nobody, through setpriv; anyone else:
# themselves) with a clean environment of the user's own folders plus the
# NAME=VALUE words given before the command, in a process group of its own
# that holds whatever it starts (a desktop's helpers, services the bus
# starts), all ended on the way out. It takes the place of the shell it
# runs in (so that $! is the command's own process): call it with & or
# inside ( ).
as_user() {
  local base=(PATH=/usr/local/bin:/usr/bin:/bin HOME="$user_dir/home" XDG_RUNTIME_DIR="$user_dir/runtime"
    XDG_CONFIG_HOME="$user_dir/config" XDG_STATE_HOME="$user_dir/state" XDG_CACHE_HOME="$user_dir/cache"
    TMPDIR="$user_dir/temp" LANG=C.UTF-8)
  [ -n "${ASAN_OPTIONS:-}" ] && base+=(ASAN_OPTIONS="$ASAN_OPTIONS")
  [ -n "${UBSAN_OPTIONS:-}" ] && base+=(UBSAN_OPTIONS="$UBSAN_OPTIONS")
  if [ "$(id -u)" = 0 ]; then
    exec setsid setpriv --reuid=65534 --regid=65534 --clear-groups env -i "${base[@]}" "$@"
  else
    exec setsid env -i "${base[@]}" "$@"
  fi
}

# The program copied into a folder of the user's, where it writes its
# Config.ini; sets program.
install_user_program() {
  mkdir -p "$user_dir/bin"
  cp "$1" "$user_dir/bin/dayarc"
  [ "$(id -u)" = 0 ] && chown -R 65534:65534 "$user_dir/bin"
  program="$user_dir/bin/dayarc"
}

# Whether a file's stamp (inode and change time) differs from $2.
file_stamp() { stat -c '%i %Z.%z' "$1" 2>/dev/null; }

# Starts sway headless with the configuration file $1; sets SWAYSOCK and
# WAYLAND_DISPLAY (full paths, so that tools of ours reach it as root too).
start_sway() {
  local config=$1
  require sway swaymsg grim
  chmod 644 "$config"
  as_user WLR_BACKENDS=headless WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman \
    sway -c "$config" >"$work/sway.log" 2>&1 &
  pids+=($!)
  sway_pid=$!
  sway_ready() {
    SWAYSOCK=$(ls "$user_dir"/runtime/sway-ipc.*.sock 2>/dev/null | head -n1)
    [ -n "$SWAYSOCK" ] && [ -S "$user_dir/runtime/wayland-1" ] && SWAYSOCK=$SWAYSOCK swaymsg -t get_version >/dev/null 2>&1
  }
  wait_for 30 sway_ready || fail "sway did not start: $(tail -5 "$work/sway.log")"
  WAYLAND_DISPLAY="$user_dir/runtime/wayland-1"
  export SWAYSOCK WAYLAND_DISPLAY
}

# A screenshot of one output as PPM.
shoot_output() { grim -t ppm -o "$1" "$2"; }
