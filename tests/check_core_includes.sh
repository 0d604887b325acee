#!/usr/bin/env bash
# Fails when a core source (engine, switching, support, app) includes anything beyond what the
# core may use: the C++ standard library, the core's own folders and the platform interfaces.
# The entry point, app/main.cpp, is the one core file that assembles the real platform.
# Usage: check_core_includes.sh <source root>
set -u
root=${1:-.}

standard='algorithm|any|array|atomic|bit|bitset|cassert|cctype|cerrno|cfloat|charconv|chrono|cinttypes|climits|clocale|cmath|compare|concepts|condition_variable|cstddef|cstdint|cstdio|cstdlib|cstring|ctime|cwchar|cwctype|deque|exception|filesystem|format|forward_list|fstream|functional|initializer_list|iomanip|ios|iosfwd|iostream|istream|iterator|limits|list|locale|map|memory|mutex|new|numbers|numeric|optional|ostream|queue|random|ranges|ratio|regex|set|source_location|span|sstream|stack|stdexcept|string|string_view|system_error|thread|tuple|type_traits|typeindex|typeinfo|unordered_map|unordered_set|utility|variant|vector|version'
own='engine|switching|support|app|platform/api'

bad=$(cd "$root" && grep -rnE '^\s*#\s*include\b' engine switching support app \
        --include='*.h' --include='*.cpp' 2>/dev/null |
      grep -v '^app/main\.cpp:' |
      grep -vE "#\s*include\s*(<($standard)>|\"($own)/[^\"]+\")\s*(//.*)?$")
if [ -n "$bad" ]; then
  echo "core sources include what the core may not use (only the standard library, the core's"
  echo "own folders and platform/api are allowed):"
  echo "$bad"
  exit 1
fi
echo "core includes: only the standard library, the core itself and the platform interfaces"
