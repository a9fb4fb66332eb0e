#!/usr/bin/env python3
"""Writes the battle's prop shapes into a data root:

  vexa/data/shapes/battle/tree.dts      a trunk and a crown (two boxes)
  vexa/data/shapes/battle/building.dts  a house-sized box with an "Idle01"
                                        sequence that turns its roof node
  vexa/data/shapes/battle/location.dts  a strategic location: a plinth with a
                                        pole and a bright flag, sunk out of
                                        sight until "Taken01" raises it
  vexa/data/shapes/battle/loot.dts      a loot chest: a box with a wider lid
  vexa/data/shapes/battle/destructible.dts
                                        a destructible watchtower: a plinth,
                                        a tower and a parapet
  vexa/data/shapes/battle/*.png         their flat textures
  vexa/data/missions/glade.ter          the mission Glade's terrain: flat, ten
                                        units up, one ground material
  vexa/data/missions/glade_ground.png   that material's picture
  vexa/data/missions/glade_rock.png, glade_sand.png
                                        the example terraformer's materials of
                                        the slopes and the low ground (editor)

Usage: makeBattleProps.py ROOT. Standard library only; the same run writes
the same bytes."""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import dtsWriter  # noqa: E402
import makeTerrain  # noqa: E402
from pngWriter import png  # noqa: E402


def box_mesh(boxes):
    """One standard mesh of axis-aligned boxes, each (min, max) corners,
    all with material 0; each side keeps the unit cube's outward normal and
    texture coordinates."""
    unit = dtsWriter.cube_mesh(1.0)
    verts, indices = [], []
    for (x0, y0, z0), (x1, y1, z1) in boxes:
        base = len(verts)
        for x, y, z in unit['verts']:
            verts.append((x0 + (x + 1.0) * 0.5 * (x1 - x0), y0 + (y + 1.0) * 0.5 * (y1 - y0),
                          z0 + (z + 1.0) * 0.5 * (z1 - z0)))
        indices += [base + i for i in unit['indices']]
    xs, ys, zs = zip(*verts)
    lo, hi = (min(xs), min(ys), min(zs)), (max(xs), max(ys), max(zs))
    radius = max(abs(v) for v in lo + hi) * 1.8
    return {'kind': 0, 'verts': verts, 'tverts': unit['tverts'] * len(boxes),
            'normals': unit['normals'] * len(boxes),
            'primitives': [(0, len(indices), 0)], 'indices': indices,
            'bounds': lo + hi, 'radius': radius}


def boxes_shape(name, boxes):
    """A shape of one node and one object: the boxes in one mesh, textured
    with name.png."""
    return dtsWriter.write({
        'names': ['root', name, 'detail64'],
        'nodes': [(0, -1)],
        'objects': [(1, 1, 0, 0)],
        'subshapes': [(0, 0, 0, 1, 1, 0)],
        'details': [(2, 0, 0, 64.0, 0, -1)],
        'objectStates': [(1.0, 0, 0)],
        'meshes': [box_mesh(boxes)],
        'materials': [{'name': name + '.png'}],
        'defaultTranslations': [(0.0, 0.0, 0.0)],
    })


def tree_shape():
    return boxes_shape('tree', [((-0.4, -0.4, 0.0), (0.4, 0.4, 3.0)),
                                ((-2.0, -2.0, 3.0), (2.0, 2.0, 7.0))])


def loot_shape():
    return boxes_shape('loot', [((-1.5, -1.0, 0.0), (1.5, 1.0, 1.2)),
                                ((-1.6, -1.1, 1.2), (1.6, 1.1, 1.6))])


def destructible_shape():
    return boxes_shape('destructible', [((-3.0, -3.0, 0.0), (3.0, 3.0, 2.0)),
                                        ((-2.0, -2.0, 2.0), (2.0, 2.0, 10.0)),
                                        ((-2.5, -2.5, 10.0), (2.5, 2.5, 11.0))])


def rally_flag_shape():
    """The flag a rally point and a squad's path show: a pole and its
    banner."""
    return boxes_shape('rally_flag', [((-0.1, -0.1, 0.0), (0.1, 0.1, 3.0)),
                                      ((0.1, -0.05, 1.8), (1.5, 0.05, 2.9))])


def building_shape():
    names = ['root', 'roof', 'walls', 'cap', 'detail64', 'Idle01']
    return dtsWriter.write({
        'names': names,
        'nodes': [(0, -1), (1, 0)],
        'objects': [(2, 1, 0, 0), (3, 1, 1, 1)],
        'subshapes': [(0, 0, 0, 2, 2, 0)],
        'details': [(4, 0, 0, 64.0, 0, -1)],
        'objectStates': [(1.0, 0, 0), (1.0, 0, 0)],
        'meshes': [box_mesh([((-4.0, -4.0, 0.0), (4.0, 4.0, 5.0))]),
                   box_mesh([((-1.0, -1.0, 0.0), (1.0, 1.0, 1.5))])],
        'materials': [{'name': 'building.png'}],
        'defaultTranslations': [(0.0, 0.0, 0.0), (0.0, 0.0, 5.0)],
        'nodeRotations': [(0, 0, 0, 32767), (0, 0, 23170, 23170)],
        'nodeTranslations': [(0.0, 0.0, 5.0)] * 2,
        'sequences': [
            {'name': 5, 'flags': 0x10, 'numKeyframes': 2, 'duration': 4.0, 'baseRotation': 0,
             'baseTranslation': 0,
             'sets': {'rotation': dtsWriter.bits([1]), 'translation': dtsWriter.bits([1])}},
        ],
    })


# The location's capture sequences, each two keyframes of the flag node's
# height: sunk below the ground while neutral, rising (still sunk) while
# taken and at the top of the pole once owned.
FLAG_SUNK, FLAG_RISEN, FLAG_TOP = -30.0, -20.0, 12.0
LOCATION_SEQUENCES = [
    ('Neutral01', FLAG_SUNK, FLAG_SUNK),
    ('Up01', FLAG_SUNK, FLAG_RISEN),
    ('Upp01', FLAG_SUNK, FLAG_RISEN),
    ('Down01', FLAG_RISEN, FLAG_SUNK),
    ('Taken01', FLAG_TOP, FLAG_TOP),
]


def location_shape():
    names = ['root', 'flag', 'plinth', 'banner', 'detail64'] + [name for name, _, _ in LOCATION_SEQUENCES]
    plinth = box_mesh([((-3.0, -3.0, 0.0), (3.0, 3.0, 1.0)), ((-0.4, -0.4, 1.0), (0.4, 0.4, 20.0))])
    banner = box_mesh([((0.4, -0.5, 0.0), (8.4, 0.5, 6.0))])
    banner['primitives'] = [(start, count, 1) for start, count, _ in banner['primitives']]
    translations, sequences = [], []
    for index, (_, low, high) in enumerate(LOCATION_SEQUENCES):
        sequences.append({'name': 5 + index, 'flags': 0, 'numKeyframes': 2, 'duration': 6.6,
                          'baseRotation': 0, 'baseTranslation': len(translations),
                          'sets': {'translation': dtsWriter.bits([1])}})
        translations += [(0.0, 0.0, low), (0.0, 0.0, high)]
    return dtsWriter.write({
        'names': names,
        'nodes': [(0, -1), (1, 0)],
        'objects': [(2, 1, 0, 0), (3, 1, 1, 1)],
        'subshapes': [(0, 0, 0, 2, 2, 0)],
        'details': [(4, 0, 0, 64.0, 0, -1)],
        'objectStates': [(1.0, 0, 0), (1.0, 0, 0)],
        'meshes': [plinth, banner],
        'materials': [{'name': 'location.png'}, {'name': 'flag.png'}],
        'defaultTranslations': [(0.0, 0.0, 0.0), (0.0, 0.0, FLAG_SUNK)],
        'nodeTranslations': translations,
        'sequences': sequences,
    })


def solid(colour):
    return lambda x, y: colour


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, 'wb') as out:
        out.write(data)


def glade_terrain():
    """Every point 10 units up (heights are 1/32 units); one material whose
    alpha map covers the whole block."""
    names = [b"vexa/data/missions/glade_ground.png"] + [b""] * 7
    return makeTerrain.pack_file(3, [320] * makeTerrain.POINTS, [0] * makeTerrain.POINTS, names,
                                 alphas={0: bytes([255]) * makeTerrain.POINTS})


def main(root):
    folder = os.path.join(root, 'vexa', 'data', 'shapes', 'battle')
    write(os.path.join(folder, 'tree.dts'), tree_shape())
    write(os.path.join(folder, 'building.dts'), building_shape())
    write(os.path.join(folder, 'tree.png'), png(8, 8, solid((30, 140, 40, 255))))
    write(os.path.join(folder, 'building.png'), png(8, 8, solid((150, 110, 70, 255))))
    write(os.path.join(folder, 'location.dts'), location_shape())
    write(os.path.join(folder, 'location.png'), png(8, 8, solid((110, 110, 120, 255))))
    write(os.path.join(folder, 'flag.png'), png(8, 8, solid((255, 40, 200, 255))))
    write(os.path.join(folder, 'loot.dts'), loot_shape())
    write(os.path.join(folder, 'loot.png'), png(8, 8, solid((200, 160, 40, 255))))
    write(os.path.join(folder, 'destructible.dts'), destructible_shape())
    write(os.path.join(folder, 'destructible.png'), png(8, 8, solid((130, 120, 110, 255))))
    flags = os.path.join(root, 'vexa', 'data', 'NewShapes', 'World', 'rally_flag')
    write(os.path.join(flags, 'rally_flag.dts'), rally_flag_shape())
    write(os.path.join(flags, 'rally_flag.png'), png(8, 8, solid((60, 150, 255, 255))))
    missions = os.path.join(root, 'vexa', 'data', 'missions')
    write(os.path.join(missions, 'glade.ter'), glade_terrain())
    write(os.path.join(missions, 'glade_ground.png'), png(8, 8, solid((120, 100, 90, 255))))
    write(os.path.join(missions, 'glade_rock.png'), png(8, 8, solid((110, 110, 115, 255))))
    write(os.path.join(missions, 'glade_sand.png'), png(8, 8, solid((190, 170, 120, 255))))


if __name__ == '__main__':
    main(sys.argv[1])
