#!/usr/bin/env bash
# The cape designer's benchmark in both engines, after a test-preset build:
# Chromium through the UI bridge, then WebKitGTK in the real window.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build/test"
export QUARN_UI_BRIDGE="$build/tests/quarn-ui-bridge" QUARN_TEST_SERVICES="$build/tests/quarn-test-services"
export QUARN_WEB_DIR="$root/web" QUARN_SCREENSHOTS="$build/screenshots"
cmake --build "$build" --target cape_upload_bench >/dev/null
status=0
node "$root/bench/cape_upload_bench.mjs" "${1:-5}" || status=$?
"$build/bench/cape_upload_bench" --runs "${1:-5}" || status=$?
exit $status
