#!/usr/bin/env bash
# Installs what building, running and testing need on Debian 12. Idempotent: only missing
# packages are installed, and each one is named before it is installed.
set -euo pipefail

packages=(
  build-essential cmake pkg-config git clang-format
  clang libclang-rt-dev
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  qt6-base-dev qt6-image-formats-plugins libgl-dev
  libx11-dev libxi-dev libxtst-dev libxkbfile-dev
  libevdev-dev libudev-dev libplist-dev libglib2.0-dev
  # The modifier-key helper: sd-login for the seat, a seccomp filter after its set-up.
  libsystemd-dev libseccomp-dev
  xvfb xauth x11-xkb-utils x11-utils trayer openbox dbus-daemon
  qt6-translations-l10n
  fonts-dejavu-core fonts-noto-cjk
  imagemagick librsvg2-bin
  dpkg-dev file lintian desktop-file-utils appstream man-db
  # The input-method frameworks the input-source tests run for real, on a private bus: fcitx5
  # with an engine that is not a plain layout (Hangul), IBus with its keyboard engines.
  fcitx5 fcitx5-hangul ibus
  # The desktops the desktop tests start headless: sway (with wtype as its keyboard), KWin and
  # GNOME Shell, each with Xwayland.
  sway xwayland wtype x11-xserver-utils kwin-wayland gnome-shell
  # logind, which the keyboard-reading tests run for real on a private system bus.
  systemd
  # The system calls per chord that bench/chord_costs.sh counts.
  strace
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
