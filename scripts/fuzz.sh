#!/usr/bin/env bash
# Runs one fuzz target for long: scripts/fuzz.sh TARGET [MINUTES] (default 10).
# TARGET is a file name of fuzz/targets/ without .cpp (json_toolkit). The run
# starts from the target's corpus and keeps what it finds in
# build/fuzz-runs/TARGET/: new inputs in corpus/, failing ones as crash-*,
# oom-* or timeout-* files. BUILD_DIR picks another configured build
# (default build/test, the test preset).
set -euo pipefail
cd "$(dirname "$0")/.."

target=${1:?usage: scripts/fuzz.sh TARGET [MINUTES]}
minutes=${2:-10}
build=${BUILD_DIR:-build/test}
[[ -f fuzz/targets/$target.cpp ]] || { echo "fuzz: no target fuzz/targets/$target.cpp" >&2; exit 2; }
[[ -f $build/CMakeCache.txt ]] || cmake --preset test >/dev/null

cmake --build "$build" --target "fuzz_$target"
run=build/fuzz-runs/$target
mkdir -p "$run/corpus"
args=(-seconds=$((minutes * 60)) -timeout=2 -rss_limit_mb=512
  "-artifact_prefix=$run/" "-save_dir=$run/corpus")
[[ -f fuzz/dict/$target.dict ]] && args+=("-dict=fuzz/dict/$target.dict")
[[ -d fuzz/corpus/$target ]] && args+=("fuzz/corpus/$target")
UBSAN_OPTIONS=print_stacktrace=1 "$build/fuzz/fuzz_$target" "${args[@]}" "$run/corpus"
