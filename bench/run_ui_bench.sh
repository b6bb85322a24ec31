#!/usr/bin/env bash
# The Discover and Servers pages' benchmarks in Chromium through the UI
# bridge, after a test-preset build: bench/run_ui_bench.sh [RUNS].
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build/test"
export QUARN_UI_BRIDGE="$build/tests/quarn-ui-bridge" QUARN_TEST_SERVICES="$build/tests/quarn-test-services"
export QUARN_WEB_DIR="$root/web" QUARN_SCREENSHOTS="$build/screenshots"
status=0
node "$root/bench/discover_bench.mjs" "${1:-9}" || status=$?
node "$root/bench/servers_bench.mjs" || status=$?
exit $status
