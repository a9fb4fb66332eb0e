#!/usr/bin/env bash
# Writes what the flare test's scene needs: the streamed test terrain and
# the flare pictures into the data root (beside the mod's images folder),
# and the blocking shape "block.dts" into the images folder: a 2-unit box
# textured green, with the same box as its collision detail so that rays
# (the flares' line of sight) hit it.
# Usage: prepare.sh IMAGES-FOLDER
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
tools="$here/../../../tools"
mkdir -p "$1"
python3 "$tools/makeAtlasTerrain.py" write "$1/../.."
python3 "$tools/makeFlareArt.py" "$1/../.."
python3 - "$1" "$tools" <<'PY'
import os
import sys

out, tools = sys.argv[1], sys.argv[2]
sys.path.insert(0, tools)
import dtsWriter  # noqa: E402
from pngWriter import png  # noqa: E402

shape = dtsWriter.write({
    'names': ['root', 'box', 'detail2', 'Collision-1'],
    'nodes': [(0, -1)],
    'defaultTranslations': [(0, 0, 0)],
    # One object: its mesh 0 drawn (detail 0), mesh 1 for collision.
    'objects': [(1, 2, 0, 0)],
    'subshapes': [(0, 0, 0, 1, 1, 0)],
    'details': [(2, 0, 0, 2.0, 0, -1), (3, 0, 1, -1.0, 0, -1)],
    'objectStates': [(1.0, 0, 0)],
    'meshes': [dtsWriter.cube_mesh(1.0), dtsWriter.cube_mesh(1.0)],
    'materials': [{'name': 'block.png'}],
    'bounds': (-1, -1, -1, 1, 1, 1), 'radius': 1.8,
})
with open(os.path.join(out, 'block.dts'), 'wb') as f:
    f.write(shape)
with open(os.path.join(out, 'block.png'), 'wb') as f:
    f.write(png(4, 4, lambda x, y: (30, 220, 30, 255)))
PY
