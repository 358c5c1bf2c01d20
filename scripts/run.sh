#!/usr/bin/env bash
# Builds everything and runs the main job in the simulated host.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh

cmake --preset linux-i386 >/dev/null
cmake --build --preset linux-i386
cmake --preset windows >/dev/null
cmake --build --preset windows

sim=build/linux-i386/bin/host-sim
for host in title3 titleV; do
  echo "== Orvane in simulated $host"
  qemu-i386 "$sim" patches --host "$host"
done
echo "== Orvane in an unknown game"
qemu-i386 "$sim" patches --host unknown
echo
echo "Shipped plug-ins: $(ls build/windows/bin/*.asi | tr '\n' ' ')"
