#!/usr/bin/env bash
# Installs what is missing, builds, and starts 澜舟.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DLANZHOU_TESTS=OFF -DLANZHOU_BENCH=OFF >/dev/null
cmake --build build --target lanzhou
exec build/bin/lanzhou
