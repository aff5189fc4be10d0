#!/usr/bin/env bash
# Installs the Debian packages that building and testing dayarc need.
# The Windows cross build installs its own (scripts/windows/build.sh).
set -euo pipefail

packages=(
  cmake g++ make pkg-config
  libpng-dev libjpeg-dev zlib1g-dev
  libx11-dev libxrandr-dev libglib2.0-dev libjson-glib-dev
  googletest libgtest-dev libbenchmark-dev
  xvfb x11-apps x11-utils imagemagick
  libglib2.0-bin gsettings-desktop-schemas
  python3 procps xauth
  x11-xserver-utils xrestop
  # The solar tests sweep every zone of the system's time-zone database.
  tzdata
  # KDE Plasma for its end-to-end test: plasma-desktop brings the desktop
  # containment that plasma-workspace alone lacks.
  plasma-desktop plasma-workspace kactivitymanagerd openbox dbus-daemon libglib2.0-bin
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]} == 0)); then
  exit 0
fi
if [[ $(id -u) -ne 0 ]]; then
  echo "Missing packages: ${missing[*]} (run this script as root to install them)" >&2
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
apt-get update -q
apt-get install -y -q --no-install-recommends "${missing[@]}"
