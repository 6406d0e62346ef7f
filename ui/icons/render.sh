#!/usr/bin/env bash
# Renders the program's icon ui/qor.svg at the sizes the window icon and the icon theme use.
# Run after changing the SVG (needs rsvg-convert, Debian package librsvg2-bin).
set -euo pipefail
cd "$(dirname "$0")"
for size in 16 32 48 64 128 256; do
  rsvg-convert -w "$size" -h "$size" ../qor.svg -o "qor-$size.png"
done
