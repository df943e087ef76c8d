#!/usr/bin/env bash
# Installs every Debian 12 package that building, running the demo and running
# the tests need. Safe to run again: apt-get skips what is already installed.
set -euo pipefail

packages=(
  build-essential cmake pkg-config
  libgtk-3-dev libwebkit2gtk-4.1-dev libx11-dev libxss-dev libxrender-dev libgdk-pixbuf-2.0-dev
  fonts-liberation2 fonts-comic-neue  # the settings dialog's fonts
  libzip-dev zlib1g-dev libcurl4-openssl-dev shared-mime-info
  # libout123's sound-server and ALSA outputs load libpulse0 and libasound2
  # at run time; nothing else pulls them in.
  libmpg123-dev libout123-0 libpulse0 libasound2 libgstreamer1.0-dev
  gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-pulseaudio gstreamer1.0-alsa
  mpg123 lame sox pulseaudio pulseaudio-utils
  libgtest-dev libgmock-dev
  xvfb xauth xdotool x11-utils imagemagick dbus-x11 openbox
  at-spi2-core  # the accessibility launcher that the bus tests leave on a display
  xserver-xorg-core xserver-xorg-video-dummy x11-xserver-utils
  xscreensaver  # starts a packaged saver in a test, as users run it
  dpkg-dev file man-db  # cpack's Debian package with computed dependencies, and its check
  zip unzip python3
  clang libclang-rt-14-dev
  hyperfine strace  # the benchmarks' timings, and their count of X connections
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  if [ "$(id -u)" -ne 0 ]; then
    echo "install-deps: these packages are missing and installing them needs root: ${missing[*]}" >&2
    exit 1
  fi
  # A fresh machine has no package lists yet.
  apt-get update
  DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
fi

# The Windows saver's cross-build and its tests under Wine.
"$(dirname "$0")/install-deps-windows.sh"
