#!/usr/bin/env python3
"""Writes the shape viewer's sample shape into a data root:

  vexa/data/shapes/viewer/redbox.dts  a red bar (8 x 2 x 2 units) on a
                                      spinner node, in two details
                                      ("detail64" and "detail8"), with the
                                      cyclic sequence "spin" (one turn about
                                      z in 4 seconds) and the blend sequence
                                      "still"
  vexa/data/shapes/viewer/redbox.png  its flat red texture

The shape viewer's tests use the same shape (viewer_shape()).
Usage: makeViewerShapes.py ROOT. Standard library only; the same run writes
the same bytes."""
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import dtsWriter  # noqa: E402
from makeBattleProps import box_mesh, write  # noqa: E402
from pngWriter import png  # noqa: E402

HALF = (4.0, 1.0, 1.0)
SPIN_KEYS = 4
RED = (230, 20, 20, 255)


def z_turn(degrees):
    half = math.radians(degrees) / 2.0
    return (0, 0, int(round(math.sin(half) * 32767)), int(round(math.cos(half) * 32767)))


def viewer_shape(material='redbox.png'):
    names = ['root', 'spinner', 'bar', 'detail64', 'detail8', 'spin', 'still']
    x, y, z = HALF
    bar = box_mesh([((-x, -y, -z), (x, y, z))])
    spin = [z_turn(360.0 * k / SPIN_KEYS) for k in range(SPIN_KEYS)]
    return dtsWriter.write({
        'names': names,
        'nodes': [(0, -1), (1, 0)],
        'objects': [(2, 2, 0, 1)],
        'subshapes': [(0, 0, 0, 2, 1, 0)],
        'details': [(3, 0, 0, 64.0, 0, -1), (4, 0, 1, 8.0, 0, -1)],
        'objectStates': [(1.0, 0, 0)],
        'meshes': [bar, dict(bar)],
        'materials': [{'name': material}],
        'defaultTranslations': [(0.0, 0.0, 0.0), (0.0, 0.0, 0.0)],
        'radius': math.sqrt(x * x + y * y + z * z), 'tubeRadius': math.sqrt(y * y + z * z),
        'center': (0, 0, 0), 'bounds': (-x, -x, -z, x, x, z),
        'nodeRotations': spin + [z_turn(0)],
        'sequences': [
            {'name': 5, 'flags': 0x10, 'numKeyframes': SPIN_KEYS, 'duration': 4.0,
             'baseRotation': 0, 'sets': {'rotation': dtsWriter.bits([1])}},
            {'name': 6, 'flags': 0x08, 'numKeyframes': 1, 'duration': 1.0,
             'baseRotation': SPIN_KEYS, 'sets': {'rotation': dtsWriter.bits([1])}},
        ],
    })


def main(root):
    folder = os.path.join(root, 'vexa', 'data', 'shapes', 'viewer')
    write(os.path.join(folder, 'redbox.dts'), viewer_shape())
    write(os.path.join(folder, 'redbox.png'), png(8, 8, lambda px, py: RED))


if __name__ == '__main__':
    main(sys.argv[1])
