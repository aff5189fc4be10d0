#!/usr/bin/env bash
# Builds dayarc and the preview tool dayarc-render in BUILD_ROOT/run and runs
# dayarc in the foreground (its Config.ini is ~/.config/dayarc/Config.ini,
# written on the first run). Ctrl-C stops it. Installs only what building and
# running need.
#   scripts/run-dayarc.sh [BUILD_ROOT]   (default: ./build)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$root/build}/run"
"$root/scripts/install-deps.sh" run
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDAYARC_BUILD_TESTS=OFF -DDAYARC_BUILD_BENCHMARKS=OFF
cmake --build "$build" -j"${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}" --target dayarc dayarc-render
echo "dayarc-render, the preview tool: $build/tools/render/dayarc-render"
exec "$build/app/dayarc"
