#!/usr/bin/env bash
# Runs a command on the current X display with openbox as its window manager, and always stops
# the window manager afterwards. The command's exit status is the script's.
#
#   tests/desktop/with_window_manager.sh COMMAND [ARGUMENT ...]
set -euo pipefail

openbox --sm-disable >/dev/null 2>&1 &
manager=$!
trap 'kill "$manager" 2>/dev/null || true; wait "$manager" 2>/dev/null || true' EXIT

# Ready once it has announced itself on the root window.
for _ in $(seq 100); do
  if xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"; then
    break
  fi
  sleep 0.1
done

"$@"
