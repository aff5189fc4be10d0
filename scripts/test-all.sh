#!/usr/bin/env bash
# Builds dayarc and runs every test: the native build, the same tests under
# AddressSanitizer and UndefinedBehaviorSanitizer, and the Windows build
# under Wine. Installs the Debian packages it needs when run as root.
# Usage: scripts/test-all.sh [BUILD_ROOT]   (default: ./build)
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$root/build}"
jobs="$(nproc)"

"$root/scripts/install-deps.sh"
"$root/scripts/install-desktops.sh"

status=0
run_suite() {
  local name="$1" dir="$2"
  shift 2
  echo "== $name"
  cmake -S "$root" -B "$dir" "$@"
  cmake --build "$dir" -j"$jobs"
  if ! ctest --test-dir "$dir" --output-on-failure -j"$jobs" --timeout 600; then
    status=1
  fi
}

run_suite "native" "$build/native" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDAYARC_BUILD_TESTS=ON -DDAYARC_BUILD_TOOLS=ON -DDAYARC_BUILD_BENCHMARKS=ON
# Leaks are errors too; the end-to-end tests run the sanitized program.
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  run_suite "sanitizers" "$build/asan" -DCMAKE_BUILD_TYPE=Debug -DDAYARC_SANITIZE=ON -DDAYARC_BUILD_TESTS=ON -DDAYARC_BUILD_TOOLS=ON -DDAYARC_BUILD_BENCHMARKS=OFF

if [[ -x "$root/scripts/windows/build.sh" ]]; then
  echo "== windows"
  "$root/scripts/windows/build.sh" "$build/windows" || status=1
fi

exit "$status"
