#!/usr/bin/env bash
# Installs what is missing, builds, and starts the application on the user's X display. Where
# there is no display it starts one of its own (Xvfb with a tray host and three layouts),
# saves a screenshot once the application is up, and runs until Ctrl-C.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build --target OrvaneKeyturn -j"$(nproc)"

app=build/OrvaneKeyturn.app/Contents/MacOS/OrvaneKeyturn

if [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then
  echo "run: starting on display $DISPLAY (Ctrl-C or the menu's Quit ends it)"
  exec "$app"
fi

# The English text of a log line up to its first argument, to recognise the line.
english_prefix() {
  sed -n "s/^\"$1\" *= *\"\([^%\"]*\).*/\1/p" Resources/en.lproj/Localizable.strings
}

work=$(mktemp -d)
pids=()
stop_all() {
  trap - INT TERM EXIT
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
    kill "${pids[i]}" 2>/dev/null || true
    wait "${pids[i]}" 2>/dev/null || true
  done
  rm -rf "$work"
}
trap 'stop_all; echo "run: stopped"; exit 0' INT TERM
trap stop_all EXIT

# -noreset: otherwise the server drops the keymap when its last client leaves. A session of its
# own keeps Ctrl-C from ending the server under its clients; stop_all ends them in order.
setsid Xvfb -displayfd 3 -screen 0 1280x800x24 -noreset -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
pids+=($!)
for _ in $(seq 100); do
  [ -s "$work/display" ] && break
  sleep 0.1
done
[ -s "$work/display" ] || { echo "run: Xvfb did not start:"; cat "$work/xvfb.log"; exit 1; }
export DISPLAY=":$(cat "$work/display")"
echo "run: no X display available; started a private Xvfb on $DISPLAY with trayer as tray host"

setxkbmap -layout us,de,fr
echo "run: keyboard layouts on $DISPLAY: us, de, fr"
trayer --edge top --align right --widthtype request --height 32 >/dev/null 2>&1 &
pids+=($!)
# The status item gets its icon only when a tray host is there as the application starts.
for _ in $(seq 50); do
  xwininfo -root -tree | grep -q '("panel" "trayer")' && break
  sleep 0.1
done

"$app" > >(tee "$work/app.log") 2>&1 &
pids+=($!)
app_pid=$!

started=$(english_prefix log.appStarted)
for _ in $(seq 100); do
  grep -qF "$started" "$work/app.log" 2>/dev/null && break
  kill -0 "$app_pid" 2>/dev/null || { echo "run: the application ended at start-up"; exit 1; }
  sleep 0.1
done
sleep 1  # let the tray host draw the icon
import -window root build/screenshot.png
echo "run: screenshot saved to build/screenshot.png; Ctrl-C stops the application and the display"

wait "$app_pid" || true
