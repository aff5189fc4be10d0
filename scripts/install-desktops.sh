#!/usr/bin/env bash
# Installs the Wayland desktops that the end-to-end tests start headless
# (sway with swaybg, GNOME Shell) and the tools that capture their screens.
# Separate from install-deps.sh, which holds what the build needs: GNOME
# Shell alone is some 420 MB. Called by scripts/test-all.sh.
set -euo pipefail

packages=(
  # sway and any wlroots compositor: the compositor, its background drawer,
  # the output list and screen capture
  sway swaybg wlr-randr grim
  # GNOME Shell headless with a session and a stand-in system bus, and its
  # screen capture
  gnome-shell gnome-screenshot dbus-daemon libglib2.0-bin
  # converting and comparing captures; running the desktops as another user
  imagemagick python3 util-linux procps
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
apt-get -o DPkg::Lock::Timeout=900 install -y -q --no-install-recommends "${missing[@]}"
