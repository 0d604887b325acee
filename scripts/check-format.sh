#!/usr/bin/env bash
# Fails when a C++ source of the repository differs from the project's .clang-format.
# `bash scripts/check-format.sh --fix` rewrites them instead.
set -euo pipefail
cd "$(dirname "$0")/.."

mapfile -t sources < <(git ls-files '*.cpp' '*.h')
if [ "${1:-}" = "--fix" ]; then
  clang-format -i "${sources[@]}"
  exit 0
fi
if ! clang-format --dry-run --Werror "${sources[@]}"; then
  echo "check-format: the files above differ from .clang-format (bash scripts/check-format.sh --fix)"
  exit 1
fi
echo "check-format: ${#sources[@]} files follow .clang-format"
