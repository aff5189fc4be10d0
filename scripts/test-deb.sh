#!/usr/bin/env bash
# The Debian package: built and checked with lintian (scripts/build-deb.sh,
# into build/deb), then installed, run and purged in a fresh Debian 12 root
# made with debootstrap (tests/packaging/deb_install_test.sh; about a
# minute, most of it debootstrap); and built again with the README's
# commands in another fresh root (tests/packaging/deb_build_test.sh).
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
bash scripts/build-deb.sh
deb=$(ls build/deb/dayarc_*.deb)
bash tests/packaging/deb_install_test.sh "$deb" build/deb/root
exec bash tests/packaging/deb_build_test.sh . build/deb/fresh-build
