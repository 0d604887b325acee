#!/usr/bin/env bash
# Renders Resources/AppIcon.svg at 16 to 1024 px and packs the PNGs into Resources/AppIcon.icns:
# an ICNS container with PNG payloads only, which Qt's image-format plugins read at every size.
# Run it after changing the drawing and commit both files; the build only copies the .icns.
set -euo pipefail
cd "$(dirname "$0")/.."

source=Resources/AppIcon.svg
output=Resources/AppIcon.icns
command -v rsvg-convert >/dev/null || { echo "make-icon: rsvg-convert missing (scripts/install-deps.sh)" >&2; exit 1; }

# ICNS element types that hold a PNG, with their pixel size.
elements=(icp4:16 icp5:32 icp6:64 ic07:128 ic08:256 ic09:512 ic10:1024)

# A 32-bit big-endian length, as raw bytes.
be32() {
  local shift
  for shift in 24 16 8 0; do
    printf "\\$(printf '%03o' $(( ($1 >> shift) & 255 )))"
  done
}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Each element: its type, its length including this 8-byte header, the PNG.
: > "$work/elements"
for element in "${elements[@]}"; do
  type=${element%%:*}
  size=${element##*:}
  png="$work/$size.png"
  rsvg-convert --width "$size" --height "$size" --format png --output "$png" "$source"
  { printf '%s' "$type"; be32 $(( 8 + $(stat -c %s "$png") )); cat "$png"; } >> "$work/elements"
done

# The file: the magic, the whole file's length, the elements.
{ printf 'icns'; be32 $(( 8 + $(stat -c %s "$work/elements") )); cat "$work/elements"; } > "$output"
echo "make-icon: wrote $output ($(stat -c %s "$output") bytes)"
