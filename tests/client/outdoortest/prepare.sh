#!/usr/bin/env bash
# Draws the mod's pictures with ImageMagick: the sky's faces in flat,
# distinct colours (sides green, top blue, bottom grey), a yellow cloud
# layer (alpha 200), the water's ripple texture (flat: no bending), and
# the sky's material list naming them.
# Usage: prepare.sh IMAGES-FOLDER
set -euo pipefail
mkdir -p "$1"
cd "$1"
for face in south east north west; do
  convert -size 64x64 xc:'#1ebe3c' PNG32:sky_$face.png
done
convert -size 64x64 xc:'#1428dc' PNG32:sky_top.png
convert -size 64x64 xc:'#5a5a5a' PNG32:sky_bottom.png
convert -size 64x64 xc:'rgba(255,230,0,0.784)' PNG32:cloud.png
convert -size 64x64 xc:'#8080cc' PNG32:ripple.png
printf 'sky_south.png\nsky_east.png\nsky_north.png\nsky_west.png\nsky_top.png\nsky_bottom.png\nsky_bottom.png\ncloud.png\n' > sky.dml
