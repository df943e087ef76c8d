#!/usr/bin/env bash
# Makes docs/settings-dialog.png, the README's picture of the settings dialog:
# the demo saver's dialog, opened by the real binary on a virtual display.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh
scripts/make-demo.sh

# A user of its own, so that no earlier choices show in the picture.
home=$(mktemp -d)
mkdir -m 700 "$home/runtime"
exec {display_fd}<> <(:)
Xvfb -displayfd "$display_fd" -screen 0 800x600x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill "$xvfb" 2>/dev/null || true; rm -rf "$home"' EXIT
read -r -t 10 number <&"$display_fd"

env DISPLAY=":$number" HOME="$home" XDG_RUNTIME_DIR="$home/runtime" XDG_CONFIG_HOME="$home/config" \
  XDG_CACHE_HOME="$home/cache" XDG_DATA_HOME="$home/data" TMPDIR="$home" GSETTINGS_BACKEND=memory \
  NO_AT_BRIDGE=1 DBUS_SESSION_BUS_ADDRESS="unix:path=$home/no-bus" build/demo/websaver-demo.scr /c &
dialog_pid=$!
for _ in $(seq 100); do
  window=$(DISPLAY=":$number" xdotool search --onlyvisible --name "^Web Saver Setting" 2>/dev/null | head -n1) || true
  [ -n "$window" ] && break
  sleep 0.1
done
[ -n "$window" ] || { echo "settings-dialog-picture: the dialog did not open" >&2; exit 1; }
# Drawn once mapped; a moment more lets the fonts settle.
sleep 1
mkdir -p docs
DISPLAY=":$number" import -window "$window" docs/settings-dialog.png
kill "$dialog_pid"
wait "$dialog_pid"
echo "saved docs/settings-dialog.png"
