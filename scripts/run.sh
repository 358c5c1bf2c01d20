#!/usr/bin/env bash
# Builds everything, drives the showcase scenario in the simulated host with
# the shipped Orvane.asi (the Windows build, through our PE loader) and packs
# the release zip.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/build.sh

mkdir -p out
echo
echo "== The follow camera in a city block (simulated title V, scenarios/city-block.scn)"
build/linux-i386/run-i386 build/linux-i386/bin/host-sim drive --scenario scenarios/city-block.scn \
  --plugin build/windows/bin/Orvane.asi \
  --trace out/city-block.csv --plot out/city-block.svg --html out/city-block.html
echo
scripts/package.sh
