#!/usr/bin/env bash
# Runs a command in a session of its own: a private D-Bus session bus, a scratch home (HOME,
# XDG_CONFIG_HOME, XDG_CACHE_HOME, XDG_RUNTIME_DIR) with GSettings kept in a key file there, and
# a private Xvfb (run_with_xvfb.sh: layouts us, de and fr). The input-method daemons the command
# starts live in the process group of this run; whatever of it is left when the command ends is
# stopped, then the bus. The command's exit status is the script's.
#
#   tests/e2e/run_in_private_session.sh COMMAND [ARGUMENT ...]
set -euo pipefail

if [ $# -eq 0 ]; then
  echo "usage: $0 COMMAND [ARGUMENT ...]" >&2
  exit 2
fi

scratch=$(mktemp -d)
bus=""
group=""
cleanup() {
  if [ -n "$group" ]; then
    kill -TERM -- "-$group" 2>/dev/null || true
  fi
  if [ -n "$bus" ]; then
    kill "$bus" 2>/dev/null || true
  fi
  rm -rf "$scratch"
}
trap cleanup EXIT

export HOME="$scratch/home"
export XDG_CONFIG_HOME="$HOME/.config"
export XDG_CACHE_HOME="$HOME/.cache"
export XDG_RUNTIME_DIR="$scratch/runtime"
export GSETTINGS_BACKEND=keyfile
export XDG_CURRENT_DESKTOP=none
unset WAYLAND_DISPLAY IBUS_ADDRESS IBUS_ADDRESS_FILE KEYTURN_INPUT_SOURCES
mkdir -p "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"

DBUS_SESSION_BUS_ADDRESS=$(dbus-daemon --session --fork --nopidfile --print-address=1 \
  --print-pid=3 3>"$scratch/bus.pid")
export DBUS_SESSION_BUS_ADDRESS
bus=$(cat "$scratch/bus.pid")

status=0
setsid "$(dirname "$0")/run_with_xvfb.sh" "$@" &
group=$!
wait "$group" || status=$?
exit "$status"
