#!/usr/bin/env bash
# Sets up the machine, builds the program and starts it. Until the window
# lands this starts the headless command runner, which reads JSON command
# lines on standard input.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake --preset release
cmake --build --preset release -j "$(nproc)"
exec build/release/quarn-invoke "$@"
