#!/usr/bin/env python3
"""Writes the battle projectiles' shapes into a data root:

  vexa/data/shapes/projectiles/bolt.dts  a bolt: a bar 0.5 x 1.6 x 0.5 long
                                         along y (a projectile draws with y
                                         along its flight), centred on its
                                         origin
  vexa/data/shapes/projectiles/bolt.png  its texture, a bright yellow

vexa/data/battle/projectiles.cs names them in its datablocks.
Usage: makeProjectileShapes.py ROOT. Standard library only; the same run
writes the same bytes."""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import dtsWriter  # noqa: E402
from makeBattleProps import box_mesh, solid, write  # noqa: E402
from pngWriter import png  # noqa: E402

BOLT_COLOUR = (255, 235, 60, 255)


def bolt_shape():
    mesh = box_mesh([((-0.25, -0.8, -0.25), (0.25, 0.8, 0.25))])
    return dtsWriter.write({
        'names': ['root', 'bolt', 'detail16'],
        'nodes': [(0, -1)],
        'objects': [(1, 1, 0, 0)],
        'subshapes': [(0, 0, 0, 1, 1, 0)],
        'details': [(2, 0, 0, 16.0, 0, -1)],
        'objectStates': [(1.0, 0, 0)],
        'meshes': [mesh],
        'materials': [{'name': 'bolt.png'}],
        'defaultTranslations': [(0.0, 0.0, 0.0)],
        'bounds': mesh['bounds'],
        'radius': mesh['radius'],
    })


def main(root):
    folder = os.path.join(root, 'vexa', 'data', 'shapes', 'projectiles')
    write(os.path.join(folder, 'bolt.dts'), bolt_shape())
    write(os.path.join(folder, 'bolt.png'), png(8, 8, solid(BOLT_COLOUR)))


if __name__ == '__main__':
    main(sys.argv[1])
