#!/usr/bin/env bash
# Installs what is missing, builds, packs the demo saver and runs it. On a
# desktop it runs full screen on your display; without a display it runs on a
# virtual one (Xvfb) and saves a screenshot of each page.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh
scripts/make-demo.sh
saver=build/demo/websaver-demo.scr

if [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then
  echo "The demo saver runs full screen: three pages, four seconds each."
  echo "Press any key, click a mouse button or move the mouse a little to end it."
  exec "$saver" /s
fi

echo "No display here: running the demo saver on a virtual display and saving screenshots."
exec {display_fd}<> <(:)
Xvfb -displayfd "$display_fd" -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill "$xvfb" 2>/dev/null || true' EXIT
read -r -t 10 number <&"$display_fd"
export DISPLAY=":$number"

"$saver" /s &
saver_pid=$!
# One screenshot in the middle of each page's four seconds.
sleep 2
for page in 1 2 3; do
  import -window root "build/demo/screenshot-$page.png"
  echo "saved build/demo/screenshot-$page.png"
  sleep 4
done
# A key press ends the saver, as it would on a desktop.
xdotool key Escape
wait "$saver_pid"
echo "The demo saver ended on a key press."
