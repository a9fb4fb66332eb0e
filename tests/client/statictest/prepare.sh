#!/usr/bin/env bash
# Draws the mod's shapes in solid colours: "wall.dts", a 2-unit box
# textured red, for the static mesh; "spinner.dts", a root and an "arm"
# node carrying a 0.8-unit box textured green 1.5 units out along x, with
# the cyclic sequence "spin" turning the arm about y once in 8 seconds
# (four keyframes), for the animated static. Each texture lies beside its
# shape.
# Usage: prepare.sh IMAGES-FOLDER
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
mkdir -p "$1"
python3 - "$1" "$here/../../../tools" <<'PY'
import math
import os
import sys

out, tools = sys.argv[1], sys.argv[2]
sys.path.insert(0, tools)
import dtsWriter  # noqa: E402
from pngWriter import png  # noqa: E402


def moved(mesh, dx):
    """The mesh carried dx along x."""
    verts = [(x + dx, y, z) for x, y, z in mesh['verts']]
    b = mesh['bounds']
    return dict(mesh, verts=verts, bounds=(b[0] + dx, b[1], b[2], b[3] + dx, b[4], b[5]),
                radius=mesh['radius'] + abs(dx))


def wall():
    return dtsWriter.write({
        'names': ['root', 'body', 'detail32'],
        'nodes': [(0, -1)],
        'defaultTranslations': [(0, 0, 0)],
        'objects': [(1, 1, 0, 0)],
        'subshapes': [(0, 0, 0, 1, 1, 0)],
        'details': [(2, 0, 0, 32.0, 0, -1)],
        'objectStates': [(1.0, 0, 0)],
        'meshes': [dtsWriter.cube_mesh(1.0)],
        'materials': [{'name': 'wall.png'}],
        'bounds': (-1, -1, -1, 1, 1, 1), 'radius': 1.8,
    })


def spinner():
    turn = []
    for key in range(4):
        half = key * math.pi / 4  # a quarter turn a key, about y
        turn.append((0, int(round(math.sin(half) * 32767)), 0, int(round(math.cos(half) * 32767))))
    return dtsWriter.write({
        'names': ['root', 'arm', 'blade', 'detail32', 'spin'],
        'nodes': [(0, -1), (1, 0)],
        'defaultTranslations': [(0, 0, 0), (0, 0, 0)],
        'objects': [(2, 1, 0, 1)],
        'subshapes': [(0, 0, 0, 2, 1, 0)],
        'details': [(3, 0, 0, 32.0, 0, -1)],
        'objectStates': [(1.0, 0, 0)],
        'meshes': [moved(dtsWriter.cube_mesh(0.4), 1.5)],
        'materials': [{'name': 'blade.png'}],
        'nodeRotations': turn,
        'sequences': [{'name': 4, 'flags': 0x10, 'numKeyframes': 4, 'duration': 8.0, 'baseRotation': 0,
                       'sets': {'rotation': dtsWriter.bits([1])}}],
        'bounds': (-2, -2, -2, 2, 2, 2), 'radius': 2.5,
    })


for name, data in (('wall.dts', wall()), ('spinner.dts', spinner())):
    with open(os.path.join(out, name), 'wb') as f:
        f.write(data)
for name, rgb in (('wall.png', (220, 30, 30)), ('blade.png', (30, 220, 30))):
    with open(os.path.join(out, name), 'wb') as f:
        f.write(png(4, 4, lambda x, y, rgb=rgb: rgb + (255,)))
PY
