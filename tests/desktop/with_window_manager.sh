#!/usr/bin/env bash
# Runs a command on the current X display with openbox as its window manager, and always stops
# the window manager afterwards. The command's exit status is the script's.
#
#   tests/desktop/with_window_manager.sh COMMAND [ARGUMENT ...]
set -euo pipefail

scratch=$(mktemp -d)
# openbox runs its start-up command once it manages windows, just before it begins to serve
# requests; the property it announces itself with on the root window comes earlier, before its
# configuration is loaded, and a window mapped then waits until it is done.
openbox --sm-disable --startup "touch $scratch/running" >/dev/null 2>&1 &
manager=$!
trap 'kill "$manager" 2>/dev/null || true; wait "$manager" 2>/dev/null || true; rm -rf "$scratch"' EXIT

for _ in $(seq 600); do
  [ -e "$scratch/running" ] && break
  sleep 0.1
done
if [ ! -e "$scratch/running" ]; then
  echo "with_window_manager: openbox did not start within 60 s" >&2
  exit 1
fi

"$@"
