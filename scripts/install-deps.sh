#!/usr/bin/env bash
# Installs the Debian packages that dayarc needs, by need:
#   scripts/install-deps.sh run    building and running the program (default)
#   scripts/install-deps.sh deb    also building the Debian package
#                                  (scripts/build-deb.sh): no desktop
#   scripts/install-deps.sh test   also the tests, the benchmarks, the
#                                  desktops' tools and the package's checks
# The Windows cross build installs its own (scripts/windows/build.sh).
# Nothing is installed when everything is there; otherwise root installs the
# missing packages and any other user is told which they are.
set -euo pipefail

need="${1:-run}"
run_packages=(
  cmake g++ make pkg-config
  libpng-dev libjpeg-dev zlib1g-dev
  libx11-dev libxrandr-dev libglib2.0-dev libjson-glib-dev
)
# debian/control's Build-Depends are the run packages; dpkg-buildpackage
# wants build-essential as well, and build-deb.sh checks with lintian.
deb_packages=(
  build-essential debhelper dpkg-dev lintian
)
test_packages=(
  googletest libgtest-dev libbenchmark-dev
  xvfb x11-apps x11-utils imagemagick xauth
  libglib2.0-bin gsettings-desktop-schemas
  python3 procps
  x11-xserver-utils xrestop
  # The X server killed while a rename is held back (strace --inject).
  strace
  # The solar tests sweep every zone of the system's time-zone database; the
  # zone table of config/ is checked against it and CLDR's Windows zones.
  tzdata unicode-cldr-core
  # KDE Plasma for its end-to-end test: plasma-desktop brings the desktop
  # containment that plasma-workspace alone lacks.
  plasma-desktop plasma-workspace kactivitymanagerd openbox dbus-daemon
  # The Debian package in a fresh root (scripts/test-deb.sh); systemd only
  # for systemd-analyze verify.
  debootstrap desktop-file-utils systemd
)
case "$need" in
  run) packages=("${run_packages[@]}") ;;
  deb) packages=("${run_packages[@]}" "${deb_packages[@]}") ;;
  test) packages=("${run_packages[@]}" "${deb_packages[@]}" "${test_packages[@]}") ;;
  *)
    echo "Usage: $0 [run|deb|test]" >&2
    exit 2
    ;;
esac

. "$(dirname "${BASH_SOURCE[0]}")/install-packages.sh"
install_missing "'$need'" "${packages[@]}"
