#!/usr/bin/env bash
# Draws resources/logo.png: a tapered wing planform in perspective with twisted sections and the
# program's name. Needs ImageMagick (installed by install-deps.sh); the PNG is kept in the repository.
set -euo pipefail
cd "$(dirname "$0")/.."
convert -size 1200x500 gradient:'#0b2545-#13315c' \
  -fill '#8da9c4' -stroke '#eef4ed' -strokewidth 4 \
  -draw "polygon 120,330 520,120 660,135 330,360" \
  -fill none -stroke '#f4d35e' -strokewidth 6 \
  -draw "bezier 150,318 330,240 480,170 600,128" \
  -stroke '#ee964b' -strokewidth 5 \
  -draw "line 200,300 230,345" -draw "line 300,250 335,292" -draw "line 400,200 440,238" -draw "line 500,152 545,185" \
  -stroke none -fill '#eef4ed' -font DejaVu-Sans-Bold -pointsize 84 \
  -draw "text 700,215 '3D WING'" \
  -fill '#f4d35e' -font DejaVu-Sans -pointsize 52 \
  -draw "text 700,300 'DIVERGENCE'" \
  -fill '#8da9c4' -pointsize 28 \
  -draw "text 700,360 'Galerkin torsion analysis'" \
  -strip resources/logo.png
echo "wrote resources/logo.png"
