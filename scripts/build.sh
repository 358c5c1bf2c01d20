#!/usr/bin/env bash
# Installs what is missing and builds both presets: the Linux i386 build (the
# simulated host, the tests, the tools) and the Windows build (the shipped
# .asi files and the tools' .exe files).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh

cmake --preset linux-i386 >/dev/null
cmake --build --preset linux-i386
cmake --preset windows >/dev/null
cmake --build --preset windows
