#!/usr/bin/env python3
"""Writes the battle soldier of a data root: its shape with the action
variants the unit plays, its unit datablock script, and the customisation
catalogue with coloured glow textures. Every run writes the same bytes.

Usage: tools/makeSoldier.py DATA-ROOT
Files:
  common/shapes/soldier.dts   nodes "root", "head" (0, 0, 1.3), "mount0"
      (0, 0, 2.2) and "mount1" (0.6, 0, 1.0); a body cube (half 0.5, material
      0 "soldier_body.png") on the root and a head cube (half 0.3, material 1
      "soldier_glow.png") on "head"; cyclic 1 s sequences Idle00, Idle01,
      Attack00, Attack01, Attack02, RAttack01, Move00, Move01, Intro01
  common/shapes/soldier_body.png, soldier_glow.png   grey and white
  vexa/data/units/soldier.cs  SoldierEmitter datablocks, UnitData
      "UnitTemplateBlock1" and "SoldierUnitDataBlock1" of the soldier
  vexa/client/customization/cusomization.xml   heads "heads/plain.png",
      "heads/helm.png"; patterns "patterns/green/" and "patterns/blue/",
      2 variations each (the file name is spelled so)
  vexa/client/customization/patterns/<colour>/th_glow_head_<n>.dds   solid
      green or blue, uncompressed 32-bit DDS"""
import os
import struct
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import dtsWriter  # noqa: E402
from pngWriter import png  # noqa: E402

SEQUENCES = ['Idle00', 'Idle01', 'Attack00', 'Attack01', 'Attack02', 'RAttack01', 'Move00', 'Move01',
             'Intro01']


def cube_on(half, material):
    mesh = dtsWriter.cube_mesh(half)
    mesh['primitives'] = [(0, len(mesh['indices']), material)]
    return mesh


def soldier_shape():
    nodes = ['root', 'head', 'mount0', 'mount1']
    names = nodes + ['body', 'headMesh', 'detail32'] + SEQUENCES
    first_sequence = len(nodes) + 3
    sequences = []
    for i in range(len(SEQUENCES)):
        sequences.append({'name': first_sequence + i, 'flags': 0x10, 'numKeyframes': 2, 'duration': 1.0,
                          'baseRotation': 2 * i, 'baseTranslation': 2 * i,
                          'sets': {'rotation': dtsWriter.bits([0]), 'translation': dtsWriter.bits([0])}})
    return dtsWriter.write({
        'names': names,
        'nodes': [(0, -1), (1, 0), (2, 0), (3, 0)],
        'objects': [(4, 1, 0, 0), (5, 1, 1, 1)],
        'subshapes': [(0, 0, 0, 4, 2, 0)],
        'details': [(6, 0, 0, 32.0, 0, -1)],
        'objectStates': [(1.0, 0, 0), (1.0, 0, 0)],
        'meshes': [cube_on(0.5, 0), cube_on(0.3, 1)],
        'materials': [{'name': 'soldier_body.png'}, {'name': 'soldier_glow.png'}],
        'defaultTranslations': [(0.0, 0.0, 0.5), (0.0, 0.0, 1.3), (0.0, 0.0, 2.2), (0.6, 0.0, 1.0)],
        'nodeRotations': [(0, 0, 0, 32767)] * (2 * len(SEQUENCES)),
        'nodeTranslations': [(0.0, 0.0, 0.5)] * (2 * len(SEQUENCES)),
        'sequences': sequences,
        'bounds': (-0.5, -0.5, 0.0, 0.5, 0.5, 2.4), 'radius': 2.4,
    })


def solid(size, colour):
    return png(size, size, lambda x, y: colour)


def solid_dds(size, colour):
    """An uncompressed 32-bit DDS: magic, the 124-byte header (caps,
    height, width, pitch and pixel format set; RGB with alpha, masks
    0xFF0000, 0xFF00, 0xFF, 0xFF000000) and the pixels as B, G, R, A."""
    r, g, b, a = colour
    header = struct.pack('<7I', 124, 0x100F, size, size, size * 4, 0, 0) + b'\0' * 44
    header += struct.pack('<8I', 32, 0x41, 0, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000)
    header += struct.pack('<5I', 0x1000, 0, 0, 0, 0)
    return b'DDS ' + header + bytes([b, g, r, a]) * (size * size)


SCRIPT = """// The battle soldier (written by tools/makeSoldier.py).
datablock ParticleData(SoldierDustParticle)
{
   lifetimeMS = 400;
};

datablock ParticleEmitterData(SoldierDustEmitter)
{
   particles = "SoldierDustParticle";
};

datablock UnitData(UnitTemplateBlock1)
{
   shapeFile = "common/shapes/soldier.dts";
   boundingBox = "1 1 2";
   maxDamage = 100;
   className = "SoldierData";
   modelName = "soldier";
   moveParticleEmitter = SoldierDustEmitter;
};

datablock UnitData(SoldierUnitDataBlock1 : UnitTemplateBlock1)
{
   category = "Units";
};
"""

CATALOGUE = """<?xml version="1.0"?>
<customizations>
  <head>
    <instance texture="heads/plain.png"/>
    <instance texture="heads/helm.png"/>
  </head>
  <patterns>
    <pattern path="vexa/client/customization/patterns/green/" variations="2"/>
    <pattern path="vexa/client/customization/patterns/blue/" variations="2"/>
  </patterns>
</customizations>
"""


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    mode = 'wb' if isinstance(data, bytes) else 'w'
    with open(path, mode) as out:
        out.write(data)


def main(root):
    shapes = os.path.join(root, 'common', 'shapes')
    write(os.path.join(shapes, 'soldier.dts'), soldier_shape())
    write(os.path.join(shapes, 'soldier_body.png'), solid(8, (128, 128, 128, 255)))
    write(os.path.join(shapes, 'soldier_glow.png'), solid(8, (255, 255, 255, 255)))
    write(os.path.join(root, 'vexa', 'data', 'units', 'soldier.cs'), SCRIPT)
    custom = os.path.join(root, 'vexa', 'client', 'customization')
    write(os.path.join(custom, 'cusomization.xml'), CATALOGUE)
    for colour, rgba in (('green', (0, 255, 0, 255)), ('blue', (0, 0, 255, 255))):
        for n in (1, 2):
            write(os.path.join(custom, 'patterns', colour, 'th_glow_head_%d.dds' % n), solid_dds(8, rgba))


if __name__ == '__main__':
    if len(sys.argv) != 2:
        sys.exit('usage: makeSoldier.py DATA-ROOT')
    main(sys.argv[1])
