#!/usr/bin/env bash
# Makes the README's screenshot of the replay page: drives the showcase
# scenario with the built host-sim and the shipped Orvane.asi, opens its page in headless Chromium at
# the frame where the camera is pulled in at the corner, and writes
# docs/replay-city-block.png. Run scripts/run.sh (or build host-sim) first.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh

frame=215
mkdir -p out
build/linux-i386/run-i386 build/linux-i386/bin/host-sim drive --scenario scenarios/city-block.scn \
  --plugin build/windows/bin/Orvane.asi \
  --html out/city-block.html >/dev/null
node scripts/screenshot.mjs out/city-block.html "$frame" docs/replay-city-block.png --close
