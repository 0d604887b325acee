#!/usr/bin/env bash
# The layering check itself: it must refuse every include outside its allow-list and accept
# the standard library, the core's folders and the platform interfaces.
set -u
check="$(dirname "$0")/check_core_includes.sh"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=0

expect() {  # expect <refused|accepted> <file> <include line>
  rm -rf "$scratch/tree" && mkdir -p "$scratch/tree/$(dirname "$2")"
  printf '%s\n' "$3" > "$scratch/tree/$2"
  if bash "$check" "$scratch/tree" >/dev/null; then outcome=accepted; else outcome=refused; fi
  if [ "$outcome" != "$1" ]; then
    echo "expected $1, was $outcome: $2: $3"
    failures=$((failures + 1))
  fi
}

expect refused engine/a.cpp '#include <poll.h>'
expect refused switching/a.cpp '#include <libudev.h>'
expect refused support/a.h '#include <QString>'
expect refused app/a.cpp '#include "platform/linux/linux_backend.h"'
expect refused app/preferences_window/a.cpp '#include "platform/fake/fake_platform.h"'
expect refused engine/a.cpp '#include <X11/Xlib.h>'
expect refused engine/a.cpp '#include "tests/core/engine_fixture.h"'
expect refused engine/a.cpp '  #  include <unistd.h>'
expect accepted engine/a.cpp '#include <vector>'
expect accepted support/a.cpp '#include "platform/api/backend.h"'
expect accepted app/about_window/a.cpp '#include "app/app_controller.h"'
expect accepted app/main.cpp '#include "platform/linux/linux_backend.h"'

[ "$failures" -eq 0 ] && echo "the layering check refuses and accepts as it should"
exit "$failures"
