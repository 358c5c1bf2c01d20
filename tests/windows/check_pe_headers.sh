#!/usr/bin/env bash
# A shipped file must load on a clean Windows: an i386 PE image that exports
# nothing and imports only system DLLs (no toolchain runtime DLLs).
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

mapfile -t dlls < <(sed -n 's/^\s*DLL Name: //p' <<<"$dump" | tr 'A-Z' 'a-z' | sort -u)
[ ${#dlls[@]} -gt 0 ] || fail "imports nothing"
for dll in "${dlls[@]}"; do
  case "$dll" in
    kernel32.dll | msvcrt.dll | user32.dll | advapi32.dll | ntdll.dll) ;;
    *) fail "imports a non-system DLL: $dll" ;;
  esac
done
echo "$file: i386 PE, nothing exported, imports: ${dlls[*]}"
