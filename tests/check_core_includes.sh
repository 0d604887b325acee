#!/usr/bin/env bash
# Fails when a core source includes anything but the standard library, the core itself or the
# platform interfaces.
set -u
root=${1:-.}
bad=$(grep -rnE '^\s*#\s*include\s*[<"]' "$root"/engine "$root"/switching "$root"/support "$root"/app \
        --include='*.h' --include='*.cpp' 2>/dev/null |
      grep -v 'app/main.cpp' |
      grep -E '#\s*include\s*("platform/(linux|fake)|<(Q|X11/|libevdev|plist/|unistd|sys/|fcntl|dirent|linux/))')
if [ -n "$bad" ]; then
  echo "core sources include platform headers:"
  echo "$bad"
  exit 1
fi
echo "core includes: only the standard library and platform interfaces"
