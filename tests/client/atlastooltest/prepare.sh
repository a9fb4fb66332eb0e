#!/usr/bin/env bash
# Writes the sources the terrain tools start from into the mod's terrain
# folder (beside its images folder): hills.raw, a 513 x 513 raw 16-bit
# heightfield of 20 + 8 sin(r / 23) cos(c / 31) height units (of 1/32),
# picture.jpg, a 1024 x 1024 JPEG of four coloured quadrants (red top left,
# blue top right, green bottom left, yellow bottom right), and detail.png,
# a plain grey detail texture.
# Usage: prepare.sh IMAGES-FOLDER
set -euo pipefail
terrain="$1/../terrain"
mkdir -p "$terrain"
python3 - "$terrain/hills.raw" <<'PY'
import math, struct, sys
with open(sys.argv[1], "wb") as f:
    for r in range(513):
        f.write(b"".join(struct.pack("<H", round(32768 + 32 * (20 + 8 * math.sin(r / 23.0) *
                                                            math.cos(c / 31.0))))
                         for c in range(513)))
PY
convert -size 1024x1024 xc:black \
  -fill 'rgb(200,40,40)' -draw 'rectangle 0,0 511,511' \
  -fill 'rgb(40,60,200)' -draw 'rectangle 512,0 1023,511' \
  -fill 'rgb(40,180,40)' -draw 'rectangle 0,512 511,1023' \
  -fill 'rgb(220,200,40)' -draw 'rectangle 512,512 1023,1023' \
  -quality 95 "$terrain/picture.jpg"
convert -size 16x16 xc:'rgb(128,128,128)' "$terrain/detail.png"
