#!/usr/bin/env bash
# Draws the mod's flat terrain (playguitest's, 10 units high) and its
# player shape "hero.dts": a 1-unit box standing on the player's feet,
# textured blue, with an "eye" node 1.6 units up.
# Usage: prepare.sh IMAGES-FOLDER
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
"$here/../playguitest/prepare.sh" "$1"
python3 - "$1" "$here/../../../tools" <<'PY'
import os
import sys

out, tools = sys.argv[1], sys.argv[2]
sys.path.insert(0, tools)
import dtsWriter  # noqa: E402
from pngWriter import png  # noqa: E402


def standing_box(half):
    """A cube of half-size `half` with its bottom at the origin."""
    mesh = dtsWriter.cube_mesh(half)
    mesh['verts'] = [(x, y, z + half) for x, y, z in mesh['verts']]
    mesh['bounds'] = (-half, -half, 0.0, half, half, 2 * half)
    return mesh


hero = dtsWriter.write({
    'names': ['root', 'eye', 'box', 'detail2'],
    'nodes': [(0, -1), (1, 0)],
    'defaultTranslations': [(0, 0, 0), (0, 0, 1.6)],
    'objects': [(2, 1, 0, 0)],
    'subshapes': [(0, 0, 0, 2, 1, 0)],
    'details': [(3, 0, 0, 2.0, 0, -1)],
    'objectStates': [(1.0, 0, 0)],
    'meshes': [standing_box(0.5)],
    'materials': [{'name': 'hero.png'}],
    'bounds': (-0.5, -0.5, 0, 0.5, 0.5, 1.6), 'radius': 1.7,
})
with open(os.path.join(out, 'hero.dts'), 'wb') as f:
    f.write(hero)
with open(os.path.join(out, 'hero.png'), 'wb') as f:
    f.write(png(4, 4, lambda x, y: (40, 60, 230, 255)))
PY
