#!/usr/bin/env python3
"""Writes the lobby's home-island scene into a data root:

  vexa/data/islands/pve/patria.dts        a 120 x 80 slab, 2 deep: six 40 x 40
                                          territory tiles on top, materials
                                          "field_1" .. "field_6" (keys 1 to 6,
                                          row y 20: 1 2 3, row y -20: 4 5 6,
                                          columns x -40, 0, 40); sides and
                                          bottom "field_0"
  vexa/data/islands/pve/patriaNodes.dts   joints "joint0" .. "joint6" at the
                                          tiles' centres (joint0 at the origin)
  vexa/data/islands/pve/patriaBottom.dts  the underside: a pyramid to z -40
  vexa/data/islands/pve/skySphere/skysphere.dts
                                          a box seen from inside, half size 30
  vexa/data/islands/pve/guard.dts         a guard post with sequences 0 to 3
  their neutral grey (and sky blue, earth brown) textures
  vexa/data/islands/LobbySun.cs           the lobby's sun, "LobbySun"
  vexa/data/islands/island<N>/island.dts, islandNodes.dts, islandBottom.dts
                                          the world map's zone islands (zones
                                          ZONE_ISLANDS), the same slab, joints
                                          and underside: territory ids 1 to 6
  vexa/client/gui/lobby/images/cv_tag.png the 45 x 30 tag of a convergence's
                                          flag: a dark pole and frame, open
                                          (transparent) over the flag's colour
                                          patch at 5, 4 .. 40, 22

Usage: makeIslandShapes.py ROOT. Standard library only; the same run writes
the same bytes."""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import dtsWriter  # noqa: E402
from pngWriter import png  # noqa: E402

COLUMNS = (-40.0, 0.0, 40.0)
ROWS = (20.0, -20.0)
HALF = 20.0
DEPTH = 2.0
GREY = (160, 160, 160, 255)
# The world map's zones that have an island (the stand-in's zones).
ZONE_ISLANDS = (1, 2)
TAG_SIZE = (45, 30)
TAG_OPEN = (5, 4, 40, 22)
TAG_COLOUR = (40, 30, 20, 255)


def tile_centres():
    """Territory key -> (x, y) of its tile's centre."""
    return {r * 3 + c + 1: (x, y) for r, y in enumerate(ROWS) for c, x in enumerate(COLUMNS)}


def quad(verts, corners):
    """Appends a quad given counter-clockwise as seen from its front; the
    indices of its two triangles, wound as the reader's front faces."""
    base = len(verts)
    verts += corners
    return [base, base + 2, base + 1, base, base + 3, base + 2]


def mesh_of(faces, verts):
    """faces: material -> indices. One standard mesh, a primitive per material."""
    indices, prims = [], []
    for material in sorted(faces):
        prims.append((len(indices), len(faces[material]), material))
        indices += faces[material]
    xs, ys, zs = zip(*verts)
    lo, hi = (min(xs), min(ys), min(zs)), (max(xs), max(ys), max(zs))
    tverts = [((x - lo[0]) / max(hi[0] - lo[0], 1), (y - lo[1]) / max(hi[1] - lo[1], 1)) for x, y, _ in verts]
    return {'kind': 0, 'verts': verts, 'tverts': tverts, 'primitives': prims, 'indices': indices,
            'bounds': lo + hi, 'radius': max(abs(v) for v in lo + hi) * 1.8}


def one_mesh_shape(mesh, materials, extra=None):
    shape = {
        'names': ['root', 'body', 'detail256'],
        'nodes': [(0, -1)],
        'objects': [(1, 1, 0, 0)],
        'subshapes': [(0, 0, 0, 1, 1, 0)],
        'details': [(2, 0, 0, 256.0, 0, -1)],
        'objectStates': [(1.0, 0, 0)],
        'meshes': [mesh],
        'materials': [{'name': m} for m in materials],
        'defaultTranslations': [(0.0, 0.0, 0.0)],
        'bounds': mesh['bounds'], 'radius': mesh['radius'],
    }
    shape.update(extra or {})
    return dtsWriter.write(shape)


def island_shape():
    verts, faces = [], {}
    for key, (x, y) in tile_centres().items():
        faces[key] = quad(verts, [(x - HALF, y - HALF, 0.0), (x + HALF, y - HALF, 0.0),
                                  (x + HALF, y + HALF, 0.0), (x - HALF, y + HALF, 0.0)])
    x0, x1, y0, y1, z0 = -60.0, 60.0, -40.0, 40.0, -DEPTH
    sides = [
        [(x0, y1, z0), (x0, y0, z0), (x0, y0, 0.0), (x0, y1, 0.0)],
        [(x1, y0, z0), (x1, y1, z0), (x1, y1, 0.0), (x1, y0, 0.0)],
        [(x0, y0, z0), (x1, y0, z0), (x1, y0, 0.0), (x0, y0, 0.0)],
        [(x1, y1, z0), (x0, y1, z0), (x0, y1, 0.0), (x1, y1, 0.0)],
        [(x0, y1, z0), (x1, y1, z0), (x1, y0, z0), (x0, y0, z0)],
    ]
    faces[0] = [i for side in sides for i in quad(verts, side)]
    return one_mesh_shape(mesh_of(faces, verts), ['field_%d' % i for i in range(7)])


def joints_shape():
    centres = tile_centres()
    names = ['root'] + ['joint%d' % i for i in range(7)]
    translations = [(0.0, 0.0, 0.0), (0.0, 0.0, 0.0)] + [(x, y, 0.0) for _, (x, y) in sorted(centres.items())]
    return dtsWriter.write({
        'names': names,
        'nodes': [(0, -1)] + [(i, 0) for i in range(1, 8)],
        'subshapes': [(0, 0, 0, 8, 0, 0)],
        'defaultTranslations': translations,
        'defaultRotations': [(0, 0, 0, 32767)] * 8,
        'bounds': (-60.0, -40.0, -1.0, 60.0, 40.0, 1.0), 'radius': 80.0,
    })


def bottom_shape():
    verts, apex = [], (0.0, 0.0, -40.0)
    x0, x1, y0, y1, z = -60.0, 60.0, -40.0, 40.0, -DEPTH
    rim = [(x0, y0, z), (x1, y0, z), (x1, y1, z), (x0, y1, z)]
    indices = []
    for i in range(4):
        a, b = rim[i], rim[(i + 1) % 4]
        base = len(verts)
        verts += [a, b, apex]
        indices += [base, base + 2, base + 1]
    return one_mesh_shape(mesh_of({0: indices}, verts), ['earth'])


def sky_shape():
    verts, indices = [], []
    for side in dtsWriter.CUBE_SIDES:
        # Seen from inside: the outside's winding reversed.
        corners = [(x * 30.0, y * 30.0, z * 30.0) for x, y, z in reversed(side)]
        indices += quad(verts, corners)
    return one_mesh_shape(mesh_of({0: indices}, verts), ['sky'])


def guard_shape():
    verts, indices = [], []
    for side in dtsWriter.CUBE_SIDES:
        indices += quad(verts, [(x * 1.0, y * 1.0, z * 2.0 + 2.0) for x, y, z in side])
    sequences = []
    for i in range(4):
        sequences.append({'name': 3 + i, 'flags': 0x10, 'numKeyframes': 2, 'duration': 1.0,
                          'baseRotation': 2 * i, 'baseTranslation': 2 * i,
                          'sets': {'rotation': dtsWriter.bits([0]), 'translation': dtsWriter.bits([0])}})
    mesh = mesh_of({0: indices}, verts)
    return one_mesh_shape(mesh, ['guard'], {
        'names': ['root', 'body', 'detail256', 'Stand', 'Watch', 'Wave', 'Alert'],
        'nodeRotations': [(0, 0, 0, 32767)] * 8,
        'nodeTranslations': [(0.0, 0.0, 0.0)] * 8,
        'sequences': sequences,
    })


SUN = """// The lobby's sun over the home island (written by tools/makeIslandShapes.py).
if (isObject(LobbySun))
   LobbySun.delete();
new ClientOnlySun(LobbySun)
{
   azimuth = 135;
   elevation = 55;
   color = "1 1 1 1";
   ambient = "0.6 0.6 0.6 1";
};
"""


def tag_pixel(x, y):
    x0, y0, x1, y1 = TAG_OPEN
    return (0, 0, 0, 0) if x0 <= x < x1 and y0 <= y < y1 else TAG_COLOUR


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, 'wb' if isinstance(data, bytes) else 'w') as out:
        out.write(data)


def main(root):
    pve = os.path.join(root, 'vexa', 'data', 'islands', 'pve')
    write(os.path.join(pve, 'patria.dts'), island_shape())
    write(os.path.join(pve, 'patriaNodes.dts'), joints_shape())
    write(os.path.join(pve, 'patriaBottom.dts'), bottom_shape())
    write(os.path.join(pve, 'skySphere', 'skysphere.dts'), sky_shape())
    write(os.path.join(pve, 'guard.dts'), guard_shape())
    for i in range(7):
        write(os.path.join(pve, 'field_%d.png' % i), png(8, 8, lambda x, y: GREY))
    write(os.path.join(pve, 'earth.png'), png(8, 8, lambda x, y: (110, 85, 60, 255)))
    write(os.path.join(pve, 'guard.png'), png(8, 8, lambda x, y: (90, 90, 120, 255)))
    write(os.path.join(pve, 'skySphere', 'sky.png'), png(8, 8, lambda x, y: (110, 150, 210, 255)))
    write(os.path.join(root, 'vexa', 'data', 'islands', 'LobbySun.cs'), SUN)
    for zone in ZONE_ISLANDS:
        folder = os.path.join(root, 'vexa', 'data', 'islands', 'island%d' % zone)
        write(os.path.join(folder, 'island.dts'), island_shape())
        write(os.path.join(folder, 'islandNodes.dts'), joints_shape())
        write(os.path.join(folder, 'islandBottom.dts'), bottom_shape())
        for i in range(7):
            write(os.path.join(folder, 'field_%d.png' % i), png(8, 8, lambda x, y: GREY))
        write(os.path.join(folder, 'earth.png'), png(8, 8, lambda x, y: (110, 85, 60, 255)))
    write(os.path.join(root, 'vexa', 'client', 'gui', 'lobby', 'images', 'cv_tag.png'),
          png(TAG_SIZE[0], TAG_SIZE[1], tag_pixel))


if __name__ == '__main__':
    if len(sys.argv) != 2:
        sys.exit('usage: makeIslandShapes.py ROOT')
    main(sys.argv[1])
