#!/usr/bin/env bash
# Installs the desktops that the end-to-end tests start headless and the
# tools that capture their screens. Separate from install-deps.sh, which holds
# what the build needs: together they are some 1.1 GB (GNOME Shell about
# 420 MB, Cinnamon most of the X11 desktops' 730 MB). Called by
# scripts/test-all.sh.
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
  # XFCE: xfdesktop draws the backdrops that xfconf holds.
  xfdesktop4 xfwm4 xfconf
  # MATE: caja draws org.mate.background.
  caja mate-desktop-common
  # Cinnamon: the whole session, since only csd-background draws its picture.
  cinnamon cinnamon-session cinnamon-settings-daemon cinnamon-desktop-data
  # LXDE and LXQt, under openbox.
  pcmanfm pcmanfm-qt openbox
  # Settings shared between processes, xrandr and the X screenshots.
  dconf-gsettings-backend dconf-service dconf-cli x11-xserver-utils x11-utils x11-apps
  # The light and dark theme: XFCE's settings daemon hands the GTK theme to
  # open windows; zenity is the GTK window whose colours are looked at.
  xfce4-settings zenity
)

. "$(dirname "${BASH_SOURCE[0]}")/install-packages.sh"
install_missing "the desktops" "${packages[@]}"
