#!/usr/bin/env bash
# Installs the desktops whose bindings the end-to-end tests prove on the
# real thing under Xvfb: XFCE, MATE, Cinnamon, LXDE and LXQt (about 600 MB;
# Cinnamon is most of it). scripts/test-all.sh runs it after install-deps.sh.
set -euo pipefail

packages=(
  # XFCE: xfdesktop draws the backdrops that xfconf holds.
  xfdesktop4 xfwm4 xfconf
  # MATE: caja draws org.mate.background.
  caja mate-desktop-common
  # Cinnamon: the whole session, since only csd-background draws its picture.
  cinnamon cinnamon-session cinnamon-settings-daemon cinnamon-desktop-data
  # LXDE and LXQt, under openbox.
  pcmanfm pcmanfm-qt openbox
  # Settings shared between processes, the buses, xrandr and the screenshots.
  dconf-gsettings-backend dconf-service dconf-cli dbus-daemon libglib2.0-bin
  x11-xserver-utils x11-utils x11-apps imagemagick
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
