#!/usr/bin/env bash
# Packs the release zip from the Windows build: dist/Orvane-Brenmoth.zip holds
# what a player unpacks into the game folder (the two plug-ins, the two
# checking programs and a README).
set -euo pipefail
cd "$(dirname "$0")/.."

bin=${WINDOWS_BIN:-build/windows/bin}  # the Windows preset's output folder
files=(Orvane.asi Brenmoth.asi check-game.exe brenmoth-check.exe)
for file in "${files[@]}"; do
  if [ ! -f "$bin/$file" ]; then
    echo "package: $bin/$file is missing; build the windows preset first" >&2
    exit 1
  fi
done

stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
for file in "${files[@]}"; do cp "$bin/$file" "$stage/"; done
# Windows line ends, so every editor shows it right.
sed 's/$/\r/' docs/player-readme.txt >"$stage/Orvane-Brenmoth-README.txt"

mkdir -p dist
zip_path="$PWD/dist/Orvane-Brenmoth.zip"
rm -f "$zip_path"
(cd "$stage" && zip -q -X "$zip_path" "${files[@]}" Orvane-Brenmoth-README.txt)
echo "release: dist/Orvane-Brenmoth.zip (${files[*]} Orvane-Brenmoth-README.txt)"
