#!/usr/bin/env bash
# A shipped file must load on a clean Windows: an i386 PE image that exports
# nothing and imports only system DLLs (no toolchain runtime DLLs). It is the
# lean file a player gets: no debug sections, no symbol table (both stay in the
# build's symbols/ folder), a build id that ties it to its symbol file, and a
# version resource for the file's properties.
set -euo pipefail
file=$1
headers=$(i686-w64-mingw32-objdump -f "$file")
dump=$(i686-w64-mingw32-objdump -p "$file")
fail() { echo "$file: $*"; exit 1; }

grep -q 'file format pei-i386' <<<"$headers" || fail "not a PE32 image"
grep -q '^architecture: i386' <<<"$headers" || fail "machine is not i386"

# GNU ld leaves an empty export directory behind; it must list nothing.
exported=$(sed -n '/^Number in:/,/^Table Addresses/p' <<<"$dump" |
  sed -n 's/.*Export Address Table[[:space:]]*\([0-9a-fA-F]*\).*/\1/p')
names=$(sed -n '/^Number in:/,/^Table Addresses/p' <<<"$dump" |
  sed -n 's/.*\[Name Pointer\/Ordinal\] Table[[:space:]]*\([0-9a-fA-F]*\).*/\1/p')
[ -z "$exported" ] || [ $((16#$exported)) -eq 0 ] || fail "exports $((16#$exported)) functions"
[ -z "$names" ] || [ $((16#$names)) -eq 0 ] || fail "exports $((16#$names)) names"

sections=$(i686-w64-mingw32-objdump -h "$file")
if grep -qE '^ +[0-9]+ \.debug' <<<"$sections"; then fail "keeps debug sections"; fi
if grep -q 'HAS_SYMS' <<<"$headers"; then fail "keeps a symbol table"; fi
# The PE debug directory holds one entry, the build id: a CodeView record in its
# own section (not a debug section), naming no PDB file (no build path).
grep -q '^There is a debug directory in \.buildid at ' <<<"$dump" ||
  fail "has no debug directory in a .buildid section"
records=$(grep -cE '^ +[0-9]+ +[A-Za-z]+ +[0-9a-f]{8} [0-9a-f]{8} [0-9a-f]{8}$' <<<"$dump" || true)
[ "$records" -eq 1 ] || fail "has $records debug directory entries, not one build id"
grep -qE '^ +2 +CodeView ' <<<"$dump" || fail "its debug directory entry is no CodeView record"
grep -qE '^\(format RSDS signature [0-9a-f]{32} age 1 pdb \(none\)\)$' <<<"$dump" ||
  fail "carries no 16-byte build id (or names a PDB file)"
# The resource directory's type table lists RT_VERSION (16) at its first level,
# and the resource says what the file is, in the release's one version.
grep -qE '^0[0-9a-f]+ +Entry: ID: 0x000010,' <<<"$dump" || fail "has no version resource"
version=$(head -n 1 "$(dirname "$0")/../../VERSION")
resource=$(i686-w64-mingw32-windres -i "$file" -O rc)
grep -qF " FILEVERSION ${version//./, }, 0" <<<"$resource" || fail "file version is not $version"
grep -qF " PRODUCTVERSION ${version//./, }, 0" <<<"$resource" || fail "product version is not $version"
for value in "\"FileVersion\", \"$version\"" "\"ProductVersion\", \"$version\"" \
             "\"ProductName\", \"Orvane and Brenmoth\"" "\"FileDescription\", \"" \
             "\"LegalCopyright\", \"Copyright" "\"OriginalFilename\", \"$(basename "$file")\""; do
  grep -qF "VALUE $value" <<<"$resource" || fail "version resource lacks VALUE $value"
done

mapfile -t dlls < <(sed -n 's/^\s*DLL Name: //p' <<<"$dump" | tr 'A-Z' 'a-z' | sort -u)
[ ${#dlls[@]} -gt 0 ] || fail "imports nothing"
for dll in "${dlls[@]}"; do
  case "$dll" in
    kernel32.dll | msvcrt.dll | user32.dll | advapi32.dll | ntdll.dll) ;;
    *) fail "imports a non-system DLL: $dll" ;;
  esac
done
echo "$file: i386 PE, nothing exported, no debug sections or symbols, a build id, a version resource," \
  "imports: ${dlls[*]}"
