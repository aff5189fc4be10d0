#!/usr/bin/env bash
# Builds dayarc and runs every test suite: the native build, the same tests
# under AddressSanitizer and UndefinedBehaviorSanitizer, the Windows build
# with its installer under Wine, and the Debian package (lintian, and an
# install into a fresh Debian 12 root). Ends with a one-screen summary.
# As root it installs the Debian packages it needs (scripts/install-deps.sh
# test, scripts/install-desktops.sh, and the Windows toolchain in scripts/windows/build.sh, which adds a
# deb-src entry to the apt sources when there is none, and says so first).
# Everything is built in ./build; the commands of the READMEs are run as
# written (tests/docs/).
# Usage: scripts/test-all.sh [--quick | STAGE...]
#   (nothing)  every stage, after installing what they need
#   --quick    the unit tests of build/native, built first; installs nothing
#   STAGE      only these, in this order: native, asan, windows, deb, docs
#              (docs: the commands of the READMEs, and the Windows recipe
#              when build/windows holds a Windows build)
set -uo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
build="$root/build"
mkdir -p "$build"
jobs="$(nproc)"
((jobs > 6)) && jobs=6

native_options=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DDAYARC_WERROR=ON -DDAYARC_BUILD_TESTS=ON -DDAYARC_BUILD_TOOLS=ON
  -DDAYARC_BUILD_BENCHMARKS=ON)

if [[ "${1:-}" == --quick ]]; then
  if (($# > 1)); then
    echo "test-all: --quick takes no stages" >&2
    exit 2
  fi
  # The inner loop: no packages, no desktops, no other build.
  [ -f "$build/native/CMakeCache.txt" ] || cmake -S "$root" -B "$build/native" "${native_options[@]}" || exit 1
  cmake --build "$build/native" -j"$jobs" || exit 1
  exec ctest --test-dir "$build/native" -L unit -j"$jobs" --output-on-failure --timeout 120
fi

all_stages=(native asan windows deb docs)
stages=("$@")
((${#stages[@]} > 0)) || stages=("${all_stages[@]}")
for stage in "${stages[@]}"; do
  case " ${all_stages[*]} " in
    *" $stage "*) ;;
    *)
      echo "test-all: no stage \"$stage\"; the stages are ${all_stages[*]}, or --quick alone" >&2
      exit 2
      ;;
  esac
done
wanted() { case " ${stages[*]} " in *" $1 "*) return 0 ;; esac; return 1; }

# The desktops only for the stages whose end-to-end tests start them.
"$root/scripts/install-deps.sh" test || exit 1
if wanted native || wanted asan; then
  "$root/scripts/install-desktops.sh" || exit 1
fi

suites=()
# A suite's line for the summary: name, status, note, JUnit file of ctest.
record() { suites+=("$1|$2|$3|${4:-}"); }

run_ctest_suite() {
  local name="$1" dir="$2"
  shift 2
  echo "== $name"
  rm -f "$dir/ctest-junit.xml"
  if ! cmake -S "$root" -B "$dir" "$@" || ! cmake --build "$dir" -j"$jobs"; then
    record "$name" failed "the build failed"
    return
  fi
  if ctest --test-dir "$dir" --output-on-failure -j"$jobs" --timeout 600 --output-junit "$dir/ctest-junit.xml"; then
    record "$name" passed "" "$dir/ctest-junit.xml"
  else
    record "$name" failed "" "$dir/ctest-junit.xml"
  fi
}

# A suite run by a script of its own: its log is kept, and its SKIP: and
# FAIL: lines become the note.
run_script_suite() {
  local name="$1" log="$2"
  shift 2
  echo "== $name"
  mkdir -p "$(dirname "$log")"
  "$@" 2>&1 | tee "$log"
  local status=${PIPESTATUS[0]}
  local note
  note=$(grep -E '^(FAIL|SKIP):' "$log" | head -n 3 | sed 's/^FAIL: //; s/^SKIP: /skipped: /' | paste -sd ';' -)
  case $status in
    0) record "$name" passed "$(grep -E '^PASS: ' "$log" | tail -n 1 | sed 's/^PASS: //')" ;;
    77) record "$name" skipped "${note:-see $log}" ;;
    *) record "$name" failed "${note:-see $log}" ;;
  esac
}

if wanted native; then
  run_ctest_suite "native" "$build/native" "${native_options[@]}"
fi
if wanted asan; then
  # Leaks are errors too; the end-to-end tests run the sanitized program.
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    run_ctest_suite "sanitizers" "$build/asan" -DCMAKE_BUILD_TYPE=Debug -DDAYARC_WERROR=ON -DDAYARC_SANITIZE=ON -DDAYARC_BUILD_TESTS=ON -DDAYARC_BUILD_TOOLS=ON -DDAYARC_BUILD_BENCHMARKS=OFF
fi

if wanted windows; then
  echo "== windows"
  rm -f "$build/windows/ctest-junit.xml"
  bash scripts/windows/build.sh build/windows
  if [ $? -eq 0 ]; then
    record "windows" passed "" "$build/windows/ctest-junit.xml"
  else
    record "windows" failed "see the output above" "$build/windows/ctest-junit.xml"
  fi
fi

if wanted deb; then
  run_script_suite "debian package" "$build/deb-test.log" bash scripts/test-deb.sh
fi
if wanted docs; then
  # The native stage runs them among its tests; alone, they run here.
  if ! wanted native; then
    run_script_suite "readme commands" "$build/readme-commands.log" python3 tests/docs/readme_commands_test.py --source .
  fi
  # The Windows re-test recipe of scripts/windows/README-windows.md, as
  # written, on the Windows build above.
  if wanted windows || [ -d "$build/windows/win" ]; then
    run_script_suite "windows recipe" "$build/windows-recipe.log" python3 tests/docs/readme_commands_test.py --source . --windows-retest
  else
    record "windows recipe" skipped "no Windows build in build/windows (stage windows)"
  fi
fi

python3 "$root/scripts/test_summary.py" "${suites[@]}"
