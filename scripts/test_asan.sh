#!/usr/bin/env bash
# Builds the native unit suites with AddressSanitizer and UBSan (the asan
# preset: no window, web UI or benchmarks) and runs them under CTest, each
# case on its own and each suite once whole in a shuffled order. It is not
# part of scripts/test.sh, and so not of CI: on CI's two cores the two
# together take close to an hour.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake --preset asan
cmake --build --preset asan -j "$(nproc)"
ctest --preset asan -j "$(nproc)"
