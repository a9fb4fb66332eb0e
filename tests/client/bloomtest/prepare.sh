#!/usr/bin/env bash
# Draws the mod's shapes: "glow.dts", a 2-unit cube whose material is named
# "glow" (the mod's self-lit material of that name draws it pure white: far
# above the bloom cut-off), and "stone.dts", the same cube with the material
# "stone" (mid grey, lit by the sun).
# Usage: prepare.sh IMAGES-FOLDER
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
mkdir -p "$1"
python3 - "$1" "$here/../../../tools" <<'PY'
import os
import sys

out, tools = sys.argv[1], sys.argv[2]
sys.path.insert(0, tools)
import dtsWriter  # noqa: E402
import pngWriter  # noqa: E402


def cube(texture):
    return dtsWriter.write({
        'names': ['root', 'body', 'detail2'],
        'nodes': [(0, -1)],
        'objects': [(1, 1, 0, 0)],
        'subshapes': [(0, 0, 0, 1, 1, 0)],
        'details': [(2, 0, 0, 2.0, 0, -1)],
        'objectStates': [(1.0, 0, 0)],
        'meshes': [dtsWriter.cube_mesh(1.0)],
        'materials': [{'name': texture}],
        'bounds': (-1, -1, -1, 1, 1, 1), 'radius': 1.8,
    })


for name, rgb in (("glow", (255, 255, 255)), ("stone", (128, 128, 128))):
    with open(os.path.join(out, name + ".dts"), "wb") as f:
        f.write(cube(name))
    with open(os.path.join(out, name + ".png"), "wb") as f:
        f.write(pngWriter.png(8, 8, lambda x, y: rgb + (255,)))
PY
