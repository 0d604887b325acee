#!/usr/bin/env bash
# Photographs the Preferences, Diagnostics and About windows in every language with a shipped
# strings table, as a private Xvfb shows them. The pictures go to BUILD/screenshots/.
#
#   scripts/screenshots.sh [BUILD]      (BUILD defaults to build)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}

cmake -S . -B "$build" >/dev/null
cmake --build "$build" -j2 --target keyturn_ui_tests

rm -rf "$build/screenshots"
tests/e2e/run_with_xvfb.sh env QT_QPA_PLATFORM=xcb "$build/tests/keyturn_ui_tests" \
  --gtest_also_run_disabled_tests --gtest_filter='ShippedWindowTest.DISABLED_Gallery'
ls "$build"/screenshots/*.png
