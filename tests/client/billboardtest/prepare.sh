#!/usr/bin/env bash
# Draws the mod's shape: "post.dts", a 2-unit box textured red for its
# near detail, and from below 30 pixels a billboard whose pictures show
# its third detail, the same box textured green (never drawn itself: its
# size is negative). Eight pictures around the vertical axis, 64 pixels
# square. Each texture lies beside the shape.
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
from pngWriter import png  # noqa: E402


def post():
    return dtsWriter.write({
        'names': ['root', 'near', 'far', 'detail30', 'billboard0', 'picture'],
        'nodes': [(0, -1)],
        'defaultTranslations': [(0, 0, 0)],
        # Two objects on the root: the red box on object detail 0, the
        # green one (material 1) on object detail 1 (none on 0).
        'objects': [(1, 1, 0, 0), (2, 2, 1, 0)],
        'subshapes': [(0, 0, 0, 1, 2, 0)],
        'details': [(3, 0, 0, 30.0, 0, -1),
                    dtsWriter.billboard_detail(4, 0.0, 8, detail=2, picture=64),
                    (5, 0, 1, -1.0, 0, -1)],
        'objectStates': [(1.0, 0, 0), (1.0, 0, 0)],
        'meshes': [dtsWriter.cube_mesh(1.0), {'kind': 4}, green(dtsWriter.cube_mesh(1.0))],
        'materials': [{'name': 'near.png'}, {'name': 'far.png'}],
        'bounds': (-1, -1, -1, 1, 1, 1), 'radius': 1.8,
    })


def green(mesh):
    """The mesh drawn with material 1."""
    return dict(mesh, primitives=[(start, count, word | 1) for start, count, word in mesh['primitives']])


with open(os.path.join(out, 'post.dts'), 'wb') as f:
    f.write(post())
for name, rgb in (('near.png', (220, 30, 30)), ('far.png', (30, 220, 30))):
    with open(os.path.join(out, name), 'wb') as f:
        f.write(png(4, 4, lambda x, y, rgb=rgb: rgb + (255,)))
PY
