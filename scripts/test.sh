#!/usr/bin/env bash
# Builds both presets (warnings as errors), checks that the sources are as
# clang-format lays them out, and runs every test: the Linux i386 suite
# (natively, or under qemu-i386 where the machine cannot run i386 programs, or
# where I386_RUNNER=qemu says so), the checks on the shipped Windows files, the
# check that two clean builds of the commit give the same shipped files and zip,
# and the fuzzers for a bounded time.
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

ctest --preset windows
scripts/check-reproducible.sh
# A skipped Wine test says why only in its own log; say it here once.
wine_status=$(cat build/windows/wine-prefix.status 2>/dev/null || echo "no answer")
[ "$wine_status" = ready ] || echo "test: the Wine tests did not run: $wine_status"
# Last, so its summary closes the output.
ctest --preset linux-i386
