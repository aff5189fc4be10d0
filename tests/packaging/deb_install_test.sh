#!/bin/bash
# The Debian package as a new user meets it: installed into a fresh Debian 12
# root made with debootstrap from this machine's own apt sources, run there
# by a new user under Xvfb, and purged again.
#   deb_install_test.sh DEB WORK_DIR
# Shows: apt-get install ./dayarc_*.deb pulls only runtime libraries; the
# first frame reaches the screen; Config.ini is written in the user's
# ~/.config/dayarc/ with LF line ends in UTF-8; a polite stop hands the root
# window back; apt-get purge leaves no file of the package behind. Needs
# root (debootstrap, chroot, mount) and the network to the Debian archive.
set -u
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../e2e/common.sh"
deb=$(realpath "$1")
base=$(realpath -m "$2")

require debootstrap chroot xwd python3 systemd-analyze desktop-file-validate
if [ "$(id -u)" -ne 0 ]; then
  [ -n "${CI:-}" ] && fail "debootstrap and chroot need root"
  echo "SKIP: debootstrap and chroot need root"
  exit $E2E_SKIP
fi
. "$here/fresh_root.sh"
make_fresh_root
# The README's commands as an administrator types them: apt asks before it
# installs, and this answers yes.
echo 'APT::Get::Assume-Yes "true";' >"$root_dir/etc/apt/apt.conf.d/90dayarc-test-yes"
in_root useradd --create-home --shell /bin/bash ada || fail "useradd"

# Everything outside the places that change by themselves, to compare after
# the purge.
listing() {
  (cd "$root_dir" && find . -xdev \( -path ./proc -o -path ./tmp -o -path ./home -o -path ./var/cache -o \
    -path ./var/lib/apt -o -path ./var/lib/dpkg -o -path ./var/log -o -path ./root -o -path ./run \) -prune -o -print |
    LC_ALL=C sort)
}
in_root dpkg-query -W -f='${Package}\n' | sort >"$base/packages-before"
listing >"$base/files-before"

mkdir -p "$root_dir/tmp/package"
cp "$deb" "$root_dir/tmp/package/"
cat >"$root_dir/tmp/package/install.sh" <<'README'
cd /tmp/package
apt-get install ./dayarc_*.deb
README
cat >"$root_dir/tmp/package/purge.sh" <<'README'
apt-get purge dayarc
README
in_root sh -e /tmp/package/install.sh >"$base/apt-install.log" 2>&1 ||
  fail "apt-get install ./dayarc_*.deb: $(tail -n 10 "$base/apt-install.log")"
in_root dpkg-query -W -f='${Package}\n' | sort >"$base/packages-after"
added=$(comm -13 "$base/packages-before" "$base/packages-after" | grep -vx dayarc)
echo "apt-get install pulled:" $added
not_libraries=""
libraries=""
for p in $added; do
  section=$(in_root dpkg-query -W -f='${Section}' "$p")
  # Runtime libraries and the data files that come with them.
  case "$p:$section" in
    lib*:libs | lib*:x11 | lib*:oldlibs | lib*:misc) libraries="$libraries $p" ;;
    *) not_libraries="$not_libraries $p" ;;
  esac
done
# Besides them only what those libraries recommend (GLib: its MIME data and
# xdg-user-dirs), which apt installs by default.
recommended=$(for p in $libraries; do in_root dpkg-query -W -f='${Recommends}\n' "$p"; done | tr ',|' '\n\n' |
  awk '{ print $1 }' | sort -u)
unasked=""
for p in $not_libraries; do
  grep -qx "$p" <<<"$recommended" || unasked="$unasked $p($(in_root dpkg-query -W -f='${Section}' "$p"))"
done
[ -z "$not_libraries" ] || echo "recommended by those libraries:$not_libraries"
not_libraries=$unasked
[ -z "$not_libraries" ] || fail "installed besides runtime libraries:$not_libraries"
listing >"$base/files-installed"
footprint=$(in_root dpkg-query -W -f='${Installed-Size}' dayarc)
echo "installed footprint of dayarc: $footprint KiB"
in_root dpkg -L dayarc >"$base/package-files"

# The session entries: both valid, neither enabled for every user by the
# package, so that only the autostart entry starts dayarc at log-in.
unit="$root_dir/usr/lib/systemd/user/dayarc.service"
[ -f "$unit" ] || fail "no /usr/lib/systemd/user/dayarc.service"
grep -qx 'PartOf=graphical-session.target' "$unit" || fail "the unit is not PartOf=graphical-session.target"
grep -qx 'WantedBy=graphical-session.target' "$unit" || fail "the unit is not WantedBy=graphical-session.target"
mkdir -m 0700 "$work/verify-runtime"
# The program itself lies in the new root, not here; everything else must pass.
XDG_RUNTIME_DIR="$work/verify-runtime" systemd-analyze verify --user --man=no "$unit" >"$work/verify.log" 2>&1
if grep -v 'Command /usr/bin/dayarc is not executable' "$work/verify.log" | grep -q .; then
  fail "systemd-analyze verify: $(cat "$work/verify.log")"
fi
enabled=$(find "$root_dir/etc/systemd/user" -name 'dayarc.service' 2>/dev/null)
[ -z "$enabled" ] || fail "the package enabled the user unit: $enabled"
desktop-file-validate "$root_dir/etc/xdg/autostart/dayarc.desktop" || fail "the autostart entry is not valid"
grep -qx 'Exec="/usr/bin/dayarc"' "$root_dir/etc/xdg/autostart/dayarc.desktop" || fail "the autostart entry does not start /usr/bin/dayarc"

# A first start by the new user, on an X server of the machine's: the
# chroot shares the network namespace, so the server's abstract socket is
# reachable from inside.
start_xvfb 1024x768x24
uid=$(in_root id -u ada)
: >"$base/dayarc.out"
chroot --userspec=ada:ada "$root_dir" env -i HOME=/home/ada USER=ada LOGNAME=ada PATH=/usr/bin:/bin \
  LC_ALL=C.UTF-8 DISPLAY="$DISPLAY" /usr/bin/dayarc >"$base/dayarc.out" 2>&1 &
pid=$!
pids+=($pid)
started=$SECONDS
# Without TMPDIR and XDG_RUNTIME_DIR the file goes to a folder of the
# user's own under /tmp; older builds wrote /tmp/Wallpaper.bmp.
bmp=""
find_the_file() {
  local candidate
  for candidate in "$root_dir/tmp/dayarc-$uid/Wallpaper.bmp" "$root_dir/tmp/Wallpaper.bmp"; do
    [ -s "$candidate" ] && bmp=$candidate && return 0
  done
  return 1
}
wait_for 60 find_the_file || fail "no Wallpaper.bmp after 60 s; output: $(cat "$base/dayarc.out")"
echo "the frame: ${bmp#"$root_dir"}"
shows_the_file() {
  xwd -root -silent -display "$DISPLAY" >"$work/root.xwd" 2>/dev/null &&
    python3 "$here/../e2e/compare_root.py" "$work/root.xwd" "$bmp" >/dev/null 2>&1
}
wait_for 30 shows_the_file || fail "the root window does not show $bmp"
first_frame_s=$((SECONDS - started))
echo "first frame on the screen after $first_frame_s s"

# What waits on other parts of the program is checked to the end, so that
# the purge is checked too.
failed=no
problem() {
  echo "FAIL: $*" >&2
  failed=yes
}
config="$root_dir/home/ada/.config/dayarc/Config.ini"
if [ ! -f "$config" ]; then
  problem "no ~/.config/dayarc/Config.ini for the new user (found: $(cd "$root_dir" && find home/ada usr/bin -name Config.ini))"
else
  # By number: the names of this machine are not those of the new root.
  [ "$(stat -c %u "$config")" = "$uid" ] || problem "Config.ini belongs to uid $(stat -c %u "$config"), not to ada ($uid)"
  if grep -q $'\r' "$config"; then problem "Config.ini has CR LF line ends"; fi
  echo "the new user's Config.ini: ${config#"$root_dir"}"
  if ! iconv -f UTF-8 -t UTF-8 "$config" >/dev/null 2>&1 || ! grep -q '°' "$config"; then
    problem "Config.ini is not UTF-8 with a degree sign: $(od -c "$config" | head -n 3)"
  fi
fi

kill -TERM $pid
wait_for 30 has_ended $pid || fail "dayarc did not end within 30 s of SIGTERM"
wait $pid
status=$?
[ $status -eq 0 ] || problem "a polite stop ended with status $status; output: $(cat "$base/dayarc.out")"
[ ! -e "$bmp" ] || problem "the polite stop left ${bmp#"$root_dir"}"
xwd -root -silent -display "$DISPLAY" >"$work/root.xwd"
python3 "$here/../e2e/compare_root.py" "$work/root.xwd" --colour 000000 >/dev/null ||
  problem "the polite stop did not hand the black root window back"

in_root sh -e /tmp/package/purge.sh >"$base/apt-purge.log" 2>&1 || fail "apt-get purge dayarc: $(tail -n 5 "$base/apt-purge.log")"
left=""
while IFS= read -r path; do
  [ -d "$root_dir$path" ] && continue
  [ -e "$root_dir$path" ] || [ -L "$root_dir$path" ] && left="$left $path"
done <"$base/package-files"
[ -z "$left" ] || fail "left after apt-get purge:$left"
# The purge adds nothing, and removes nothing that is not dayarc's.
listing >"$base/files-after"
added_by_purge=$(comm -13 "$base/files-installed" "$base/files-after")
[ -z "$added_by_purge" ] || fail "apt-get purge made new files: $added_by_purge"
removed_before=$(comm -23 "$base/files-before" "$base/files-after")
[ -z "$removed_before" ] || fail "the install and purge removed files that were there before: $removed_before"
# What stays of the install belongs to the libraries, which stay: their
# files, and the caches their triggers made (GLib's modules, the MIME data);
# nothing that names dayarc, nothing of its session entries.
stray=""
: >"$base/trigger-caches"
for path in $(comm -13 "$base/files-before" "$base/files-after" | sed 's/^\.//'); do
  [ -d "$root_dir$path" ] && continue
  case "$path" in *dayarc*) stray="$stray $path"; continue ;; esac
  in_root dpkg -S "$path" >/dev/null 2>&1 && continue
  case "$path" in
    /var/lib/systemd/deb-systemd-user-helper* | /etc/systemd/user/* | /etc/xdg/autostart/*) stray="$stray $path" ;;
    *) echo "$path" >>"$base/trigger-caches" ;;
  esac
done
if [ -s "$base/trigger-caches" ]; then
  echo "left by the libraries' triggers: $(wc -l <"$base/trigger-caches") files in" \
    $(awk -F/ '{ print "/" $2 "/" $3 "/" $4 }' "$base/trigger-caches" | sort -u)
fi
[ -z "$stray" ] || fail "left after apt-get purge:$stray"
[ "$failed" = no ] || exit 1
echo "PASS: installed into a fresh Debian 12 root ($footprint KiB), first frame after $first_frame_s s, purged without a trace"
