#!/usr/bin/env bash
# Makes docs/fitted-page.png, the README's picture of a fitted page: a page
# made for 1920 CSS pixels, shown by the real binary on a 1280-pixel virtual
# screen as it is (above) and with WebDesignWidth=1920 (below).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh

work=$(mktemp -d)
mkdir -m 700 "$work/runtime"
exec {display_fd}<> <(:)
Xvfb -displayfd "$display_fd" -screen 0 1280x720x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill "$xvfb" 2>/dev/null || true; rm -rf "$work"' EXIT
read -r -t 10 number <&"$display_fd"

# Four columns of 480 CSS pixels under a header, as a dashboard made for a
# full-HD screen lays itself out.
cat > "$work/dashboard.html" <<'HTML'
<!DOCTYPE html><html><head><style>
body { margin: 0; width: 1920px; font: 32px sans-serif; background: #102030; color: white; }
header { height: 110px; line-height: 110px; padding-left: 40px; background: #1d4f7a; font-size: 48px; }
.row { display: flex; }
.card { box-sizing: border-box; width: 480px; height: 560px; border: 8px solid #102030; padding: 30px; }
.card:nth-child(1) { background: #c0392b; } .card:nth-child(2) { background: #27ae60; }
.card:nth-child(3) { background: #2980b9; } .card:nth-child(4) { background: #8e44ad; }
.big { font-size: 120px; font-weight: bold; }
</style></head><body>
<header>Made for 1920 CSS pixels</header>
<div class="row"><div class="card">North<div class="big">412</div></div><div class="card">South<div class="big">398</div></div>
<div class="card">East<div class="big">275</div></div><div class="card">West<div class="big">301</div></div></div>
</body></html>
HTML

shoot() {
  local name=$1 width=$2
  cp build/bin/websaver "$work/$name.scr"
  printf '[Set]\nWebShowStatus=0\nWebDesignWidth=%s\n[Web]\n%s=1\n' "$width" "$work/dashboard.html" > "$work/$name.002"
  env DISPLAY=":$number" HOME="$work" XDG_RUNTIME_DIR="$work/runtime" XDG_CONFIG_HOME="$work/config" \
    XDG_CACHE_HOME="$work/cache" XDG_DATA_HOME="$work/data" TMPDIR="$work" GSETTINGS_BACKEND=memory \
    NO_AT_BRIDGE=1 DBUS_SESSION_BUS_ADDRESS="unix:path=$work/no-bus" "$work/$name.scr" /s &
  local saver=$!
  # The header's blue shows once the page is on the screen.
  for _ in $(seq 200); do
    DISPLAY=":$number" import -window root -crop 1x1+20+20 -depth 8 txt:- 2>/dev/null | grep -qi "#1D4F7A" && break
    sleep 0.1
  done
  sleep 0.5
  DISPLAY=":$number" import -window root "$work/$name.png"
  kill "$saver"
  wait "$saver" || true
}

shoot as-made 0
shoot fitted 1920
mkdir -p docs
montage "$work/as-made.png" "$work/fitted.png" -tile 1x2 -geometry 640x360+0+8 -background white docs/fitted-page.png
echo "saved docs/fitted-page.png"
