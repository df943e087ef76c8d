#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test (unit and integration).
# The integration tests start their own Xvfb displays and servers, so no
# display is needed. Without arguments the unit tests also run built with
# sanitizers (scripts/test-sanitizers.sh), and after the Linux tests the
# Windows saver is cross-built and tested under Wine
# (scripts/test-windows.sh); arguments go to ctest and run only the main
# tree's tests they select.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh
if [ $# -eq 0 ]; then
  scripts/test-sanitizers.sh
fi
(cd build && ctest --output-on-failure -j"$(nproc)" "$@")
if [ $# -eq 0 ]; then
  scripts/test-windows.sh
fi
