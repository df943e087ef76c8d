#!/usr/bin/env bash
# Packs the demo saver from demo/ into build/demo/websaver-demo.scr with the
# builder made by scripts/build.sh.
set -euo pipefail
cd "$(dirname "$0")/.."
mkdir -p build/demo
build/bin/websaver-build --content demo demo/demo.ini build/demo/websaver-demo.scr
echo "built build/demo/websaver-demo.scr"
