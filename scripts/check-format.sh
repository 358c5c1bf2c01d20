#!/usr/bin/env bash
# Checks that every C and C++ source in the repository is as clang-format (the repository's
# .clang-format) lays it out; prints the files that are not and how to mend them.
set -euo pipefail
cd "$(dirname "$0")/.."
command -v clang-format >/dev/null || { echo "check-format: clang-format is missing (scripts/setup.sh installs it)"; exit 1; }
mapfile -t sources < <(git ls-files '*.c' '*.cc' '*.cpp' '*.h' '*.hpp')
# One run over all of them; each file that would change is named in a "warning:" line.
mapfile -t unformatted < <(clang-format --dry-run "${sources[@]}" 2>&1 |
  sed -n 's/^\([^:]*\):[0-9]*:[0-9]*: warning: .*/\1/p' | sort -u)
if [ ${#unformatted[@]} -gt 0 ]; then
  echo "check-format: ${#unformatted[@]} file(s) not laid out as $(clang-format --version) lays them out:"
  printf '  %s\n' "${unformatted[@]}"
  echo "check-format: run clang-format -i on them and commit the result"
  exit 1
fi
echo "check-format: ${#sources[@]} sources formatted"
