#!/usr/bin/env bash
# The Debian package on GNOME as a user meets it. The package is made from the build and
# unpacked; in a headless GNOME Shell session (run_with_desktop.sh) its program installs its
# shell extension, whole, into the user's data home and enables it; after the shell's restart
# (a new login) the program started again switches GNOME's input source on Shift+Control,
# pressed through XTest, away from the first and to the one it names.
#
#   tests/desktops/gnome_package_test.sh BUILD_DIR KEYTURN_INJECT
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)

if [ "${1:-}" != --in-session ]; then
  if [ $# -ne 2 ]; then
    echo "usage: $0 BUILD_DIR KEYTURN_INJECT" >&2
    exit 2
  fi
  # Beside the build, which the session can reach wherever the checkout lies.
  scratch=$(mktemp -d "$1/gnome-package-test.XXXXXX")
  trap 'rm -rf "$scratch"' EXIT
  trap 'exit 1' TERM INT
  cpack --config "$1/CPackConfig.cmake" -B "$scratch" >"$scratch/cpack.log" ||
    { cat "$scratch/cpack.log" >&2; exit 1; }
  dpkg-deb -x "$scratch"/orvane-keyturn_*_amd64.deb "$scratch/root"
  status=0
  "$here/run_with_desktop.sh" gnome "$0" --in-session "$scratch/root" "$2" || status=$?
  exit "$status"
fi

root=$2
inject=$3
session=$KEYTURN_TEST_SESSION
table=$root/usr/lib/orvane-keyturn/OrvaneKeyturn.app/OrvaneKeyturn_OrvaneKeyturn.bundle/en.lproj/Localizable.strings
uuid=keyturn-input-sources@orvane.example
extensions=$XDG_DATA_HOME/gnome-shell/extensions
log=$session/app.log
app=""

fail() {
  echo "gnome_package_test: $*" >&2
  [ -f "$log" ] && sed 's/^/  app: /' "$log" >&2
  exit 1
}
stop_program() {
  [ -n "$app" ] || return 0
  kill "$app" 2>/dev/null || true
  wait "$app" 2>/dev/null || true
  app=""
}
trap stop_program EXIT

# The English text of a log line up to its first argument.
text_before_argument() {
  sed -n "s/^\"$1\" *= *\"\([^%\"]*\).*/\1/p" "$table"
}
start_program() {
  LANGUAGE=en "$root/usr/bin/orvane-keyturn" >"$log" 2>&1 &
  app=$!
}
# Waits up to 60 s for a line of the program's output that starts with the text.
wait_for_line() {
  for _ in $(seq 600); do
    grep -q "^$1" "$log" && return 0
    kill -0 "$app" 2>/dev/null || fail "the program ended while waiting for \"$1\""
    sleep 0.1
  done
  fail "no line \"$1\" within 60 s"
}
# The extension's answer to a call (its service on the session bus), or nothing.
extension_call() {
  gdbus call --session --dest example.orvane.Keyturn.InputSources \
    --object-path /example/orvane/Keyturn/InputSources \
    --method "example.orvane.Keyturn.InputSources.$1" 2>/dev/null
}

echo "-- first start: the program installs the extension for the next login"
start_program
wait_for_line "$(text_before_argument log.gnomeExtensionInstalled)"
[ "$(ls -A "$extensions")" = "$uuid" ] || fail "the extensions folder holds: $(ls -A "$extensions")"
for file in metadata.json extension.js; do
  [ -s "$extensions/$uuid/$file" ] || fail "no $file in $extensions/$uuid"
done
gsettings get org.gnome.shell enabled-extensions | grep -qF "'$uuid'" ||
  fail "the extension is not enabled: $(gsettings get org.gnome.shell enabled-extensions)"
stop_program

echo "-- after a new login: Shift+Control switches GNOME's input source"
"$session/restart-desktop"
DISPLAY=$(cat "$session/display")
export DISPLAY
start_program
wait_for_line "$(text_before_argument log.appStarted)"
for _ in $(seq 600); do
  extension_call Current >/dev/null && break
  sleep 0.1
done
extension_call Current >/dev/null || fail "the shell did not load the extension"

# The shell may be busy for a while after an X client came, and a switch it does not answer in
# time fails; the chord is pressed again (as a user would) until one switches.
switched=$(text_before_argument log.inputSourceSwitched)
failed=$(text_before_argument log.inputSourceSwitchFailed)
for attempt in $(seq 5); do
  outcomes=$(grep -c -e "^$switched" -e "^$failed" "$log" || true)
  "$inject" pause:250 down:50 down:37 up:37 up:50
  for _ in $(seq 100); do
    [ "$(grep -c -e "^$switched" -e "^$failed" "$log" || true)" -gt "$outcomes" ] && break
    sleep 0.1
  done
  grep -q "^$switched" "$log" && break
  echo "gnome_package_test: attempt $attempt did not switch"
done
line=$(grep "^$switched" "$log" | tail -1) || fail "no chord switched GNOME's input source"
shown=$(extension_call Current | sed -n "s/^('\(.*\)', '\(.*\)')\$/gnome:\1:\2/p")
echo "gnome_package_test: the program says \"$line\"; the shell shows $shown"
[ "${line#"$switched"}" = "$shown" ] || fail "the shell shows $shown"
[ "$shown" != gnome:xkb:us ] || fail "the shell still shows the first source"
echo "gnome_package_test: the package's program switches GNOME's input sources"
