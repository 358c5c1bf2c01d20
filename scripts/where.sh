#!/usr/bin/env bash
# Turns an address from a crash report into a function, a source file and a line:
#
#   scripts/where.sh SYMBOLS PLUGIN+OFFSET
#
# SYMBOLS is a release's symbols zip (Orvane-Brenmoth-VERSION-symbols.zip), the folder it was
# unpacked into, or a build's symbols folder (build/windows/symbols). PLUGIN is the file the
# address lies in, as the report names it (Orvane.asi, Brenmoth.asi, check-game.exe, ...): its
# path, or only its name when the release zip lies beside the symbols zip, which then gives the
# file as released. OFFSET is the address's distance from the file's start in memory, in
# hexadecimal (Windows' "fault offset"), for example Orvane.asi+0x1a2b.
#
# The file and its symbol file both carry the build id the link gave them; a symbol file made by
# another link would name the wrong functions, so it is refused. Exit status: 0 found, 1 refused
# or not found, 2 wrong use.
set -euo pipefail

objdump=i686-w64-mingw32-objdump
addr2line=i686-w64-mingw32-addr2line
cxxfilt=i686-w64-mingw32-c++filt

usage() {
  echo "usage: scripts/where.sh SYMBOLS PLUGIN+OFFSET (for example: dist/Orvane-Brenmoth-1.1.0-symbols.zip Orvane.asi+0x1a2b)" >&2
  exit 2
}
refuse() {
  echo "where: $*" >&2
  exit 1
}

[ $# -eq 2 ] || usage
symbols=$1
place=$2
[[ "$place" == *+* ]] || usage
plugin=${place%+*}
offset=${place##*+}
[[ "$offset" =~ ^(0[xX])?[0-9a-fA-F]{1,8}$ ]] ||
  refuse "'$offset' is not an offset: give it in hexadecimal, as the crash report does (for example $plugin+0x1a2b)"
offset=$((16#${offset#0[xX]}))
name=$(basename "$plugin")

command -v "$addr2line" >/dev/null ||
  refuse "$addr2line is missing: run scripts/setup.sh (it installs binutils-mingw-w64-i686)"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The symbol file of PLUGIN, from the zip or the folder.
if [ -d "$symbols" ]; then
  symbol_file=$symbols/$name.debug
elif [ -f "$symbols" ]; then
  unzip -qq -o "$symbols" "$name.debug" -d "$work" 2>/dev/null ||
    refuse "$symbols holds no $name.debug: is it a symbols zip of this release, and is $name one of its files?"
  symbol_file=$work/$name.debug
else
  refuse "$symbols: no such zip or folder; give the release's symbols zip (Orvane-Brenmoth-VERSION-symbols.zip) or the folder it was unpacked into"
fi
[ -f "$symbol_file" ] ||
  refuse "$symbols holds no $name.debug: is it the symbols of this release, and is $name one of its files?"

# The file itself: the path given, else the one in the release zip beside the symbols zip.
release_zip=${symbols%-symbols.zip}.zip
if [ ! -f "$plugin" ] && [ "$plugin" = "$name" ] && [ "$release_zip" != "$symbols" ] &&
  [ -f "$release_zip" ]; then
  unzip -qq -o "$release_zip" "$name" -d "$work" 2>/dev/null ||
    refuse "$release_zip holds no $name"
  plugin=$work/$name
fi
[ -f "$plugin" ] ||
  refuse "$plugin: no such file; give the path of the file the crash happened in (the player's copy, or the one in the release zip of its version)"

# The build id: the CodeView record of the PE debug directory, as objdump prints it.
build_id() {
  "$objdump" -p "$1" 2>/dev/null | sed -n 's/^(format RSDS signature \([0-9a-f]*\) age .*/\1/p' |
    head -n 1
}
file_id=$(build_id "$plugin")
symbols_id=$(build_id "$symbol_file")
[ -n "$file_id" ] ||
  refuse "$plugin carries no build id: it is not one of our released files (or comes from a build before build ids), so no symbol file can be tied to it"
[ -n "$symbols_id" ] || refuse "$name.debug in $symbols carries no build id: it is no symbol file of a release"
[ "$file_id" = "$symbols_id" ] ||
  refuse "refused: $name.debug in $symbols belongs to another build of $name (build id $symbols_id; this file's is $file_id) and would name the wrong functions. Use the symbols zip of the release the file came from (the file's Properties, Details, give its version)."

headers=$("$objdump" -p "$plugin")
image_base=$(sed -n 's/^ImageBase[[:space:]]*\([0-9a-fA-F]*\)$/\1/p' <<<"$headers")
image_size=$(sed -n 's/^SizeOfImage[[:space:]]*\([0-9a-fA-F]*\)$/\1/p' <<<"$headers")
[ $offset -lt $((16#$image_size)) ] ||
  refuse "$(printf '0x%x' $offset) lies outside $name, which takes $(printf '0x%x' $((16#$image_size))) bytes in memory: check the offset in the crash report"

address=$(printf '0x%x' $((16#$image_base + offset)))
# Innermost first: the function the address lies in, then each function it was inlined into.
mapfile -t lines < <("$addr2line" -f -C -i -e "$symbol_file" "$address")
[ "${lines[0]:-??}" != "??" ] ||
  refuse "no function of $name lies at $(printf '0x%x' $offset): the offset names no code (check it, and that it is an offset into $name)"

# addr2line leaves a function's mangled name as the i386 symbol carries it, without the "_" that
# c++filt wants; names of C functions and of inlined C++ functions come plain.
function_name() {
  if [[ "$1" =~ ^_*Z ]]; then "$cxxfilt" -n "_${1#"${1%%Z*}"}"; else echo "$1"; fi
}
# Our sources are named from the project's root ("build/camera_plugin/./camera_plugin/x.cpp" is
# the compiler's folder joined to the file's name, as the build's prefix maps leave them).
source_line() {
  if [[ "$1" == build/*/./* ]]; then echo "${1#*/./}"; else echo "$1"; fi
}

echo "$name+$(printf '0x%x' $offset) (build id $file_id)"
echo "function: $(function_name "${lines[0]}")"
echo "source:   $(source_line "${lines[1]}")"
for ((i = 2; i + 1 < ${#lines[@]}; i += 2)); do
  echo "inlined into: $(function_name "${lines[i]}") at $(source_line "${lines[i + 1]}")"
done
