#!/usr/bin/env bash
# Draws the mod's ground and ground cover: a flat ".ter" of version 3
# (heights 10 world units) of one blue material; the grass billboard of
# tools/makeFoliageArt.py; and "rock.dts", a 2-unit box textured mid grey.
# Usage: prepare.sh IMAGES-FOLDER
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
tools="$here/../../../tools"
mkdir -p "$1"
convert -size 64x64 xc:'#2040c0' PNG32:"$1/blue.png"
scratch="$1/art"
python3 "$tools/makeFoliageArt.py" "$scratch"
mv "$scratch/common/fx/grass.png" "$1/grass.png"
rm -r "$scratch"
python3 - "$1" "$tools" <<'PY'
import os
import struct
import sys

out, tools = sys.argv[1], sys.argv[2]
sys.path.insert(0, tools)
import dtsWriter  # noqa: E402
from pngWriter import png  # noqa: E402

names = [b"foliagetest/images/blue.png"] + [b""] * 7
with open(os.path.join(out, "flat.ter"), "wb") as f:
    f.write(bytes([3]))
    f.write(struct.pack("<H", 320) * 65536)
    f.write(bytes(65536))
    for name in names:
        f.write(bytes([len(name)]) + name)
    f.write(bytes([255]) * 65536)
    f.write(struct.pack("<I", 0) * 2)

rock = dtsWriter.write({
    'names': ['root', 'rock', 'detail2'],
    'nodes': [(0, -1)],
    'defaultTranslations': [(0, 0, 0)],
    'objects': [(1, 1, 0, 0)],
    'subshapes': [(0, 0, 0, 1, 1, 0)],
    'details': [(2, 0, 0, 2.0, 0, -1)],
    'objectStates': [(1.0, 0, 0)],
    'meshes': [dtsWriter.cube_mesh(1.0)],
    'materials': [{'name': 'rock.png'}],
    'bounds': (-1, -1, -1, 1, 1, 1), 'radius': 1.8,
})
with open(os.path.join(out, "rock.dts"), "wb") as f:
    f.write(rock)
with open(os.path.join(out, "rock.png"), "wb") as f:
    f.write(png(4, 4, lambda x, y: (150, 150, 150, 255)))
PY
