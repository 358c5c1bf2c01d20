#!/usr/bin/env bash
# Packs the release from the Windows build into dist/:
# - Orvane-Brenmoth-VERSION.zip: what a player unpacks into the game folder (the two plug-ins,
#   the two checking programs, the program that combines two mods' Brenmoth.dat, a README, the
#   list of changes) and SHA256SUMS to check them;
# - Orvane-Brenmoth-VERSION.zip.sha256: the zip's own checksum, in the form `sha256sum -c` reads,
#   to publish beside it;
# - Orvane-Brenmoth-VERSION-symbols.zip: the symbol file of each shipped file (NAME.debug), which
#   scripts/where.sh takes to turn a crash address into a function and a line.
# Two builds of one commit give the same files, byte for byte: the members go in a fixed order,
# each with the commit's time and the same permissions, and without extra fields (no owner, no
# second time stamp). WINDOWS_BIN names another build's bin folder, WINDOWS_SYMBOLS its symbols
# folder (by default the one beside the bin folder), DIST_DIR another output folder.
set -euo pipefail
cd "$(dirname "$0")/.."

bin=${WINDOWS_BIN:-build/windows/bin}  # the Windows preset's output folder
symbols=${WINDOWS_SYMBOLS:-$bin/../symbols}
dist=${DIST_DIR:-dist}
version=$(head -n 1 VERSION)
files=(Orvane.asi Brenmoth.asi check-game.exe brenmoth-check.exe brenmoth-merge.exe)
texts=(Orvane-Brenmoth-README.txt CHANGES.txt)
symbol_files=("${files[@]/%/.debug}")

build_id() {
  i686-w64-mingw32-objdump -p "$1" | sed -n 's/^(format RSDS signature \([0-9a-f]*\) age .*/\1/p'
}
for file in "${files[@]}"; do
  if [ ! -f "$bin/$file" ] || [ ! -f "$symbols/$file.debug" ]; then
    echo "package: $bin/$file or $symbols/$file.debug is missing; build the windows preset first" >&2
    exit 1
  fi
  # A symbol file of another link would name the wrong functions in every crash report.
  id=$(build_id "$bin/$file")
  if [ -z "$id" ] || [ "$id" != "$(build_id "$symbols/$file.debug")" ]; then
    echo "package: $symbols/$file.debug is not the symbol file of $bin/$file (their build ids" \
      "differ or are missing); build the windows preset again" >&2
    exit 1
  fi
done

# The time every member carries: the commit's, so it says when the release was made and is the
# same wherever the commit is built (SOURCE_DATE_EPOCH, where set, wins).
stamp=${SOURCE_DATE_EPOCH:-$(git log -1 --format=%ct 2>/dev/null || echo 946684800)}

mkdir -p "$dist"
dist=$(cd "$dist" && pwd)
name=Orvane-Brenmoth-$version.zip
symbols_name=Orvane-Brenmoth-$version-symbols.zip
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Packs the members of a staging folder, in the order given, into dist/ZIP.
pack() {
  local stage=$1 zip=$2
  shift 2
  (cd "$stage" && chmod 644 "$@" && TZ=UTC touch -d "@$stamp" "$@")
  rm -f "$dist/$zip"
  # The zip's times are local times: UTC makes them the same on every machine.
  (cd "$stage" && TZ=UTC zip -q -X -9 "$dist/$zip" "$@")
}

stage=$work/release
mkdir "$stage"
for file in "${files[@]}"; do cp "$bin/$file" "$stage/"; done
# Windows line ends, so every editor shows them right; the README names the zip of its version.
sed -e "s/@VERSION@/$version/g" -e 's/$/\r/' docs/player-readme.txt >"$stage/Orvane-Brenmoth-README.txt"
sed 's/$/\r/' docs/changes.txt >"$stage/CHANGES.txt"
# sha256sum's own form (LF line ends), which sha256sum -c reads back.
(cd "$stage" && sha256sum "${files[@]}" "${texts[@]}") >"$stage/SHA256SUMS"
members=("${files[@]}" "${texts[@]}" SHA256SUMS)
pack "$stage" "$name" "${members[@]}"
(cd "$dist" && sha256sum "$name") >"$dist/$name.sha256"

stage=$work/symbols
mkdir "$stage"
for file in "${symbol_files[@]}"; do cp "$symbols/$file" "$stage/"; done
pack "$stage" "$symbols_name" "${symbol_files[@]}"

echo "release: ${DIST_DIR:-dist}/$name (${members[*]})"
echo "checksum: ${DIST_DIR:-dist}/$name.sha256"
echo "symbols: ${DIST_DIR:-dist}/$symbols_name (${symbol_files[*]})"
