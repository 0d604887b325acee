#!/usr/bin/env bash
# Builds the Debian package build/orvane-keyturn_<version>_amd64.deb from the build in build/
# (configured here when it is not yet): the application and the files installed beside it,
# then CPack's DEB generator.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build --target OrvaneKeyturn orvane-keyturn-modkeys keyturn_installed_files -j"$(nproc)"
rm -f build/orvane-keyturn_*.deb
cpack --config build/CPackConfig.cmake -B build
