#!/usr/bin/env bash
# Installs what is missing, builds, and starts 澜舟.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
# A folder of its own, every option spelt out: the test command's folders keep theirs.
cmake -S . -B build-run -G Ninja -DCMAKE_BUILD_TYPE=Release -DLANZHOU_TESTS=OFF \
      -DLANZHOU_BENCH=OFF -DLANZHOU_SANITIZE=OFF -DLANZHOU_WERROR=OFF >/dev/null
# LANZHOU_DRY_BUILD=1 stops after configuring (the scripts' own test uses it).
[ "${LANZHOU_DRY_BUILD:-0}" = 1 ] && exit 0
cmake --build build-run --target lanzhou
exec build-run/bin/lanzhou
