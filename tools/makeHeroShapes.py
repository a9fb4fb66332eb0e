#!/usr/bin/env python3
"""Writes the hero's shapes of a data root: the two hero figures the lobby
and the army screens show, the pedestal of the hero's 3D view and the floor
of the customisation screen. Every run writes the same bytes.

Usage: tools/makeHeroShapes.py DATA-ROOT
Files:
  vexa/data/units/thaumarch/thaumarch.dts, femaleThaumarch.dts
      nodes "root", "head", "mount0" and "mount1"; a robed body (material 0
      "thaumarch_body.png", purple: a long robe widening to its hem, a
      torso, sleeves and a collar) on the root and a round head (material 1
      "thaumarch_glow.png", white: the customisation's pattern replaces it)
      on "head"; the female figure is slimmer. Cyclic 1 s sequences Idle00,
      Idle01, Attack00 to Attack02, RAttack01, Move00, Move01, Intro01. The
      figure stands on z = 0 and is 2.2 (male) or 2.1 (female) high.
  vexa/data/NewShapes/Customize/thaumarch_patria_export.dts
      the pedestal: an octagonal block of radius 1.2, its top at z = 0 and
      0.6 deep, material "pedestal.png" (light stone)
  vexa/data/NewShapes/Customize/customizationGround.dts
      the customisation's floor: a 24 x 24 slab, its top at z = 0, material
      "customization_ground.png", with the figures' sequences
  their textures beside them"""
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import dtsWriter  # noqa: E402
from makeIslandShapes import block, frustum, one_mesh_shape  # noqa: E402
from pngWriter import png  # noqa: E402

SEQUENCES = ['Idle00', 'Idle01', 'Attack00', 'Attack01', 'Attack02', 'RAttack01', 'Move00', 'Move01',
             'Intro01']
BODY = (120, 40, 160, 255)
GLOW = (255, 255, 255, 255)
STONE = (205, 190, 150, 255)
GROUND = (95, 85, 70, 255)


def box_mesh(half, material, z_offset=0.0):
    """A box of half sizes (x, y, z) centred on (0, 0, z_offset) of its node,
    wound as dtsWriter.cube_mesh."""
    hx, hy, hz = half
    verts, indices = [], []
    for corners in dtsWriter.CUBE_SIDES:
        base = len(verts)
        verts += [(x * hx, y * hy, z * hz + z_offset) for x, y, z in corners]
        indices += [base, base + 2, base + 1, base, base + 3, base + 2]
    return {'kind': 0, 'verts': verts, 'tverts': [(0, 0)] * len(verts),
            'primitives': [(0, len(indices), material)], 'indices': indices,
            'bounds': (-hx, -hy, z_offset - hz, hx, hy, z_offset + hz),
            'radius': math.sqrt(hx * hx + hy * hy + (abs(z_offset) + hz) ** 2)}


def robe_mesh(half, material):
    """The robed body about its node, its feet at -half z: a robe widening
    to the hem, the torso, two sleeves hanging from the shoulders and a
    collar under the head."""
    hx, hy, hz = half
    verts, indices, normals = [], [], []
    waist = -hz + 1.1 * hz
    frustum(verts, indices, normals, (0.0, 0.0), (1.15 * hx, 0.7 * hx), (-hz, waist), 10)
    frustum(verts, indices, normals, (0.0, 0.0), (0.7 * hx, 0.8 * hx), (waist, hz - 0.05), 10)
    for side in (-1, 1):
        y = side * (0.8 * hx + 0.12)
        block(verts, indices, normals, (-0.12, y - 0.12, waist - 0.35), (0.12, y + 0.12, hz - 0.08))
    frustum(verts, indices, normals, (0.0, 0.0), (0.55 * hx, 0.35 * hx), (hz - 0.05, hz), 10)
    xs, ys, zs = zip(*verts)
    return {'kind': 0, 'verts': verts, 'tverts': [(0, 0)] * len(verts), 'normals': normals,
            'primitives': [(0, len(indices), material)], 'indices': indices,
            'bounds': (min(xs), min(ys), min(zs), max(xs), max(ys), max(zs)),
            'radius': math.sqrt(max(xs) ** 2 + max(ys) ** 2 + max(abs(min(zs)), max(zs)) ** 2)}


def head_mesh(radius, material):
    """A round head about its node: three stacked frustums."""
    verts, indices, normals = [], [], []
    for (r0, r1), (z0, z1) in (((0.55, 0.95), (-1.0, -0.35)), ((0.95, 0.95), (-0.35, 0.35)),
                               ((0.95, 0.5), (0.35, 1.0))):
        frustum(verts, indices, normals, (0.0, 0.0), (r0 * radius, r1 * radius),
                (z0 * radius, z1 * radius), 10)
    return {'kind': 0, 'verts': verts, 'tverts': [(0, 0)] * len(verts), 'normals': normals,
            'primitives': [(0, len(indices), material)], 'indices': indices,
            'bounds': (-radius, -radius, -radius, radius, radius, radius), 'radius': radius * 1.8}


def sequences_from(first_name):
    """The figure sequences, named from names[first_name] on; each keys the
    root only (rotation and translation sets of node 0)."""
    return [{'name': first_name + i, 'flags': 0x10, 'numKeyframes': 2, 'duration': 1.0,
             'baseRotation': 2 * i, 'baseTranslation': 2 * i,
             'sets': {'rotation': dtsWriter.bits([0]), 'translation': dtsWriter.bits([0])}}
            for i in range(len(SEQUENCES))]


def figure_shape(body_half, head_half, materials):
    """A standing figure: the body box on the root (its feet on z = 0), the
    head cube on "head" just above it, two mount points."""
    body_z = body_half[2]
    head_z = 2 * body_half[2] + head_half
    top = head_z + head_half
    nodes = ['root', 'head', 'mount0', 'mount1']
    names = nodes + ['body', 'headMesh', 'detail32'] + SEQUENCES
    root_translation = (0.0, 0.0, body_z)
    return dtsWriter.write({
        'names': names,
        'nodes': [(0, -1), (1, 0), (2, 0), (3, 0)],
        'objects': [(4, 1, 0, 0), (5, 1, 1, 1)],
        'subshapes': [(0, 0, 0, 4, 2, 0)],
        'details': [(6, 0, 0, 32.0, 0, -1)],
        'objectStates': [(1.0, 0, 0), (1.0, 0, 0)],
        'meshes': [robe_mesh(body_half, 0), head_mesh(head_half, 1)],
        'materials': [{'name': m} for m in materials],
        # Child translations are relative to the root, which sits at body_z.
        'defaultTranslations': [root_translation, (0.0, 0.0, head_z - body_z),
                                (0.0, 0.0, top - body_z), (body_half[0] + 0.1, 0.0, 0.0)],
        'nodeRotations': [(0, 0, 0, 32767)] * (2 * len(SEQUENCES)),
        'nodeTranslations': [root_translation] * (2 * len(SEQUENCES)),
        'sequences': sequences_from(len(nodes) + 3),
        'bounds': (-body_half[0], -body_half[1], 0.0, body_half[0], body_half[1], top),
        'radius': top,
    })


def prism_mesh(radius, top, bottom, sides, material):
    """A closed prism of `sides` sides about the z axis from z = bottom to
    z = top; front faces wound as the cube's."""
    ring = [(radius * math.cos(2 * math.pi * i / sides), radius * math.sin(2 * math.pi * i / sides))
            for i in range(sides)]
    verts, indices = [], []

    def quad(corners):
        base = len(verts)
        verts.extend(corners)
        indices.extend([base, base + 2, base + 1, base, base + 3, base + 2])

    for i in range(sides):
        (x0, y0), (x1, y1) = ring[i], ring[(i + 1) % sides]
        quad([(x0, y0, bottom), (x1, y1, bottom), (x1, y1, top), (x0, y0, top)])
    # Top and bottom as fans about their centres.
    for z, reverse in ((top, False), (bottom, True)):
        centre = len(verts)
        verts.append((0.0, 0.0, z))
        first = len(verts)
        verts.extend((x, y, z) for x, y in ring)
        for i in range(sides):
            a, b = first + i, first + (i + 1) % sides
            indices.extend([centre, b, a] if not reverse else [centre, a, b])
    return {'kind': 0, 'verts': verts, 'tverts': [(0, 0)] * len(verts),
            'primitives': [(0, len(indices), material)], 'indices': indices,
            'bounds': (-radius, -radius, bottom, radius, radius, top),
            'radius': math.sqrt(radius * radius + max(abs(top), abs(bottom)) ** 2)}


def still_shape(mesh, material_name, extra=None):
    return one_mesh_shape(mesh, [material_name], extra)


def pedestal_shape():
    return still_shape(prism_mesh(1.2, 0.0, -0.6, 8, 0), 'pedestal.png')


def ground_shape():
    names = ['root', 'body', 'detail256'] + SEQUENCES
    return still_shape(box_mesh((12.0, 12.0, 0.25), 0, -0.25), 'customization_ground.png', {
        'names': names,
        'nodeRotations': [(0, 0, 0, 32767)] * (2 * len(SEQUENCES)),
        'nodeTranslations': [(0.0, 0.0, 0.0)] * (2 * len(SEQUENCES)),
        'sequences': sequences_from(3),
    })


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, 'wb' if isinstance(data, bytes) else 'w') as out:
        out.write(data)


def solid(colour):
    return png(8, 8, lambda x, y: colour)


def main(root):
    units = os.path.join(root, 'vexa', 'data', 'units', 'thaumarch')
    materials = ['thaumarch_body.png', 'thaumarch_glow.png']
    write(os.path.join(units, 'thaumarch.dts'), figure_shape((0.45, 0.3, 0.8), 0.3, materials))
    write(os.path.join(units, 'femaleThaumarch.dts'), figure_shape((0.36, 0.26, 0.78), 0.27, materials))
    write(os.path.join(units, 'thaumarch_body.png'), solid(BODY))
    write(os.path.join(units, 'thaumarch_glow.png'), solid(GLOW))
    customize = os.path.join(root, 'vexa', 'data', 'NewShapes', 'Customize')
    write(os.path.join(customize, 'thaumarch_patria_export.dts'), pedestal_shape())
    write(os.path.join(customize, 'pedestal.png'), solid(STONE))
    write(os.path.join(customize, 'customizationGround.dts'), ground_shape())
    write(os.path.join(customize, 'customization_ground.png'), solid(GROUND))


if __name__ == '__main__':
    if len(sys.argv) != 2:
        sys.exit('usage: makeHeroShapes.py DATA-ROOT')
    main(sys.argv[1])
