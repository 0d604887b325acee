#!/usr/bin/env bash
# Runs a command in a session of its own: a private Xvfb (layouts us, de and fr), a private
# D-Bus session bus, and a scratch home (HOME, XDG_CONFIG_HOME, XDG_CACHE_HOME,
# XDG_RUNTIME_DIR) with GSettings kept in a key file there. The input-method daemons the
# command starts live in the command's own process group; whatever of it is left when the
# command ends is stopped, then the bus and the server. The command's exit status is the
# script's.
#
#   tests/e2e/run_in_private_session.sh COMMAND [ARGUMENT ...]
set -euo pipefail

if [ $# -eq 0 ]; then
  echo "usage: $0 COMMAND [ARGUMENT ...]" >&2
  exit 2
fi

scratch=$(mktemp -d)
server=""
bus=""
group=""
cleanup() {
  if [ -n "$group" ]; then
    kill -TERM -- "-$group" 2>/dev/null || true
  fi
  for pid in $bus $server; do
    kill "$pid" 2>/dev/null || true
  done
  if [ -n "$server" ]; then
    wait "$server" 2>/dev/null || true
  fi
  rm -rf "$scratch"
}
trap cleanup EXIT

export HOME="$scratch/home"
export XDG_CONFIG_HOME="$HOME/.config"
export XDG_CACHE_HOME="$HOME/.cache"
export XDG_RUNTIME_DIR="$scratch/runtime"
export GSETTINGS_BACKEND=keyfile
mkdir -p "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
unset WAYLAND_DISPLAY IBUS_ADDRESS IBUS_ADDRESS_FILE KEYTURN_INPUT_SOURCES
export XDG_CURRENT_DESKTOP=none

mkfifo "$scratch/display"
Xvfb -displayfd 3 -noreset -nolisten tcp -screen 0 1024x768x24 \
  3>"$scratch/display" >"$scratch/xvfb.log" 2>&1 &
server=$!
display=""
read -r display <"$scratch/display" || true
if [ -z "$display" ]; then
  echo "run_in_private_session: Xvfb did not start:" >&2
  cat "$scratch/xvfb.log" >&2
  exit 1
fi
export DISPLAY=":$display"
setxkbmap -layout us,de,fr

bus_address=$(dbus-daemon --session --fork --nopidfile --print-address=1 --print-pid=3 \
  3>"$scratch/bus.pid")
bus=$(cat "$scratch/bus.pid")
export DBUS_SESSION_BUS_ADDRESS="$bus_address"

status=0
setsid "$@" &
group=$!
wait "$group" || status=$?
exit "$status"
