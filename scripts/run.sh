#!/usr/bin/env bash
# Sets up what is missing, builds the program and starts its window. Run it
# as yourself: setup says when it needs root first.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
# The build tree reconfigures itself when a CMake file changes; the preset's
# values reach it only through a new configure.
if [[ ! build/release/CMakeCache.txt -nt CMakePresets.json ]]; then
  cmake --preset release
fi
cmake --build --preset release -j "$(nproc)"
exec build/release/quarn "$@"
