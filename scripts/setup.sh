#!/usr/bin/env bash
# Installs what the builds and tests need on a fresh Debian machine, and
# nothing that is already there. Safe to run again.
set -euo pipefail

# binutils-mingw-w64-i686 also gives scripts/where.sh its addr2line, objdump and c++filt.
packages=(cmake make g++ g++-multilib qemu-user g++-mingw-w64-i686 binutils-mingw-w64-i686
          libgtest-dev:i386 nlohmann-json3-dev libcli11-dev clang libclang-rt-14-dev zip unzip
          chromium fonts-dejavu-core wine wine32:i386 googletest g++-mingw-w64-i686-posix
          clang-format lib32asan8 lib32ubsan1)
# Node.js runs the browser tests; machines of ours come with it, Debian's
# packages stand in where it is missing.
command -v node >/dev/null || packages+=(nodejs npm)

missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" ||
    missing+=("$package")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  echo "setup: installing ${missing[*]}"
  if ! dpkg --print-foreign-architectures | grep -qx i386; then
    $sudo dpkg --add-architecture i386
  fi
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The browser tests' driver, playwright-core at the version package-lock.json
# pins. It drives the chromium above and never downloads a browser.
cd "$(dirname "$0")/.."
if [ ! node_modules/.package-lock.json -nt package-lock.json ]; then
  echo "setup: installing the npm packages of package-lock.json"
  PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 npm ci --no-audit --no-fund --loglevel=error
fi
