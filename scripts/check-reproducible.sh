#!/usr/bin/env bash
# Builds the committed HEAD twice, from two fresh clones in folders of different names and
# depths, side by side (each with half the cores; JOBS sets it), and checks that the shipped
# files (the two .asi files, the three .exe files), their symbol files, the release zip, its
# checksum file and the symbols zip come out byte for byte the same. Uncommitted changes are not
# in either build. Ends with status 1, naming each file that differs, when any does.
set -euo pipefail
cd "$(dirname "$0")/.."

commit=$(git rev-parse HEAD)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
shipped=(Orvane.asi Brenmoth.asi check-game.exe brenmoth-check.exe brenmoth-merge.exe)

# The shipped files' targets: only they go into the release, so the test programs and host-sim.exe
# are not built again.
targets=("${shipped[@]%.*}")

# Clones the commit into a folder, builds the shipped files of its windows preset and packs its
# zip there.
build_in() {
  local folder=$1
  git clone -q --no-checkout "$PWD" "$folder"
  git -C "$folder" checkout -q "$commit"
  cmake --preset windows -S "$folder" >/dev/null
  cmake --build "$folder/build/windows" --target "${targets[@]}" -- -j"$jobs" >/dev/null
  DIST_DIR="$folder/dist" "$folder/scripts/package.sh" >/dev/null
}

# Side by side, the one-process steps of each (clone, configure, packing) overlap the other's
# compiling.
jobs=${JOBS:-$((($(nproc) + 1) / 2))}
echo "reproducible: building $commit twice"
first=$work/a
second=$work/another/folder/b
build_in "$first" &
first_build=$!
build_in "$second" &
second_build=$!
failed=0
wait "$first_build" || { echo "reproducible: the build in $first failed"; failed=1; }
wait "$second_build" || { echo "reproducible: the build in $second failed"; failed=1; }
[ "$failed" -eq 0 ] || exit 1

version=$(head -n 1 VERSION)
different=0
release=dist/Orvane-Brenmoth-$version
symbol_files=("${shipped[@]/%/.debug}")
for file in "${shipped[@]/#/build/windows/bin/}" "${symbol_files[@]/#/build/windows/symbols/}" \
  "$release.zip" "$release.zip.sha256" "$release-symbols.zip"; do
  if cmp -s "$first/$file" "$second/$file"; then
    echo "same:   $file ($(stat -c %s "$first/$file") bytes)"
  else
    echo "DIFFER: $file"
    different=1
  fi
done
exit $different
