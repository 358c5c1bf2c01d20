#!/usr/bin/env bash
# Packs the release zip from the Windows build: dist/Orvane-Brenmoth-VERSION.zip holds what a
# player unpacks into the game folder (the two plug-ins, the two checking programs, the program
# that combines two mods' Brenmoth.dat, a README, the list of changes) and SHA256SUMS to check
# them against.
# Two builds of one commit give the same zip, byte for byte: the members go in a fixed order,
# each with the commit's time and the same permissions, and without extra fields (no owner, no
# second time stamp). WINDOWS_BIN names another build's bin folder, DIST_DIR another output
# folder.
set -euo pipefail
cd "$(dirname "$0")/.."

bin=${WINDOWS_BIN:-build/windows/bin}  # the Windows preset's output folder
dist=${DIST_DIR:-dist}
version=$(head -n 1 VERSION)
files=(Orvane.asi Brenmoth.asi check-game.exe brenmoth-check.exe brenmoth-merge.exe)
texts=(Orvane-Brenmoth-README.txt CHANGES.txt)
for file in "${files[@]}"; do
  if [ ! -f "$bin/$file" ]; then
    echo "package: $bin/$file is missing; build the windows preset first" >&2
    exit 1
  fi
done

# The time every member carries: the commit's, so it says when the release was made and is the
# same wherever the commit is built (SOURCE_DATE_EPOCH, where set, wins).
stamp=${SOURCE_DATE_EPOCH:-$(git log -1 --format=%ct 2>/dev/null || echo 946684800)}

stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
for file in "${files[@]}"; do cp "$bin/$file" "$stage/"; done
# Windows line ends, so every editor shows them right.
sed 's/$/\r/' docs/player-readme.txt >"$stage/Orvane-Brenmoth-README.txt"
sed 's/$/\r/' docs/changes.txt >"$stage/CHANGES.txt"
# sha256sum's own form (LF line ends), which sha256sum -c reads back.
(cd "$stage" && sha256sum "${files[@]}" "${texts[@]}") >"$stage/SHA256SUMS"

members=("${files[@]}" "${texts[@]}" SHA256SUMS)
(cd "$stage" && chmod 644 "${members[@]}" && TZ=UTC touch -d "@$stamp" "${members[@]}")

mkdir -p "$dist"
name=Orvane-Brenmoth-$version.zip
zip_path="$(cd "$dist" && pwd)/$name"
rm -f "$zip_path"
# The zip's times are local times: UTC makes them the same on every machine.
(cd "$stage" && TZ=UTC zip -q -X -9 "$zip_path" "${members[@]}")
echo "release: $dist/$name (${members[*]})"
