#!/usr/bin/env bash
# Installs everything Quarn needs to build, run and test on Debian 12.
# Safe to run again: apt-get skips what is already there.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config git ca-certificates mold
  clang-format
  libcurl4-openssl-dev libssl-dev nlohmann-json3-dev libfmt-dev
  libzip-dev zlib1g-dev libbrotli-dev libc-ares-dev pci.ids libicu-dev libsqlite3-dev
  libturbojpeg0-dev
  libxcb-composite0-dev libxcb-shm0-dev libxcb-res0-dev libxcb-damage0-dev libxcb-xfixes0-dev
  libavcodec-dev libavformat-dev libswscale-dev libavutil-dev libx264-164 gstreamer1.0-libav
  libgtest-dev libgmock-dev googletest libbenchmark-dev libcpp-httplib-dev
  curl zip unzip openjdk-17-jdk-headless
  libsecret-1-dev libsecret-tools gnome-keyring dbus-daemon dbus-bin
  libgtk-3-dev libwebkit2gtk-4.1-dev xvfb xauth openbox dbus webkit2gtk-driver x11-utils
  x11-apps xdotool
  chromium minisign
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if ((${#missing[@]})); then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -y
  apt-get install -y --no-install-recommends "${missing[@]}"
fi

if [[ -f web/package.json ]]; then
  # The web UI builds with the machine's own Node.js and npm.
  command -v npm >/dev/null || { echo "setup: npm (Node.js 20 or later) is needed" >&2; exit 1; }
  (cd web && npm ci --no-audit --no-fund)
fi
