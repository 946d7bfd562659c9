#!/usr/bin/env bash
# Renders the application icon resources/icons/wing-divergence.svg to the PNG sizes that the icon
# theme and the window icon use. Needs rsvg-convert (librsvg2-bin); the PNGs are kept in the
# repository, so building the program does not need it.
set -euo pipefail
cd "$(dirname "$0")/.."
command -v rsvg-convert >/dev/null || { echo "rsvg-convert not found: apt-get install librsvg2-bin" >&2; exit 1; }
for size in 48 128 256; do
  rsvg-convert -w "$size" -h "$size" resources/icons/wing-divergence.svg \
    -o "resources/icons/wing-divergence-$size.png"
  echo "wrote resources/icons/wing-divergence-$size.png"
done
