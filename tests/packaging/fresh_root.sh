# A fresh Debian 12 root made with debootstrap from this machine's own apt
# sources, for the package's tests. Sourced after tests/e2e/common.sh, with
# $base the folder to work in; make_fresh_root makes $root_dir and in_root
# runs a command in it as root. Needs root and the network to the archive.
suite=bookworm
root_dir="$base/root"
mkdir -p "$base"

unmount_root() {
  local m
  for m in proc dev/pts; do
    mountpoint -q "$root_dir/$m" && umount -l "$root_dir/$m"
  done
  return 0
}
finish() {
  unmount_root
  # Never follow a mount that is still there into the machine's own files.
  if ! findmnt -rno TARGET | grep -q "^$root_dir/"; then rm -rf --one-file-system "$root_dir"; fi
  cleanup
}
trap finish EXIT

in_root() { chroot "$root_dir" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin LC_ALL=C.UTF-8 DEBIAN_FRONTEND=noninteractive "$@"; }

make_fresh_root() {
  # The machine's own Debian archives for this suite, as apt sees them.
  local sources mirror started=$SECONDS
  sources=$(apt-get indextargets --format '$(TARGET_OF) $(REPO_URI) $(CODENAME) $(SUITE) $(COMPONENT)' |
    awk -v s="$suite" '$1 == "deb" && ($3 ~ "^" s || $4 ~ "^" s) { print $2, $3, $5 }' | sort -u)
  [ -n "$sources" ] || fail "no $suite archive in this machine's apt sources"
  mirror=$(awk -v s="$suite" '$2 == s { print $1; exit }' <<<"$sources")
  [ -n "$mirror" ] || fail "no archive of the suite $suite itself among: $sources"

  unmount_root
  rm -rf --one-file-system "$root_dir"
  debootstrap --variant=minbase "$suite" "$root_dir" "$mirror" >"$base/debootstrap.log" 2>&1 ||
    fail "debootstrap failed: $(tail -n 5 "$base/debootstrap.log")"
  echo "debootstrap $suite from $mirror: $((SECONDS - started)) s"

  # Same archives as the machine, one line each.
  rm -f "$root_dir/etc/apt/sources.list"
  awk '{ key = $1 " " $2; comp[key] = comp[key] " " $3 } END { for (k in comp) print "deb " k comp[k] }' <<<"$sources" |
    sort >"$root_dir/etc/apt/sources.list.d/machine.list"
  mount -t proc proc "$root_dir/proc" || fail "cannot mount /proc in the new root"
  in_root apt-get update -q >"$base/apt-update.log" 2>&1 || fail "apt-get update in the new root: $(tail -n 5 "$base/apt-update.log")"
}
