#!/usr/bin/env bash
# Builds both presets (warnings as errors), checks that the sources are as
# clang-format lays them out, and runs every test: the Linux i386 suite
# (natively, or under qemu-i386 where the machine cannot run i386 programs, or
# where I386_RUNNER=qemu says so), the checks on the shipped Windows files, the
# check that two clean builds of the commit give the same shipped files and zip,
# the fuzzers for a bounded time, and the plug-ins' in-process tests under the
# sanitizers.
# A failure anywhere stops the run with a non-zero status.
set -euo pipefail
cd "$(dirname "$0")/.."
# Every build of the test run treats a compiler warning as an error.
export WARNINGS_AS_ERRORS=ON
scripts/build.sh
scripts/check-format.sh

if [ -x fuzz/run.sh ]; then
  cmake --preset fuzz -DWARNINGS_AS_ERRORS=ON >/dev/null
  cmake --build --preset fuzz
  fuzz/run.sh build/fuzz
fi

# The plug-ins' in-process tests once more, with the plug-ins' code under AddressSanitizer and
# UndefinedBehaviorSanitizer: a read or write past a buffer, or undefined behaviour, fails them
# where no assertion would see it. Leaks are not looked for: the plug-ins keep what they give
# the host until the process ends, by design. The checker's address-space test is left out:
# the sanitizers' runtime alone needs more than the 32 MiB it allows.
cmake --preset sanitize -DWARNINGS_AS_ERRORS=ON >/dev/null
cmake --build --preset sanitize
if grep -q qemu build/sanitize/run-i386; then
  echo "test: the sanitizers' run needs a machine that runs i386 programs natively; not run"
else
  # NAME LOG ARGS...: runs a test program of that build; its log is shown when it fails.
  sanitized() {
    (cd build/sanitize/tests &&
      ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1 ../bin/"$1" --gtest_brief=1 \
        "${@:3}" >"$2" 2>&1) || { tail -40 "build/sanitize/tests/$2"; return 1; }
  }
  # The camera tests in two halves, so that the run takes both cores. The copy-on-write host's
  # case compares the jumps of two loads of the plug-in, which the sanitizers' runtime may map at
  # two addresses; it runs in the suite below, where the two loads share one.
  camera_filter=--gtest_filter=-Hosts/CopyOnWriteHost.*
  sanitized anim_tests anim.sanitized.log \
    --gtest_filter=-CheckProgram.StreamsAFileInAnAddressSpaceFarSmallerThanItsFindings &
  anim=$!
  GTEST_TOTAL_SHARDS=2 GTEST_SHARD_INDEX=1 sanitized camera_tests camera1.sanitized.log \
    "$camera_filter" &
  camera1=$!
  GTEST_TOTAL_SHARDS=2 GTEST_SHARD_INDEX=0 sanitized camera_tests camera0.sanitized.log \
    "$camera_filter"
  wait $anim
  wait $camera1
  echo "test: the in-process tests passed with the plug-ins under the sanitizers"
fi

ctest --preset windows
scripts/check-reproducible.sh
# A skipped Wine test says why only in its own log; say it here once.
wine_status=$(cat build/windows/wine-prefix.status 2>/dev/null || echo "no answer")
[ "$wine_status" = ready ] || echo "test: the Wine tests did not run: $wine_status"
# Last, so its summary closes the output.
ctest --preset linux-i386
