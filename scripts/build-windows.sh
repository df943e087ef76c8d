#!/usr/bin/env bash
# Cross-builds the Windows saver into ./build-windows: websaver.scr and
# websaver-build.exe for 64-bit Windows, each one statically linked file, and
# the unit tests, which run under Wine (scripts/test-windows.sh). Installs
# what is missing first (as root).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps-windows.sh
cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/mingw-w64.cmake" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build-windows -j"$(nproc)"
