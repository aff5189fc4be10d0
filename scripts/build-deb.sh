#!/usr/bin/env bash
# Builds the Debian package dayarc_VERSION_ARCH.deb with debhelper from a
# copy of the sources, and checks it with lintian.
#   scripts/build-deb.sh [OUT_DIR]     (default: ./build/deb)
# The package lands in OUT_DIR; the build itself in OUT_DIR/src. Needs the
# packages of scripts/install-deps.sh deb.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
out="${1:-$root/build/deb}"
mkdir -p "$out"
out="$(cd "$out" && pwd)"

version_of_cmake=$(sed -n 's/^project(dayarc VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")
version_of_debian=$(dpkg-parsechangelog -l "$root/debian/changelog" -S Version)
if [[ "$version_of_cmake" != "$version_of_debian" ]]; then
  echo "build-deb: CMakeLists.txt says $version_of_cmake, debian/changelog says $version_of_debian;" \
    "add a debian/changelog entry (dch -v $version_of_cmake)" >&2
  exit 1
fi

# dpkg-buildpackage writes the package beside the source folder and its own
# files into debian/, so it works on a copy: the tracked files and the new
# ones not ignored, as a fresh clone with the changes at hand would have.
src="$out/src/dayarc-$version_of_debian"
rm -rf "$out/src"
mkdir -p "$src"
if git -C "$root" rev-parse --git-dir >/dev/null 2>&1; then
  git -C "$root" ls-files -z --cached --others --exclude-standard |
    (cd "$root" && xargs -0 sh -c 'for f; do [ ! -e "$f" ] || printf "%s\0" "$f"; done' sh) |
    tar -C "$root" --null -T - -cf - | tar -C "$src" -xf -
else
  tar -C "$root" --exclude='./build*' -cf - . | tar -C "$src" -xf -
fi

jobs=$(nproc)
((jobs > 6)) && jobs=6
(cd "$src" && DEB_BUILD_OPTIONS="parallel=$jobs noautodbgsym" dpkg-buildpackage -b -us -uc --no-sign) >"$out/build.log" 2>&1 ||
  { tail -n 60 "$out/build.log" >&2; echo "build-deb: dpkg-buildpackage failed; the whole log: $out/build.log" >&2; exit 1; }

arch=$(dpkg-architecture -qDEB_HOST_ARCH)
deb="$out/src/dayarc_${version_of_debian}_${arch}.deb"
rm -f "$out"/dayarc_*.deb
mv "$deb" "$out/"
deb="$out/$(basename "$deb")"
rm -f "$out"/src/*.buildinfo "$out"/src/*.changes

echo "build-deb: $deb ($(stat -c %s "$deb") bytes)"
dpkg-deb --field "$deb" Depends | sed 's/^/build-deb: Depends: /'
# Warnings fail as errors do; info and pedantic notes are shown.
lintian --fail-on error,warning --display-info "$deb"
echo "build-deb: lintian: no errors, no warnings"
