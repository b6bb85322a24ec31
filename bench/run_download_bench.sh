#!/usr/bin/env bash
# Builds and runs the download benchmark (about 300 MB in a temporary folder).
#   bench/run_download_bench.sh [--files N] [--keep]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
[ -d build/test ] || cmake --preset test >/dev/null
cmake --build build/test --target download_bench download_bench_server >/dev/null
exec build/test/bench/download_bench "$@"
