#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test: the format check, the core
# alone (no Qt, X11 or evdev) with its tests, the warnings-as-errors build with all tests
# (end-to-end ones under a private Xvfb), the Debian package made from that build with its
# checks, the sanitizer build with all tests again, then each fuzz target for 20 seconds.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

jobs=$(nproc)

echo "== format =="
bash scripts/check-format.sh

# No test takes ten minutes, even under the sanitizers: one that hangs ends there (--timeout).
echo "== build the core alone (no Qt, X11 or evdev) =="
cmake -S . -B build-core -DCMAKE_BUILD_TYPE=Debug -DKEYTURN_WERROR=ON -DKEYTURN_BUILD_PLATFORM=OFF >/dev/null
cmake --build build-core -j"$jobs"
ctest --test-dir build-core --output-on-failure --timeout 600 -j"$jobs"

echo "== build (warnings as errors) =="
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKEYTURN_WERROR=ON >/dev/null
cmake --build build -j"$jobs"

echo "== tests =="
ctest --test-dir build --output-on-failure --timeout 600 -j"$jobs"

echo "== Debian package, from the build above =="
bash scripts/package.sh
bash tests/package/check_package.sh build/orvane-keyturn_*_amd64.deb

echo "== build (AddressSanitizer + UndefinedBehaviorSanitizer) =="
cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=Debug -DKEYTURN_SANITIZE=ON \
  -DKEYTURN_BUILD_BENCH=OFF >/dev/null
cmake --build build-sanitize -j"$jobs"

echo "== tests under the sanitizers =="
# The end-to-end tests too: tests/e2e/lsan_suppressions.txt names the one leak of a system
# library the application shows, and why it is not ours.
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build-sanitize --output-on-failure --timeout 600 -j"$jobs"

echo "== fuzzing, 20 s a target =="
bash scripts/fuzz.sh 20
