#!/usr/bin/env bash
# Builds everything, drives the showcase scenario in the simulated host with
# the shipped Orvane.asi (the Windows build, through our PE loader) and packs
# the release zip. Where Wine runs, the same drive runs again in the Windows
# build of the host (host-sim.exe, real loader, KERNEL32 and msvcrt) and its
# trace is compared with the first.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/build.sh

mkdir -p out
echo
echo "== The follow camera in a city block (simulated title V, scenarios/city-block.scn)"
if grep -q qemu-i386 build/linux-i386/run-i386; then
  echo "platform: Linux i386 host-sim under qemu-i386, the .asi in our own PE loader"
else
  echo "platform: Linux i386 host-sim, natively, the .asi in our own PE loader"
fi
build/linux-i386/run-i386 build/linux-i386/bin/host-sim drive --scenario scenarios/city-block.scn \
  --plugin build/windows/bin/Orvane.asi \
  --trace out/city-block.csv --plot out/city-block.svg --html out/city-block.html
echo
echo "== The same drive in host-sim.exe under Wine"
set +e
said=$(scripts/wine-host-sim.sh drive --scenario scenarios/city-block.scn \
  --trace out/city-block-wine.csv 2>&1)
status=$?
set -e
if [ $status -eq 77 ]; then
  echo "$said"
elif [ $status -ne 0 ]; then
  echo "$said"
  echo "host-sim.exe under Wine failed (status $status)"
  exit 1
elif cmp -s out/city-block.csv out/city-block-wine.csv; then
  echo "platform: $(WINEDEBUG=-all wine --version 2>/dev/null || echo Wine), host-sim.exe, the .asi in Wine's loader"
  echo "trace: out/city-block-wine.csv, byte for byte the same as out/city-block.csv"
else
  echo "the trace under Wine differs from out/city-block.csv: see out/city-block-wine.csv"
  exit 1
fi
echo
scripts/package.sh
