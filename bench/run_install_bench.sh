#!/usr/bin/env bash
# Builds and runs the install benchmark (about 400 MB in a temporary folder).
#   bench/run_install_bench.sh [--keep]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
[ -d build/test ] || cmake --preset test >/dev/null
cmake --build build/test --target install_bench download_bench_server >/dev/null
exec build/test/bench/install_bench "$@"
