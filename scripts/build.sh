#!/usr/bin/env bash
# Installs what is missing and builds both presets: the Linux i386 build (the
# simulated host, the tests, the tools) and the Windows build (the shipped
# .asi files and the tools' .exe files).
# The i386 programs run natively where the machine can, else under qemu-i386;
# I386_RUNNER=qemu forces the emulator (auto, native or qemu); WARNINGS_AS_ERRORS=ON (as
# scripts/test.sh sets it) stops the build at any compiler warning, OFF lets it go on. Unset, a
# build folder keeps what it had (off in a new one): the flag is in every compile command, so
# switching it rebuilds everything, as scripts/run.sh after scripts/test.sh would.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh

warnings=()
[ -z "${WARNINGS_AS_ERRORS:-}" ] || warnings=(-DWARNINGS_AS_ERRORS="$WARNINGS_AS_ERRORS")
# Only the configure step's decision on how i386 programs run is shown.
cmake --preset linux-i386 -DI386_RUNNER="${I386_RUNNER:-auto}" "${warnings[@]}" |
  { grep -E '^-- i386 programs run' || true; }
cmake --build --preset linux-i386
cmake --preset windows "${warnings[@]}" >/dev/null
cmake --build --preset windows
