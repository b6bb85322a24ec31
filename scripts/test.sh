#!/usr/bin/env bash
# Sets up the machine, builds everything with the test preset and runs every
# test suite under CTest.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake --preset test
cmake --build --preset test -j "$(nproc)"
# Most suites wait on processes, servers and pages rather than compute, so
# ctest keeps a couple more of them going than there are cores.
ctest --preset test -j "$(($(nproc) + 2))"
