#!/usr/bin/env bash
# scripts/where.sh on the Windows build's shipped files: the offset of a known function of each
# plug-in names that function and the line its definition starts on: from the build's symbols
# folder with the file's path, and from a symbols zip with only the file's name (the file then
# comes from the release zip beside it); a symbol file of another build of the file is refused.
# The offsets come from the symbol file's own symbol table (nm), the lines from the sources.
set -euo pipefail
source_dir=$1
build_dir=$2
where=$source_dir/scripts/where.sh
bin=$build_dir/bin
symbols=$build_dir/symbols
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# A function's distance from the start of its loaded file: its address in the symbol table less
# the file's image base.
offset_of() {
  local file=$1 function=$2 base address
  base=$(i686-w64-mingw32-objdump -p "$symbols/$file.debug" | awk '$1 == "ImageBase" {print $2}')
  address=$(i686-w64-mingw32-nm -C "$symbols/$file.debug" |
    awk -v f="$function" '$2 == "T" && substr($0, 12) == f {print $1}')
  [ -n "$address" ] || { echo "no function $function in $file.debug" >&2; exit 1; }
  printf '0x%x' $((16#$address - 16#$base))
}

# Each plug-in: file, function (as nm names it), its source, the first line of its definition.
cases=(
  "Orvane.asi|orvane::WrapAngleDifference(float)|camera_plugin/angle_wrap.cpp|float WrapAngleDifference(float d) {"
  "Brenmoth.asi|brenmoth::ScanHeaderLine(char const*)|anim_plugin/field_scan.cpp|HeaderFields ScanHeaderLine(const char* text) {"
)
zip -q -0 -j "$work/release-symbols.zip" "$symbols"/*.debug
zip -q -0 -j "$work/release.zip" "$bin/Orvane.asi" "$bin/Brenmoth.asi"
for case in "${cases[@]}"; do
  IFS='|' read -r file function source definition <<<"$case"
  line=$(grep -n -F -x "$definition" "$source_dir/$source" | cut -d: -f1)
  [ -n "$line" ] || { echo "no line '$definition' in $source" >&2; exit 1; }
  offset=$(offset_of "$file" "$function")
  for form in "$symbols $bin/$file" "$work/release-symbols.zip $file"; do
    read -r from plugin <<<"$form"
    said=$("$where" "$from" "$plugin+$offset" 2>&1) || fail "$plugin+$offset from $from: status $?: $said"
    grep -qxF "function: $function" <<<"$said" || fail "$plugin+$offset from $from: not $function: $said"
    grep -qxF "source:   $source:$line" <<<"$said" || fail "$plugin+$offset from $from: not $source:$line: $said"
  done
done

# Orvane's symbol file under Brenmoth's name: another build's symbols, refused.
mkdir "$work/mixed"
cp "$symbols/Orvane.asi.debug" "$work/mixed/Brenmoth.asi.debug"
status=0
said=$("$where" "$work/mixed" "$bin/Brenmoth.asi+0x1000" 2>&1) || status=$?
[ $status -eq 1 ] || fail "another build's symbol file: status $status, not 1: $said"
grep -qF "where: refused: Brenmoth.asi.debug in $work/mixed belongs to another build of Brenmoth.asi" \
  <<<"$said" || fail "another build's symbol file: not refused: $said"
grep -q "^function:" <<<"$said" && fail "another build's symbol file: named a function: $said"

[ $failures -eq 0 ] && echo "where: $((${#cases[@]} * 2)) look-ups and the refusal as expected"
exit $((failures > 0))
