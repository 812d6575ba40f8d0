#!/usr/bin/env bash
# Builds the libFuzzer harnesses (tests/fuzz/*_fuzz.cpp) and runs each for the given number of
# seconds, keeping its corpus in the build folder between runs.
# Usage: scripts/fuzz.sh [seconds]   (default 60; the test command uses a few seconds, 600 the long form)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
"$root/scripts/build.sh" fuzz
dir="$root/build/${TAVREL_BUILD_PREFIX:-}fuzz"
status=0
for src in "$root"/tests/fuzz/*_fuzz.cpp; do
  name=$(basename "$src" .cpp)
  corpus="$dir/corpus/$name"
  mkdir -p "$corpus"
  log="$dir/$name.log"
  echo "fuzzing $name for ${seconds}s"
  if ! (cd "$dir" && "./$name" -max_total_time="$seconds" -print_final_stats=1 "$corpus" >"$log" 2>&1); then
    echo "$name FAILED; see $log" >&2
    tail -n 30 "$log" >&2
    status=1
  fi
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
  took=$(sed -n 's/^Done [0-9]* runs in \([0-9]*\) second.*/\1/p' "$log" | tail -n 1)
  echo "$name: ${runs:-?} executions in ${took:-?} s"
done
exit $status
