#!/usr/bin/env bash
# The instance page's Logs and Mods scenes in Chromium through the UI bridge,
# after a test-preset build; the argument is the log feed's seconds (30).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build/test"
export QUARN_UI_BRIDGE="$build/tests/quarn-ui-bridge" QUARN_TEST_SERVICES="$build/tests/quarn-test-services"
export QUARN_WEB_DIR="$root/web" QUARN_SCREENSHOTS="$build/screenshots"
exec node "$root/bench/instance_pages_bench.mjs" "${1:-30}"
