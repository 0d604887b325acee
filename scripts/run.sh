#!/usr/bin/env bash
# Installs what is missing, builds, and starts the application on the user's X display. Where
# there is no display it starts one of its own (Xvfb with a tray host and three layouts),
# saves a screenshot once the application is up with its Preferences window open, and runs
# until Ctrl-C.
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

# The ids of the application's shown windows at least (ge) or less than (lt) 100 pixels wide:
# the windows it opened, or its icon in the tray.
shown_windows() {  # ge|lt
  xwininfo -root -tree |
    sed -n 's/^ *\(0x[0-9a-f]*\) .*("[^"]*" "OrvaneKeyturn") *\([0-9]*\)x.*/\1 \2/p' |
    while read -r id width; do
      [ "$width" -"$1" 100 ] && xwininfo -id "$id" 2>/dev/null | grep -q IsViewable && echo "$id"
    done
}
# Waits until one of them is drawn: its picture has more colours than an empty background.
wait_until_drawn() {  # ge|lt WHAT
  local id colours
  for _ in $(seq 100); do
    for id in $(shown_windows "$1"); do
      colours=$(import -window "$id" png:- 2>/dev/null | identify -format %k - 2>/dev/null || echo 0)
      [ "${colours:-0}" -gt 8 ] && return 0
    done
    sleep 0.1
  done
  echo "run: no $2 of the application was drawn on $DISPLAY within 10 s"
  exit 1
}

# A second start brings the running application's Preferences window to the front (see the
# README), so the screenshot shows the program and not only its icon in the tray.
if ! "$app" 2>"$work/second-start.log"; then
  echo "run: a second start did not reach the application:"
  cat "$work/second-start.log"
  exit 1
fi
wait_until_drawn lt "tray icon"
wait_until_drawn ge "Preferences window"
import -window root build/screenshot.png
echo "run: screenshot of the Preferences window saved to build/screenshot.png;" \
  "Ctrl-C stops the application and the display"

wait "$app_pid" || true
