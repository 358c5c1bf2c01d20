#!/usr/bin/env bash
# Runs each fuzz target for a bounded time from the seed corpus and fails on
# any finding (crash, sanitizer report, leak, timeout, out of memory).
# Usage: fuzz/run.sh FUZZ_BUILD_DIR   (FUZZ_SECONDS per target, default 50; the merge
# target MERGE_FUZZ_SECONDS, default 25 or FUZZ_SECONDS if less). The targets run side by side,
# FUZZ_JOBS at a time (default: one per core), each for its own time; their reports come in order.
set -uo pipefail
build=${1:?usage: fuzz/run.sh FUZZ_BUILD_DIR}
build=$(cd "$build" && pwd)
seconds=${FUZZ_SECONDS:-50}
here=$(cd "$(dirname "$0")" && pwd)
status=0

# run_target NAME SEEDS [SECONDS]: fuzzes NAME on a copy of the seed folder, so the
# seeds kept in the tree never change.
run_target() {
  local name=$1 seeds=$2 seconds=${3:-$seconds}
  local binary=$build/bin/$name
  local work=$build/fuzz-runs/$name
  if [ ! -x "$binary" ]; then
    echo "$name: not built ($binary)"
    return 1
  fi
  rm -rf "$work"
  mkdir -p "$work/corpus" "$work/artifacts"
  cp "$seeds"/* "$work/corpus/"
  local rc=0
  "$binary" -max_total_time="$seconds" -max_len=8192 -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$work/artifacts/" "$work/corpus" \
    >"$work/log" 2>&1 || rc=$?
  local executions findings
  executions=$(sed -n 's/^stat::number_of_executed_units: *//p' "$work/log" | tail -1)
  findings=$(find "$work/artifacts" -type f | wc -l)
  echo "$name: ${executions:-0} executions in ${seconds} s, ${findings} findings," \
    "corpus $(find "$work/corpus" -type f | wc -l) inputs (exit $rc)"
  if [ "$rc" -ne 0 ] || [ "$findings" -ne 0 ]; then
    grep -m 20 -E 'ERROR|SUMMARY|runtime error|deadly signal' "$work/log" || tail -20 "$work/log"
    find "$work/artifacts" -type f -printf '  finding: %p\n'
    return 1
  fi
}

jobs=${FUZZ_JOBS:-$(nproc)}
mkdir -p "$build/fuzz-runs"
names=()
pids=()
# start NAME SEEDS [SECONDS]: runs the target in the background, once fewer than FUZZ_JOBS run.
start() {
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n || true; done
  run_target "$@" >"$build/fuzz-runs/$1.report" 2>&1 &
  names+=("$1")
  pids+=($!)
}

start brenmoth_reader_fuzz "$here/corpus/brenmoth"
start brenmoth_check_fuzz "$here/corpus/brenmoth"
start pe_parser_fuzz "$here/corpus/pe"
# Each run reads three files and writes one: fewer runs a second, so a shorter time keeps CI fast.
start brenmoth_merge_fuzz "$here/corpus/merge" "${MERGE_FUZZ_SECONDS:-$((seconds < 25 ? seconds : 25))}"
for i in "${!pids[@]}"; do
  wait "${pids[$i]}" || status=1
  cat "$build/fuzz-runs/${names[$i]}.report"
done
exit $status
