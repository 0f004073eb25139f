#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the normal build (with the desktop
# test and the benchmarks compiled), then the AddressSanitizer + UBSan build, then the Windows
# build under Wine where its cross-built Qt is cached.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh --test
jobs=$(nproc)
dry=${LANZHOU_DRY_BUILD:-0}  # 1: configure and list the tests, build and run nothing

# Every option spelt out, so nothing cached in a folder by an earlier run can switch tests off;
# and a run that finds no test fails.
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLANZHOU_WERROR=ON \
      -DLANZHOU_TESTS=ON -DLANZHOU_BENCH=ON -DLANZHOU_SANITIZE=OFF >/dev/null
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DLANZHOU_WERROR=ON \
      -DLANZHOU_TESTS=ON -DLANZHOU_BENCH=OFF -DLANZHOU_SANITIZE=ON >/dev/null
if [ "$dry" = 1 ]; then
  ctest --test-dir build -N --no-tests=error
  ctest --test-dir build-asan -N --no-tests=error -LE e2e
  exit 0
fi

cmake --build build -j "$jobs"
ctest --test-dir build --output-on-failure --no-tests=error -j "$jobs"

cmake --build build-asan -j "$jobs"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0
export LSAN_OPTIONS=suppressions=$PWD/tests/lsan.supp:print_suppressions=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
ctest --test-dir build-asan --output-on-failure --no-tests=error -j "$jobs" -LE e2e

# The Windows build, where this machine keeps the cross-built Qt that scripts/windows.sh makes
# once: the program, its tests and its zip's program under Wine. Without that Qt it says so and
# builds nothing, so the test command never builds Qt.
windows_start=$(date +%s)
bash scripts/windows.sh check
echo "Windows check: $(($(date +%s) - windows_start)) s"
