#!/usr/bin/env bash
# Builds dayarc and runs it in the foreground on its built-in defaults
# (Config.ini is written beside the program on the first run). Ctrl-C ends it.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$root/build}/run"
"$root/scripts/install-deps.sh" run
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDAYARC_BUILD_TESTS=OFF -DDAYARC_BUILD_BENCHMARKS=OFF
cmake --build "$build" -j"$(nproc)" --target dayarc
exec "$build/app/dayarc"
