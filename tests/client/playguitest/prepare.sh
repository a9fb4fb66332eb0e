#!/usr/bin/env bash
# Draws the mod's flat terrain: a ".ter" of version 3 whose 256 x 256 heights
# are all 10 world units (320 in 1/32 units), one material "Default".
# Usage: prepare.sh IMAGES-FOLDER
set -euo pipefail
mkdir -p "$1"
python3 - "$1/flat.ter" <<'PY'
import struct
import sys

names = [b"Default"] + [b""] * 7
with open(sys.argv[1], "wb") as f:
    f.write(bytes([3]))
    f.write(struct.pack("<H", 320) * 65536)
    f.write(bytes(65536))
    for name in names:
        f.write(bytes([len(name)]) + name)
    f.write(bytes([255]) * 65536)
    f.write(struct.pack("<I", 0) * 2)
PY
