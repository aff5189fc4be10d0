#!/bin/bash
# The README's package build on a fresh machine: a fresh Debian 12 root made
# with debootstrap, a copy of the sources as a clone has them, and as root
# there the README's two commands, which must install what the build needs
# (and no desktop) and leave dayarc_VERSION_ARCH.deb in build/deb/.
#   deb_build_test.sh SOURCE_DIR WORK_DIR
# Needs root (debootstrap, chroot, mount) and the network to the archive.
set -u
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../e2e/common.sh"
source_dir=$(realpath "$1")
base=$(realpath -m "$2")

require debootstrap chroot git
if [ "$(id -u)" -ne 0 ]; then
  [ -n "${CI:-}" ] && fail "debootstrap and chroot need root"
  echo "SKIP: debootstrap and chroot need root"
  exit $E2E_SKIP
fi
. "$here/fresh_root.sh"
make_fresh_root
in_root dpkg-query -W -f='${Package}\n' | sort >"$base/packages-before"

# The tracked files and the new ones not ignored, as in a fresh clone with
# the changes at hand.
mkdir -p "$root_dir/root/dayarc"
git -C "$source_dir" ls-files -z --cached --others --exclude-standard |
  (cd "$source_dir" && xargs -0 sh -c 'for f; do [ ! -e "$f" ] || printf "%s\0" "$f"; done' sh) |
  tar -C "$source_dir" --null -T - -cf - | tar -C "$root_dir/root/dayarc" -xf - || fail "cannot copy the sources"

cat >"$root_dir/root/build.sh" <<'README'
cd /root/dayarc
bash scripts/install-deps.sh deb
bash scripts/build-deb.sh
README
started=$SECONDS
in_root env HOME=/root bash -e /root/build.sh >"$base/build.log" 2>&1 ||
  fail "the README's package build in a fresh root: $(tail -n 15 "$base/build.log")"
echo "install-deps.sh deb and build-deb.sh in the fresh root: $((SECONDS - started)) s"

deb=$(ls "$root_dir"/root/dayarc/build/deb/dayarc_*.deb 2>/dev/null)
[ -n "$deb" ] || fail "no dayarc_*.deb in build/deb: $(tail -n 15 "$base/build.log")"
echo "built: ${deb#"$root_dir"} ($(stat -c %s "$deb") bytes)"

in_root dpkg-query -W -f='${Package}\n' | sort >"$base/packages-after"
added=$(comm -13 "$base/packages-before" "$base/packages-after")
count=$(wc -w <<<"$added")
size=$(for p in $added; do in_root dpkg-query -W -f='${Installed-Size}\n' "$p"; done | awk '{ s += $1 } END { print int(s / 1024) }')
echo "the build installed $count packages ($size MB)"
# A package build needs no desktop, no display server and no test tool.
desktop=$(grep -xE 'plasma-.*|kwin-.*|xfdesktop4|caja|cinnamon|gnome-shell|xvfb|xserver-xorg-core|googletest|libgtest-dev' \
  <<<"$added" | tr '\n' ' ')
[ -z "$desktop" ] || fail "the package build installed what only the tests need: $desktop"
echo "PASS: the README's commands built ${deb##*/} in a fresh Debian 12 root"
