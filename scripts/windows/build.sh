#!/bin/sh
# Cross-builds dayarc.exe and its tests for 64-bit Windows with Debian's
# MinGW-w64 and runs the tests under Wine on Xvfb.
#
#   scripts/windows/build.sh [BUILD_DIR]        (default /tmp/build-win)
#
# Libraries for the target (libpng, libjpeg-turbo, GoogleTest) are built from
# Debian's own sources into BUILD_DIR/deps and reused when present; the Wine
# prefix is BUILD_DIR/wine. Run as root, the script installs the Debian
# packages it needs first. Extra CMake options: DAYARC_CMAKE_ARGS.
# DAYARC_ASSET_DIR, when set, is handed to both builds.
set -eu

here=$(cd "$(dirname "$0")" && pwd)
source_dir=$(cd "$here/../.." && pwd)
build_dir=${1:-/tmp/build-win}
mkdir -p "$build_dir"
build_dir=$(cd "$build_dir" && pwd)
deps_dir=$build_dir/deps
jobs=$(nproc 2>/dev/null || echo 2)
[ "$jobs" -le 6 ] || jobs=6

now() { date +%s; }
step_start=$(now)
report() {
  t=$(now)
  echo "dayarc-windows: $1 took $((t - step_start)) s"
  step_start=$t
}

# --- Debian packages --------------------------------------------------------
packages="cmake make g++ g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 \
  libz-mingw-w64-dev wine wine64 xvfb xauth dpkg-dev nasm googletest python3 \
  libpng-dev libjpeg-dev libx11-dev libxrandr-dev libgtest-dev pkg-config \
  libglib2.0-dev xserver-xephyr x11-apps x11-utils nsis"
missing=""
for p in $packages; do
  dpkg-query -W -f='${Status}\n' "$p" 2>/dev/null | grep -q '^install ok installed$' || missing="$missing $p"
done
if [ -n "$missing" ]; then
  if [ "$(id -u)" -ne 0 ]; then
    echo "dayarc-windows: missing Debian packages:$missing (run as root to install them)" >&2
    exit 1
  fi
  echo "dayarc-windows: installing Debian packages:$missing"
  apt-get update
  DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=900 install -y --no-install-recommends $missing
fi
report "packages"

# --- Sources of libpng and libjpeg-turbo -----------------------------------
# apt-get source needs deb-src entries; when the machine has none, add them
# for the Debian archives it already uses, same suites and keys.
have_deb_src() {
  grep -qhsE '^[[:space:]]*(deb-src[[:space:]]|Types:.*deb-src)' \
    /etc/apt/sources.list /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources >/dev/null
}
add_deb_src() {
  target=/etc/apt/sources.list.d/dayarc-deb-src.sources
  echo "dayarc-windows: apt-get source needs deb-src entries and this machine has none:" \
    "adding them for the Debian archives it already uses, in /etc/apt/sources.list.d/dayarc-deb-src.*" >&2
  : >"$target.new"
  for f in /etc/apt/sources.list.d/*.sources; do
    if [ ! -f "$f" ] || [ "$f" = "$target" ]; then continue; fi
    # One deb822 stanza at a time; only stanzas of Debian's own archives
    # (signed with the Debian archive keyring) are copied.
    awk 'BEGIN { RS = ""; ORS = "\n\n" }
         /Signed-By:[^\n]*debian-archive-keyring/ && /Types:[^\n]*deb/ {
           sub(/Types:[^\n]*/, "Types: deb-src"); print }' "$f" >>"$target.new"
  done
  for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -f "$f" ] || continue
    awk '$1 == "deb" && /debian/ { $1 = "deb-src"; print }' "$f" >>"$target.new"
  done
  if [ -s "$target.new" ]; then
    # One-line entries cannot share a deb822 file.
    if grep -q '^deb-src ' "$target.new"; then
      mv "$target.new" /etc/apt/sources.list.d/dayarc-deb-src.list
    else
      mv "$target.new" "$target"
    fi
    apt-get update >&2
  else
    rm -f "$target.new"
    echo "dayarc-windows: no Debian archive found in the apt sources to derive deb-src entries from" >&2
    exit 1
  fi
}

fetch_source() {
  # $1 source package; prints the unpacked folder.
  mkdir -p "$build_dir/src"
  found=$(find "$build_dir/src" -maxdepth 1 -type d -name "$1-*" | head -n 1)
  if [ -z "$found" ]; then
    if ! have_deb_src; then
      [ "$(id -u)" -eq 0 ] || { echo "dayarc-windows: no deb-src entry; run as root to add one" >&2; exit 1; }
      add_deb_src >&2
    fi
    # The newest version first; an archive that lacks its files (a mirror
    # behind the security suite) falls back to the next one listed.
    fetched=no
    for version in "" $(apt-cache showsrc "$1" | awk '/^Version:/ { print $2 }'); do
      wanted=$1${version:+=$version}
      if (cd "$build_dir/src" && apt-get source -q "$wanted" >&2); then
        fetched=yes
        break
      fi
      rm -rf "$build_dir/src"/"$1"[-_]*
    done
    [ "$fetched" = yes ] || { echo "dayarc-windows: apt-get source $1 failed" >&2; exit 1; }
    found=$(find "$build_dir/src" -maxdepth 1 -type d -name "$1-*" | head -n 1)
  fi
  [ -n "$found" ] || { echo "dayarc-windows: apt-get source $1 gave no folder" >&2; exit 1; }
  echo "$found"
}

toolchain=$source_dir/cmake/toolchain-mingw-w64.cmake

build_dep() {
  # $1 name, $2 source folder, then CMake options.
  name=$1
  src=$2
  shift 2
  cmake -S "$src" -B "$build_dir/deps-build/$name" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DDAYARC_WINDOWS_DEPS="$deps_dir" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$deps_dir" \
    -DCMAKE_POLICY_DEFAULT_CMP0091=NEW "$@" >"$build_dir/deps-build/$name.log" 2>&1 ||
    { cat "$build_dir/deps-build/$name.log" >&2; exit 1; }
  cmake --build "$build_dir/deps-build/$name" -j "$jobs" --target install >>"$build_dir/deps-build/$name.log" 2>&1 ||
    { tail -n 60 "$build_dir/deps-build/$name.log" >&2; exit 1; }
}

mkdir -p "$deps_dir" "$build_dir/deps-build"
if [ ! -f "$deps_dir/.zlib-done" ]; then
  [ -f /usr/x86_64-w64-mingw32/lib/libz.a ] || { echo "dayarc-windows: libz-mingw-w64-dev is missing" >&2; exit 1; }
  touch "$deps_dir/.zlib-done"
fi
if [ ! -f "$deps_dir/.libpng-done" ]; then
  png_src=$(fetch_source libpng1.6)
  build_dep libpng "$png_src" -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF \
    -DPNG_FRAMEWORK=OFF -DSKIP_INSTALL_PROGRAMS=ON
  touch "$deps_dir/.libpng-done"
fi
if [ ! -f "$deps_dir/.libjpeg-done" ]; then
  jpeg_src=$(fetch_source libjpeg-turbo)
  # SIMD on, as in Debian's own libjpeg62-turbo, so that both builds decode
  # the canvas photograph with the same code.
  build_dep libjpeg "$jpeg_src" -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_TURBOJPEG=OFF -DWITH_SIMD=ON \
    -DREQUIRE_SIMD=ON -DWITH_JPEG8=OFF -DCMAKE_ASM_NASM_COMPILER=nasm
  touch "$deps_dir/.libjpeg-done"
fi
if [ ! -f "$deps_dir/.googletest-done" ]; then
  build_dep googletest /usr/src/googletest -DBUILD_GMOCK=OFF -DINSTALL_GTEST=ON
  touch "$deps_dir/.googletest-done"
fi
report "target libraries (libpng, libjpeg-turbo, GoogleTest)"

# --- The Linux build that the Windows pixels are compared with --------------
# The positional parameters carry the asset option, so a folder name with
# spaces stays one argument.
if [ -n "${DAYARC_ASSET_DIR:-}" ]; then set -- "-DDAYARC_ASSET_DIR=$DAYARC_ASSET_DIR"; else set --; fi
cmake -S "$source_dir" -B "$build_dir/linux" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDAYARC_BUILD_BENCHMARKS=OFF \
  "$@" >"$build_dir/linux-configure.log" 2>&1 || { cat "$build_dir/linux-configure.log" >&2; exit 1; }
linux_targets="dayarc-pixel-probe"
if cmake --build "$build_dir/linux" --target help | grep -q '[. ]dayarc-render$'; then
  linux_targets="$linux_targets dayarc-render"
fi
cmake --build "$build_dir/linux" -j "$jobs" --target $linux_targets
report "Linux build of the comparison programs"

# --- The Windows build ------------------------------------------------------
cmake -S "$source_dir" -B "$build_dir/win" -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DDAYARC_WINDOWS_DEPS="$deps_dir" \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDAYARC_BUILD_BENCHMARKS=OFF -DDAYARC_LINUX_BUILD_DIR="$build_dir/linux" \
  -DPython3_EXECUTABLE=/usr/bin/python3 "$@" ${DAYARC_CMAKE_ARGS:-}
cmake --build "$build_dir/win" -j "$jobs"
report "Windows build"

# --- Wine on Xvfb -------------------------------------------------------------
export WINEPREFIX="$build_dir/wine"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree=;mshtml=;winemenubuilder.exe=d"
export LC_ALL=C.UTF-8

display=99
while [ -e "/tmp/.X$display-lock" ] || [ -e "/tmp/.X11-unix/X$display" ]; do display=$((display + 1)); done
Xvfb ":$display" -screen 0 1366x768x24 -nolisten tcp >"$build_dir/xvfb.log" 2>&1 &
xvfb_pid=$!
cleanup() {
  wineserver -k 2>/dev/null || true
  kill "$xvfb_pid" 2>/dev/null || true
}
trap cleanup EXIT
trap 'exit 130' INT TERM
export DISPLAY=":$display"
for _ in $(seq 50); do
  [ -e "/tmp/.X11-unix/X$display" ] && break
  sleep 0.1
done

# Wine's services outlive the process that starts them and hold on to its
# output; started here with output of their own, they never hold a test's.
# A server left by an earlier run that was stopped hard would keep its own
# environment; it belongs to this build tree's prefix.
wineserver -k </dev/null >/dev/null 2>&1 || true
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  wineboot -i </dev/null >"$build_dir/wineboot.log" 2>&1
fi
# One server for the whole run, so that each test starts in a fraction of a
# second. It can only be made persistent when it starts.
wineserver -w </dev/null >/dev/null 2>&1 || true
wineserver -p </dev/null >/dev/null 2>&1
wine cmd /c exit 0 </dev/null >>"$build_dir/wineboot.log" 2>&1 || true
report "Wine start"

# Every test runs once: a test that fails now and then shows as failed.
ctest --test-dir "$build_dir/win" --output-on-failure -j "$jobs" --output-junit "$build_dir/ctest-junit.xml"
report "tests under Wine"
