#!/usr/bin/env bash
# Draws the mod's ground and box: a flat ".ter" of version 3 (heights 10
# world units) of one light grey material, and "box.dts", a 2-unit cube
# with a white texture.
# Usage: prepare.sh IMAGES-FOLDER
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
mkdir -p "$1"
convert -size 64x64 xc:'#c8c8c8' PNG32:"$1/ground.png"
convert -size 4x4 xc:'#ffffff' PNG32:"$1/white.png"
python3 - "$1" "$here/../../../tools" <<'PY'
import os
import sys

out, tools = sys.argv[1], sys.argv[2]
sys.path.insert(0, tools)
import dtsWriter  # noqa: E402
from makeTerrain import POINTS, pack_file  # noqa: E402

names = [b"shadowtest/images/ground.png"] + [b""] * 7
with open(os.path.join(out, "flat.ter"), "wb") as f:
    f.write(pack_file(3, [320] * POINTS, bytes(POINTS), names, {0: bytes([255]) * POINTS}))

with open(os.path.join(out, "box.dts"), "wb") as f:
    f.write(dtsWriter.write({
        'names': ['root', 'box', 'detail64'],
        'nodes': [(0, -1)],
        'defaultTranslations': [(0, 0, 0)],
        'objects': [(1, 1, 0, 0)],
        'subshapes': [(0, 0, 0, 1, 1, 0)],
        'details': [(2, 0, 0, 64.0, 0, -1)],
        'objectStates': [(1.0, 0, 0)],
        'meshes': [dtsWriter.cube_mesh(1.0)],
        'materials': [{'name': 'white.png'}],
        'bounds': (-1, -1, -1, 1, 1, 1), 'radius': 1.8,
    }))
PY
