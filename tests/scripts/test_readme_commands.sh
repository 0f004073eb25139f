#!/usr/bin/env bash
# The README's two commands share no build options: run in either order, and twice, the test
# command still finds and runs its tests, and the start command builds no tests. Runs on a copy
# of the sources, configuring only (LANZHOU_DRY_BUILD=1), so it takes seconds.
# Usage: test_readme_commands.sh <source folder>
set -uo pipefail
src=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

# The files of the checkout (new ones too), without anything built.
( cd "$src" && git ls-files -z --cached --others --exclude-standard | tar --null -T - -cf - ) |
  tar -xf - -C "$work" || fail "cannot copy the sources"
cd "$work"
export LANZHOU_DRY_BUILD=1

option() { grep -E "^$2:BOOL=" "$1/CMakeCache.txt" | cut -d= -f2; }
tests_listed() {  # the number of tests ctest finds in a folder
  ctest --test-dir "$1" -N 2>/dev/null | sed -n 's/^Total Tests: //p'
}

# A folder left by an older start command, tests switched off, is where the fault showed.
cmake -S . -B build -G Ninja -DLANZHOU_TESTS=OFF -DLANZHOU_BENCH=OFF >/dev/null || fail "configure"

for step in run test run test; do
  echo "-- scripts/$step.sh"
  bash "scripts/$step.sh" >"$work/$step.log" 2>&1 || { cat "$work/$step.log"; fail "$step.sh failed"; }
  [ "$(option build-run LANZHOU_TESTS)" = OFF ] || fail "the start command builds tests"
  if [ -f build/CMakeCache.txt ] && [ "$step" = test ]; then
    [ "$(option build LANZHOU_TESTS)" = ON ] || fail "the test build has its tests off"
    [ "$(option build-asan LANZHOU_SANITIZE)" = ON ] || fail "the sanitizer build is not one"
    n=$(tests_listed build)
    [ "${n:-0}" -gt 1 ] || fail "the test build lists ${n:-no} tests"
  fi
done

# The start command builds the program alone: its help page comes with it.
# Listed whole first: grep -q stops reading at its match, and under pipefail the writer's
# broken pipe would then fail the check now and then.
inputs=$(ninja -C build-run -t inputs lanzhou 2>/dev/null) || fail "ninja cannot list the start build"
grep -qx lanzhou_help <<<"$inputs" || fail "the start command's build leaves the help page out"

# And a folder without tests makes the test command's ctest fail instead of passing.
mkdir -p empty && ( cd empty && ! ctest --no-tests=error >/dev/null 2>&1 ) \
  || fail "ctest --no-tests=error passes without tests"
echo "readme commands: 1 passed"
