#!/usr/bin/env bash
# Installs what building, running and testing need on Debian 12. Idempotent: only missing
# packages are installed, and each one is named before it is installed.
set -euo pipefail

packages=(
  build-essential cmake pkg-config git
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  qt6-base-dev qt6-image-formats-plugins libgl-dev
  libx11-dev libxi-dev libxtst-dev libxkbfile-dev
  libevdev-dev libudev-dev libplist-dev
  xvfb xauth x11-xkb-utils x11-utils trayer
  fonts-dejavu-core fonts-noto-cjk
  imagemagick librsvg2-bin
  libglib2.0-dev dbus-daemon
  sway xwayland wtype x11-xserver-utils kwin-wayland gnome-shell
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "install-deps: everything is installed"
  exit 0
fi

echo "install-deps: installing ${missing[*]}"
SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get -o DPkg::Lock::Timeout=1200 update -qq
$SUDO apt-get -o DPkg::Lock::Timeout=1200 install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
echo "install-deps: done"
