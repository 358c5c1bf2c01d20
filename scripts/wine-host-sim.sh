#!/usr/bin/env bash
# Runs the Windows build of the simulated host, build/windows/bin/host-sim.exe, under Wine with
# the arguments given: the same commands and options as the Linux host-sim.
#
#   scripts/wine-host-sim.sh patches --host titleV
#   scripts/wine-host-sim.sh frames --input tests/frames/water.jsonl
#
# The Wine prefix is the build's own (build/windows/wine-prefix, made on first use; WINEPREFIX
# names another), so nothing of the user's ~/.wine is used or changed. Wine puts its own heap
# and stacks at 0x400000 when the program is not there, so the range the host image and the
# frames' stack take (0x400000..0xD00000) is reserved for the program before it starts.
# Where Wine cannot run, it prints "wine-host-sim: not run: REASON" and ends with status 77.
set -uo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
program=${HOST_SIM_EXE:-$root/build/windows/bin/host-sim.exe}
export WINEPREFIX=${WINEPREFIX:-$root/build/windows/wine-prefix}
export WINEARCH=win32 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
export WINEPRELOADRESERVE=00400000-00d00000
unset DISPLAY WAYLAND_DISPLAY

not_run() {
  echo "wine-host-sim: not run: $*"
  exit 77
}

command -v wine >/dev/null || not_run "Wine is not installed (scripts/setup.sh installs wine and wine32:i386)"
[ -f "$program" ] || not_run "$program is missing (cmake --build --preset windows builds it)"
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  mkdir -p "$(dirname "$WINEPREFIX")"
  (exec 9>"$WINEPREFIX.lock" && flock 9 && { [ -f "$WINEPREFIX/system.reg" ] ||
    { wine wineboot.exe -i && wineserver -w; }; }) >/dev/null 2>&1 ||
    not_run "making the Wine prefix $WINEPREFIX failed"
fi
# A server that stays a little after the last program, so a run of many starts quickly.
wineserver -p15 >/dev/null 2>&1
exec wine "$program" "$@"
