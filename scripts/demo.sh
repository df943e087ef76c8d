#!/usr/bin/env bash
# Installs what is missing, builds, packs the demo saver and runs it.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh
scripts/make-demo.sh
exec build/demo/websaver-demo.scr /s
