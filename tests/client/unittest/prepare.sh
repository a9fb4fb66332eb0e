#!/usr/bin/env bash
# Lays out what the soldier test needs in the data root beside the images
# folder: the unit resources (tools/makeUnitResources.py) with one more
# image description, "RedMarker", a solid red box (images/redMarker.dts,
# half size 0.4, textured redMarker.png) on mount point 0, listed by
# marker.xml, which the includer now names too; and the soldier
# (tools/makeSoldier.py: its shape, datablocks and catalogue).
# Usage: prepare.sh IMAGES-FOLDER
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
tools="$here/../../../tools"
mkdir -p "$1"
root="$(cd "$1/../.." && pwd)"
python3 "$tools/makeUnitResources.py" "$root"
python3 "$tools/makeSoldier.py" "$root"
python3 - "$1" "$root" "$tools" <<'PY'
import os
import sys

images, root, tools = sys.argv[1], sys.argv[2], sys.argv[3]
sys.path.insert(0, tools)
import dtsWriter  # noqa: E402
from pngWriter import png  # noqa: E402

shape = dtsWriter.write({
    'names': ['root', 'box', 'detail32'],
    'nodes': [(0, -1)],
    'defaultTranslations': [(0, 0, 0)],
    'objects': [(1, 1, 0, 0)],
    'subshapes': [(0, 0, 0, 1, 1, 0)],
    'details': [(2, 0, 0, 32.0, 0, -1)],
    'objectStates': [(1.0, 0, 0)],
    'meshes': [dtsWriter.cube_mesh(0.4)],
    'materials': [{'name': 'redMarker.png'}],
    'bounds': (-0.4, -0.4, -0.4, 0.4, 0.4, 0.4), 'radius': 0.7,
})
with open(os.path.join(images, 'redMarker.dts'), 'wb') as f:
    f.write(shape)
with open(os.path.join(images, 'redMarker.png'), 'wb') as f:
    f.write(png(4, 4, lambda x, y: (230, 20, 20, 255)))
folder = os.path.join(root, 'vexa', 'data', 'UnitResources')
with open(os.path.join(folder, 'marker.xml'), 'w') as f:
    f.write('<?xml version="1.0" encoding="utf-8"?>\n<unitResources>\n'
            '   <effect type="Image" name="RedMarker">\n'
            '      <shape file="unittest/images/redMarker.dts"/>\n'
            '      <mount point="0"/>\n'
            '   </effect>\n</unitResources>\n')
includer = os.path.join(folder, 'UnitResourcesIncluder.xml')
text = open(includer).read().replace('</includes>', '   <resource file="marker.xml"/>\n</includes>')
with open(includer, 'w') as f:
    f.write(text)
PY
