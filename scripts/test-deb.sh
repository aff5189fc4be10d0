#!/usr/bin/env bash
# The Debian package: built and checked with lintian (scripts/build-deb.sh),
# then installed, run and purged in a fresh Debian 12 root made with
# debootstrap (tests/packaging/deb_install_test.sh; about a minute, most of
# it debootstrap).
#   scripts/test-deb.sh [OUT_DIR]     (default: ./build/deb)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
out="${1:-$root/build/deb}"
"$root/scripts/build-deb.sh" "$out"
deb=$(ls "$out"/dayarc_*.deb)
exec bash "$root/tests/packaging/deb_install_test.sh" "$deb" "$out/root"
