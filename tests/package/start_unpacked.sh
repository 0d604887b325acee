#!/usr/bin/env bash
# Starts the unpacked package's /usr/bin/orvane-keyturn on the X display of the environment
# with a home of its own, waits for its start-up line, then stops it. The line must come
# whole from the bundled English table, the autostart entry the first start writes must
# start the command, not the executable inside the bundle, and the Preferences window a second
# start opens must have the window class the menu entry names (StartupWMClass=).
#
#   tests/package/start_unpacked.sh ROOT HOME      (run through tests/e2e/run_with_xvfb.sh)
set -euo pipefail
root=$1
home=$2
command=$root/usr/bin/orvane-keyturn
table=$root/usr/lib/orvane-keyturn/OrvaneKeyturn.app/OrvaneKeyturn_OrvaneKeyturn.bundle/en.lproj/Localizable.strings

fail() {
  echo "start_unpacked: $*" >&2
  [ -f "$home/app.log" ] && sed 's/^/  app: /' "$home/app.log" >&2
  exit 1
}

text() {
  sed -n "s/^\"$1\" *= *\"\(.*\)\";$/\1/p" "$table"
}
shortcut="$(text shift.any) + $(text key2.control.any)"
started=$(text log.appStarted)
started=${started/\%@/$shortcut}
[ -n "$(text log.appStarted)" ] || fail "no English table at $table"

start() {
  env HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_RUNTIME_DIR="$home" LANGUAGE=en \
    "$command" "$@"
}
start >"$home/app.log" 2>&1 &
app=$!
trap 'kill "$app" 2>/dev/null || true; wait "$app" 2>/dev/null || true' EXIT

for _ in $(seq 200); do
  grep -qxF "$started" "$home/app.log" && break
  kill -0 "$app" 2>/dev/null || fail "the program ended at start-up"
  sleep 0.1
done
grep -qxF "$started" "$home/app.log" || fail "no line \"$started\" within 20 s"
echo "start_unpacked: $started"

entry=$home/.config/autostart/orvane-keyturn.desktop
[ -f "$entry" ] || fail "no autostart entry at $entry"
grep -qxF "Exec=\"$command\"" "$entry" || fail "the autostart entry does not start $command: $(grep ^Exec= "$entry")"
echo "start_unpacked: the autostart entry starts $command"

class=$(sed -n 's/^StartupWMClass=//p' "$root/usr/share/applications/example.orvane.keyturn.desktop")
title=$(text preferences.title)
start 2>/dev/null || fail "a second start did not reach the running program"
window="\"$title\": (\"[^\"]*\" \"$class\")"
for _ in $(seq 200); do
  xwininfo -root -tree | grep -q "$window" && break
  sleep 0.1
done
xwininfo -root -tree | grep -q "$window" ||
  fail "no window \"$title\" of class \"$class\": $(xwininfo -root -tree | grep -F "$title")"
echo "start_unpacked: the Preferences window has the class $class, as the menu entry says"
