#!/usr/bin/env bash
# Heap allocations and system calls of the application per Shift+Control chord (press and
# release of both, 250 ms apart), counted over CHORDS chords after start-up. Run it under the
# test's private Xvfb, after building OrvaneKeyturn and keyturn_inject in build/:
#
#   tests/e2e/run_with_xvfb.sh bench/chord_costs.sh [CHORDS] [--no-note]
#
# --no-note turns off the note that names the source after each switch, to count the switch
# alone.
#
# Allocations come from bench/allocation_counter.c, preloaded; system calls from strace -c -f
# attached only while the chords are pressed. A measurement, not a test.
set -euo pipefail
cd "$(dirname "$0")/.."
chords=${1:-40}
note=${2:-}
scratch=$(mktemp -d)
app=""
cleanup() {
  if [ -n "$app" ]; then
    kill "$app" 2>/dev/null || true
    wait "$app" 2>/dev/null || true
  fi
  rm -rf "$scratch"
}
trap cleanup EXIT

cc -O2 -shared -fPIC -o "$scratch/allocation_counter.so" bench/allocation_counter.c
mkdir -m 700 "$scratch/home"
if [ "$note" = "--no-note" ]; then
  mkdir -p "$scratch/home/config/OrvaneKeyturn"
  cat >"$scratch/home/config/OrvaneKeyturn/defaults.plist" <<'PLIST'
<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict><key>SourceIndicatorEnabled</key><false/></dict></plist>
PLIST
fi
HOME="$scratch/home" XDG_CONFIG_HOME="$scratch/home/config" XDG_RUNTIME_DIR="$scratch/home" \
  LANG=en_US.UTF-8 DBUS_SESSION_BUS_ADDRESS="unix:path=$scratch/no-bus" \
  LD_PRELOAD="$scratch/allocation_counter.so" \
  build/OrvaneKeyturn.app/Contents/MacOS/OrvaneKeyturn >"$scratch/out" 2>"$scratch/err" &
app=$!
for _ in $(seq 100); do
  grep -q "started" "$scratch/out" 2>/dev/null && break
  sleep 0.1
done

presses=()
for _ in $(seq "$chords"); do
  presses+=(down:50 pause:50 down:37 up:37 up:50 pause:250)
done
# One chord first: the first switch reads what later ones keep.
build/tests/e2e/keyturn_inject down:50 pause:50 down:37 up:37 up:50 pause:250

strace -c -f -p "$app" -o "$scratch/strace" &
tracer=$!
sleep 1
kill -USR2 "$app"
sleep 0.2
build/tests/e2e/keyturn_inject "${presses[@]}"
kill -USR2 "$app"
sleep 0.2
kill -INT "$tracer"
wait "$tracer" || true

mapfile -t counts < <(grep -o 'allocations [0-9]*' "$scratch/err" | awk '{print $2}')
# strace -c: % time, seconds, usecs/call, calls, [errors,] name.
calls=$(awk '$1 ~ /^[0-9.]+$/ && NF >= 5 && $NF != "total" {sum += $4} END {print sum}' "$scratch/strace")
# The two report signals add four calls of their own (two rt_sigreturn, two write).
echo "chords: $chords"
echo "allocations per chord: $(( (counts[1] - counts[0]) / chords ))"
echo "system calls per chord: $(( (calls - 4) / chords ))"
echo "system calls by name (all chords):"
awk '$1 ~ /^[0-9.]+$/ && NF >= 5 && $NF != "total" {print "  " $NF, $4}' "$scratch/strace" |
  sort -k2 -n -r | head -12
