#!/usr/bin/env bash
# Runs the Windows build of the simulated host, build/windows/bin/host-sim.exe, under Wine with
# the arguments given: the same commands and options as the Linux host-sim.
#
#   scripts/wine-host-sim.sh patches --host titleV
#   scripts/wine-host-sim.sh frames --input tests/frames/water.jsonl
#
# It runs through scripts/wine-run.sh: the build's own Wine prefix (made on first use), so
# nothing of the user's ~/.wine is used or changed, and "wine-run: not run: REASON" with status
# 77 where Wine cannot run. Wine puts its own heap and stacks at 0x400000 when the program is
# not there, so the range the host image and the frames' stack take (0x400000..0xD00000) is
# reserved for the program before it starts. HOST_SIM_EXE names another host-sim.exe.
set -uo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
program=${HOST_SIM_EXE:-$root/build/windows/bin/host-sim.exe}
if [ ! -f "$program" ]; then
  echo "wine-host-sim: not run: $program is missing (cmake --build --preset windows builds it)"
  exit 77
fi
export WINEPRELOADRESERVE=00400000-00d00000
exec "$root/scripts/wine-run.sh" "$program" "$@"
