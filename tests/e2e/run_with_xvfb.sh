#!/usr/bin/env bash
# Runs a command under a private Xvfb whose keymap has the layouts us, de and fr, and always
# stops the server afterwards. The command's exit status is the script's.
#
#   tests/e2e/run_with_xvfb.sh COMMAND [ARGUMENT ...]
#
# -noreset keeps the keymap: without it the server resets to its default keymap whenever its
# last client leaves. -displayfd lets the server pick a free display number itself, so runs in
# parallel never collide.
set -euo pipefail

if [ $# -eq 0 ]; then
  echo "usage: $0 COMMAND [ARGUMENT ...]" >&2
  exit 2
fi

scratch=$(mktemp -d)
server=""
cleanup() {
  if [ -n "$server" ]; then
    kill "$server" 2>/dev/null || true
    wait "$server" 2>/dev/null || true
  fi
  rm -rf "$scratch"
}
trap cleanup EXIT

mkfifo "$scratch/display"
Xvfb -displayfd 3 -noreset -nolisten tcp -screen 0 1024x768x24 \
  3>"$scratch/display" >"$scratch/xvfb.log" 2>&1 &
server=$!

display=""
read -r display <"$scratch/display" || true
if [ -z "$display" ]; then
  echo "run_with_xvfb: Xvfb did not start:" >&2
  cat "$scratch/xvfb.log" >&2
  exit 1
fi
export DISPLAY=":$display"

setxkbmap -layout us,de,fr
"$@"
