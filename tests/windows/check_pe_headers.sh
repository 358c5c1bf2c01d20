#!/usr/bin/env bash
# A shipped plug-in must load on a clean Windows: i386, no exports, and only
# system DLLs imported (no toolchain runtime DLLs).
set -euo pipefail
file=$1
dump=$(i686-w64-mingw32-objdump -p "$file")
fail() { echo "$file: $*"; exit 1; }

grep -q '^architecture: i386' <<<"$dump" || fail "not an i386 image"
grep -q 'file format pei-i386' <<<"$dump" || fail "not a PE32 image"
grep -q 'There is an export table' <<<"$dump" && fail "has an export table"
grep -q 'Characteristics.*DLL\|^Characteristics' <<<"$dump" || true
mapfile -t dlls < <(sed -n 's/^\s*DLL Name: //p' <<<"$dump" | tr 'A-Z' 'a-z' | sort -u)
[ ${#dlls[@]} -gt 0 ] || fail "imports nothing"
for dll in "${dlls[@]}"; do
  case "$dll" in
    kernel32.dll|msvcrt.dll|user32.dll|advapi32.dll|ntdll.dll) ;;
    *) fail "imports a non-system DLL: $dll" ;;
  esac
done
echo "$file: i386 PE, no exports, imports: ${dlls[*]}"
