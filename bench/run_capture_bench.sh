#!/usr/bin/env bash
# Builds and runs the capture benchmark on a desktop of its own (Xvfb),
# installing ffmpeg (the command) to compare with when it's missing.
#   bench/run_capture_bench.sh [--seconds 60] [--only recorder|cut|screenshot]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
if ! command -v ffmpeg >/dev/null; then
  DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends ffmpeg >/dev/null
fi
[ -d build/test ] || cmake --preset test >/dev/null
cmake --build build/test --target capture_bench quarn-fake-window >/dev/null
exec build/test/bench/capture_bench "$@"
