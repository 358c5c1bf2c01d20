#!/usr/bin/env bash
# Checks that every C and C++ source in the repository is as clang-format (the repository's
# .clang-format) lays it out; prints the files that are not and how to mend them.
set -euo pipefail
cd "$(dirname "$0")/.."
command -v clang-format >/dev/null || { echo "check-format: clang-format is missing (scripts/setup.sh installs it)"; exit 1; }
mapfile -t sources < <(git ls-files '*.c' '*.cc' '*.cpp' '*.h' '*.hpp')
# One run over all of them; each file that would change is named in a "warning:" line.
report=$(clang-format --dry-run --Werror "${sources[@]}" 2>&1) && status=0 || status=$?
mapfile -t unformatted < <(printf '%s\n' "$report" |
  sed -n 's/^\([^:]*\):[0-9]*:[0-9]*: error: code should be clang-formatted.*/\1/p' | sort -u)
# Any other complaint (a file it cannot read, a broken .clang-format) fails the check too.
if [ "$status" -ne 0 ] && [ ${#unformatted[@]} -eq 0 ]; then
  printf '%s\n' "$report" | head -20
  echo "check-format: clang-format could not check the sources (see above)"
  exit 1
fi
if [ ${#unformatted[@]} -gt 0 ]; then
  echo "check-format: ${#unformatted[@]} file(s) not laid out as $(clang-format --version) lays them out:"
  printf '  %s\n' "${unformatted[@]}"
  echo "check-format: run clang-format -i on them and commit the result"
  exit 1
fi
echo "check-format: ${#sources[@]} sources formatted"
