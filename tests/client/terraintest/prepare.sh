#!/usr/bin/env bash
# Draws the mod's terrain and its two materials: a flat ".ter" of version 3
# (heights 10 world units) whose first material, a red picture, covers grid
# columns 0-119, whose second, a green one, covers columns 137-255, with
# the two half and half in the band between; and the two pictures.
# Usage: prepare.sh IMAGES-FOLDER
set -euo pipefail
mkdir -p "$1"
convert -size 64x64 xc:'#ff0000' PNG32:"$1/red.png"
convert -size 64x64 xc:'#00ff00' PNG32:"$1/green.png"
python3 - "$1/split.ter" <<'PY'
import struct
import sys

names = [b"terraintest/images/red.png", b"terraintest/images/green.png"] + [b""] * 6
first = bytes(255 if x < 120 else 128 if x < 137 else 0 for y in range(256) for x in range(256))
second = bytes(255 - v for v in first)
with open(sys.argv[1], "wb") as f:
    f.write(bytes([3]))
    f.write(struct.pack("<H", 320) * 65536)
    f.write(bytes(65536))
    for name in names:
        f.write(bytes([len(name)]) + name)
    f.write(first)
    f.write(second)
    f.write(struct.pack("<I", 0) * 2)
PY
