#!/usr/bin/env bash
# Installs the Debian 12 packages that cross-building the Windows saver and
# testing it under Wine need: the 64-bit mingw-w64 compiler with the posix
# thread model (the default win32 model has no std::thread), its zlib, Wine,
# and GoogleTest's source. The mingw-w64 metapackage is left out: it brings
# the 32-bit and win32-thread compilers too, over a gigabyte more. Safe to run
# again: nothing is done when everything is there.
set -euo pipefail

packages=(
  g++-mingw-w64-x86-64-posix mingw-w64-x86-64-dev binutils-mingw-w64-x86-64 libz-mingw-w64-dev
  googletest cmake dpkg-dev  # GoogleTest and libzip from source; dpkg-source unpacks libzip's
  wine wine64
  xvfb xauth xdotool python3 util-linux  # the tests: a display, input, unshare
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
  echo "install-deps-windows: these packages are missing and installing them needs root: ${missing[*]}" >&2
  exit 1
fi
apt-get update
DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
