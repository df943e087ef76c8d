#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test (unit and integration).
# The integration tests start their own Xvfb displays and servers, so no
# display is needed.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh
cd build
ctest --output-on-failure -j"$(nproc)" "$@"
