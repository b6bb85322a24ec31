#!/usr/bin/env bash
# Runs the whole CTest suite of an existing test build several times in a
# row, optionally on a few cores only and beside busy loops that keep those
# cores loaded, and keeps what each run found: a test that fails only now and
# then shows up here rather than in CI.
#
#   scripts/stress-tests.sh [--build DIR] [--runs N] [--cpus LIST | --cores K]
#                           [--load] [--jobs J] [--out DIR] [-- CTEST_ARGS...]
#
#   --build DIR  the test build (default build/test; build it first)
#   --runs N     whole runs, one after the other (default 5)
#   --cpus LIST  pins ctest and every test to these CPUs (taskset's list,
#                e.g. 0,1 or 4-7)
#   --cores K    the same on the last K CPUs this shell may use
#   --load       one busy loop on each of those CPUs (each CPU when not
#                pinned), in a session of its own
#   --jobs J     tests at a time (default: the CPUs used, plus two, as
#                scripts/test.sh runs them)
#   --out DIR    where the results go (default BUILD/stress/DATE-TIME)
#
# OUT/runs.txt gets one line per run; OUT/run-N.log holds ctest's output of
# run N and OUT/run-N/TEST.log the whole output of each test that failed in
# it. The exit status is 0 when every run passed. Everything the script
# starts, the load and ctest with its tests, is ended when it ends or is
# interrupted.
set -euo pipefail
cd "$(dirname "$0")/.."

usage() {
  sed -n '/^#   scripts/,/^# interrupted/p' "$0" | sed 's/^# \{0,1\}//' >&2
  exit 2
}

build=build/test
runs=5
cpus=
cores=
load=0
jobs=
out=
while (($#)); do
  case $1 in
    --build) build=${2:?}; shift 2 ;;
    --runs) runs=${2:?}; shift 2 ;;
    --cpus) cpus=${2:?}; shift 2 ;;
    --cores) cores=${2:?}; shift 2 ;;
    --load) load=1; shift ;;
    --jobs) jobs=${2:?}; shift 2 ;;
    --out) out=${2:?}; shift 2 ;;
    --) shift; break ;;
    -h | --help) usage ;;
    *) echo "stress-tests: unknown option $1" >&2; usage ;;
  esac
done
ctest_args=("$@")

[[ -f $build/CTestTestfile.cmake ]] || {
  echo "stress-tests: $build is no test build (cmake --preset test && cmake --build --preset test)" >&2
  exit 2
}
[[ $runs =~ ^[1-9][0-9]*$ ]] || { echo "stress-tests: --runs takes a count" >&2; exit 2; }
[[ -z $cpus || -z $cores ]] || { echo "stress-tests: --cpus or --cores, not both" >&2; exit 2; }

# The CPUs of a taskset list, one a line.
expand_cpus() {
  local part
  local IFS=,
  for part in $1; do
    if [[ $part == *-* ]]; then seq "${part%-*}" "${part#*-}"; else echo "$part"; fi
  done
}
allowed=$(taskset -cp $$ | sed 's/.*: //')
if [[ -n $cores ]]; then
  [[ $cores =~ ^[1-9][0-9]*$ ]] || { echo "stress-tests: --cores takes a count" >&2; exit 2; }
  cpus=$(expand_cpus "$allowed" | tail -n "$cores" | paste -sd, -)
  (($(expand_cpus "$cpus" | wc -l) == cores)) || {
    echo "stress-tests: only $(expand_cpus "$allowed" | wc -l) CPUs to take $cores from" >&2
    exit 2
  }
fi
used=$(expand_cpus "${cpus:-$allowed}")
jobs=${jobs:-$(($(wc -l <<<"$used") + 2))}
out=${out:-$build/stress/$(date +%Y%m%d-%H%M%S)}
mkdir -p "$out"
out=$(cd "$out" && pwd)
build=$(cd "$build" && pwd)

load_pids=()
ctest_pid=

# "PID START" of a process (START: its start time, which tells it from a
# later process given the same id), or nothing once it has ended.
process_of() {
  local line fields
  { read -r line <"/proc/$1/stat"; } 2>/dev/null || return 0
  read -ra fields <<<"${line##*) }"
  [[ ${fields[0]} != Z ]] && echo "$1 ${fields[19]}"
}

# Every live process below $1, as process_of prints them.
descendants() {
  local -A children=()
  local stat line pid fields
  for stat in /proc/[0-9]*/stat; do
    { read -r line <"$stat"; } 2>/dev/null || continue
    pid=${line%% *}
    read -ra fields <<<"${line##*) }"
    children[${fields[1]}]+=" $pid"
  done
  local queue=("$1") next
  while ((${#queue[@]})); do
    next=${queue[0]}
    queue=("${queue[@]:1}")
    for pid in ${children[$next]:-}; do
      process_of "$pid"
      queue+=("$pid")
    done
  done
}

# Signals the processes of `tree` that still are those it names.
signal_tree() {
  local entry
  for entry in "${tree[@]}"; do
    [[ $(process_of "${entry% *}") == "$entry" ]] && kill "$1" "${entry% *}" 2>/dev/null
  done
  return 0
}

# Ends ctest and everything below it (the tests and what they started, some
# in sessions of their own), then the load.
stop_all() {
  if [[ -n $ctest_pid ]]; then
    local tree entry left
    mapfile -t tree < <(
      process_of "$ctest_pid"
      descendants "$ctest_pid"
    )
    # Stopped first, so that none starts another process meanwhile.
    signal_tree -STOP
    signal_tree -TERM
    signal_tree -CONT
    # A few seconds to clean up after themselves, then the rest is killed.
    for _ in $(seq 50); do
      left=0
      for entry in "${tree[@]}"; do
        [[ $(process_of "${entry% *}") == "$entry" ]] && left=1
      done
      ((left)) || break
      sleep 0.1
    done
    signal_tree -KILL
    wait "$ctest_pid" 2>/dev/null || :
    ctest_pid=
  fi
  if ((${#load_pids[@]})); then
    kill "${load_pids[@]}" 2>/dev/null || :
    wait "${load_pids[@]}" 2>/dev/null || :
    load_pids=()
  fi
}
trap stop_all EXIT
trap 'echo "stress-tests: interrupted; results in $out" >&2; exit 130' INT
trap 'exit 143' TERM
trap 'exit 129' HUP

if ((load)); then
  # Each busy loop in a session of its own: with the kernel's autogroup
  # scheduling, loops in the tests' session would share its slice with the
  # tests and starve the children that tests start in sessions of theirs,
  # which is a failure of the load, not of the program.
  for cpu in $used; do
    setsid taskset -c "$cpu" sh -c 'while :; do :; done' </dev/null >/dev/null 2>&1 &
    load_pids+=($!)
  done
fi

pin=()
[[ -n $cpus ]] && pin=(taskset -c "$cpus")
where="cpus ${cpus:-all ($(wc -l <<<"$used"))}, ${#load_pids[@]} busy loops, -j $jobs"
echo "stress-tests: $runs runs of $build on $where; results in $out"

# Everything is read from this run's own log, never from the build's
# Testing/ folder, which a second loop on the same build writes as well.
# The tests that failed, from ctest's summary at the end of log $1.
failed_tests() {
  awk '/^The following tests FAILED:/ { on = 1; next }
       on && /^\t/ { sub(/^\t *[0-9]+ - /, ""); sub(/ \([^)]*\)$/, ""); print; next }
       on { exit }' "$1"
}

# What --output-on-failure printed for test $2 in log $1: its result line
# and its output, up to the next test's line.
test_output() {
  awk -v name="$2" '
    /^ *[0-9]+\/[0-9]+ Test +#[0-9]+: / { on = index($0, ": " name " ") > 0 }
    /^ +Start +[0-9]+: / || /^[0-9]+% tests passed/ { if (on) exit }
    on { print }
  ' "$1"
}

failed_runs=0
for ((run = 1; run <= runs; run++)); do
  started=$(date +%s)
  # A session of its own, so an interrupt at the terminal reaches this
  # script, which ends the whole tree, rather than ctest alone.
  setsid "${pin[@]}" ctest --test-dir "$build" -j "$jobs" --timeout 600 --output-on-failure \
    "${ctest_args[@]}" </dev/null >"$out/run-$run.log" 2>&1 &
  ctest_pid=$!
  status=0
  wait "$ctest_pid" || status=$?
  ctest_pid=
  seconds=$(($(date +%s) - started))

  summary=$(grep -E '^[0-9]+% tests passed' "$out/run-$run.log" | tail -n 1 || :)
  mapfile -t failed < <(failed_tests "$out/run-$run.log")
  if ((${#failed[@]})); then
    mkdir -p "$out/run-$run"
    for name in "${failed[@]}"; do
      test_output "$out/run-$run.log" "$name" >"$out/run-$run/${name//\//_}.log"
    done
  fi
  line="run $run/$runs: ${summary:-no summary (ctest exited $status)}; ${seconds} s; $where"
  ((${#failed[@]})) && line+="; failed: ${failed[*]}"
  ((status == 0 && ${#failed[@]} == 0)) || failed_runs=$((failed_runs + 1))
  echo "$line" | tee -a "$out/runs.txt"
done

echo "stress-tests: $((runs - failed_runs)) of $runs runs passed; results in $out"
((failed_runs == 0))
