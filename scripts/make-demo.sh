#!/usr/bin/env bash
# Packs the demo saver from demo/ into build/demo/websaver-demo.scr with the
# builder made by scripts/build.sh. Its music, a soft two-note tone, is made
# here with sox and lame rather than kept in the repository.
set -euo pipefail
cd "$(dirname "$0")/.."
content=build/demo/content
rm -rf "$content"
mkdir -p "$content"
cp demo/* "$content"/
sox -q -n -r 44100 -c 2 -b 16 "$content/tone.wav" synth 12 sine 261.6 sine 392.0 fade q 2 12 2 vol 0.25
lame --quiet -b 128 "$content/tone.wav" "$content/tone.mp3"
rm "$content/tone.wav"
build/bin/websaver-build --content "$content" "$content/demo.ini" build/demo/websaver-demo.scr
echo "built build/demo/websaver-demo.scr"
