#!/usr/bin/env bash
# Builds the Windows saver (scripts/build-windows.sh) and runs its tests under
# Wine, headless and inside a network namespace of their own, so that nothing
# they start can reach the network: the unit tests of the logic, through
# ctest's cross-compiling emulator, and the integration tests of
# tests/windows on an Xvfb display. One Wine prefix, in build-windows/, serves
# every run, with its server kept running while the tests run. Arguments go to
# ctest: scripts/test-windows.sh -R integration
set -euo pipefail
cd "$(dirname "$0")/.."

if [ -z "${WEBSAVER_IN_TEST_NAMESPACE:-}" ]; then
  scripts/build-windows.sh
  # Root makes the namespace directly; anyone else as root of a user
  # namespace of their own.
  unshare_options=(-n)
  [ "$(id -u)" -eq 0 ] || unshare_options=(-r -n)
  exec env WEBSAVER_IN_TEST_NAMESPACE=1 unshare "${unshare_options[@]}" "$0" "$@"
fi

build="$PWD/build-windows"
export WINEPREFIX="$build/wine-prefix" WINEARCH=win64 WINEDEBUG=-all
# Wine's own user folders (and anything it would cache) stay in the build tree.
export HOME="$build/wine-home" XDG_CACHE_HOME="$build/wine-home/.cache" XDG_CONFIG_HOME="$build/wine-home/.config"
mkdir -p "$HOME"
unset DISPLAY

started=()
cleanup() {
  wineserver -k 2>/dev/null || true
  for pid in "${started[@]}"; do kill "$pid" 2>/dev/null || true; done
}
trap cleanup EXIT

# One display for every Windows program of the run: the integration tests
# take turns on it (they run serially). It comes first: the Wine desktop
# process that the first Windows program starts keeps the display it found
# for as long as the server runs.
display_file="$build/xvfb-display"
rm -f "$display_file"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$display_file" >/dev/null 2>&1 &
started+=($!)
for _ in $(seq 600); do [ -s "$display_file" ] && break; sleep 0.1; done
export DISPLAY=":$(cat "$display_file")"

# The first start of a fresh prefix takes seconds; the server kept running
# makes every later start of a Windows program take a fraction of one.
# A fresh prefix is made by a server of its own, which writes the registry
# out as it ends; the one kept running for the tests starts after it.
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  wine wineboot --init
  wineserver -w
fi
wineserver -p
wine reg query 'HKCU\Software' >/dev/null

cd "$build"
ctest --output-on-failure -j"$(nproc)" "$@"
