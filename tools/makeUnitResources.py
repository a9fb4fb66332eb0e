#!/usr/bin/env python3
"""Writes the unit-resource files of a data root: the registry's includer,
its ring and image descriptions, the ring textures, the image shapes and
their textures, and the emitter datablocks the images name. All of it is
generated, so the project ships no borrowed art. Seeded by nothing: every
run writes the same bytes.

Usage: tools/makeUnitResources.py DATA-ROOT
Files (below DATA-ROOT/vexa/data/):
  UnitResources/UnitResourcesIncluder.xml   lists rings.xml and images.xml
  UnitResources/rings.xml     SelectionRing (Fan, 33 points, 1.2 x the unit),
                              SelectionRingFriendly (green) and
                              SelectionRingHostile (red), alike,
                              AOEEffectRing (Fan, 48, 1: a pale blue rim the
                              size of an aimed ability's area),
                              TargetRing (Fan, 33, 1.5), AttackRange (Halo,
                              48, 4), AbilityArea (Quad, 8, 6)
  UnitResources/images.xml    BuffGlow (an orb on mount point 0 pulsing, its
                              spark emitter at the orb's "tip"), Banner (a
                              pole and flag on mount point 1), ShieldAura
                              (sub-images BuffGlow and the SelectionRing),
                              WarPaint (swaps the "body" material's textures
                              for warpaint, warpaint_female for women)
  UnitResources/textures/     selectionRing, targetRing, areaRing,
                              attackRange, abilityArea (128 x 128 RGBA PNG),
                              orb, banner
  UnitResources/shapes/       orb.dts, banner.dts (tools/dtsWriter.py)
  UnitResources/unitEmitters.cs  the ParticleData and ParticleEmitterData
                              "UnitSparkEmitter" the orb names
  DummyTexture.png            4 x 4 mid grey: what a cleared texture swap shows"""
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import dtsWriter  # noqa: E402
from pngWriter import png  # noqa: E402

RINGS = [("SelectionRing", "selectionRing", 33, 1.2, "Fan"),
         ("SelectionRingFriendly", "selectionRing", 33, 1.2, "Fan"),
         ("SelectionRingHostile", "targetRing", 33, 1.2, "Fan"),
         ("AOEEffectRing", "areaRing", 48, 1.0, "Fan"),
         ("TargetRing", "targetRing", 33, 1.5, "Fan"),
         ("AttackRange", "attackRange", 48, 4.0, "Halo"),
         ("AbilityArea", "abilityArea", 8, 6.0, "Quad")]


def annulus(size, inner, outer, colour):
    """A ring of colour between the radii (fractions of the half size),
    its alpha falling off softly at both edges."""
    middle = (size - 1) / 2.0

    def pixel(x, y):
        d = math.hypot(x - middle, y - middle) / (size / 2.0)
        edge = min(d - inner, outer - d) * size / 4.0
        alpha = max(0.0, min(1.0, edge))
        return colour + (int(round(alpha * 255)),)
    return pixel


def strip(size, colour):
    """The halo's band: opaque across, fading towards both long edges."""
    def pixel(x, y):
        alpha = math.sin(math.pi * (y + 0.5) / size)
        return colour + (int(round(alpha * 200)),)
    return pixel


def grid(size, colour):
    """The ability area: a faint fill with a brighter border."""
    def pixel(x, y):
        border = min(x, y, size - 1 - x, size - 1 - y) < size // 16
        return colour + (220 if border else 70,)
    return pixel


def solid(colour):
    return lambda x, y: colour


def orb_shape():
    names = ['root', 'mountPoint', 'tip', 'orb', 'detail32', 'pulse']
    return dtsWriter.write({
        'names': names,
        'nodes': [(0, -1), (1, 0), (2, 0)],
        'objects': [(3, 1, 0, 0)],
        'subshapes': [(0, 0, 0, 3, 1, 0)],
        'details': [(4, 0, 0, 32.0, 0, -1)],
        'objectStates': [(1.0, 0, 0)],
        'meshes': [dtsWriter.cube_mesh(0.15)],
        'materials': [{'name': 'orb.png'}],
        'defaultTranslations': [(0.0, 0.0, 0.0), (0.0, 0.0, -0.3), (0.0, 0.0, 0.15)],
        'nodeRotations': [(0, 0, 0, 32767), (0, 0, 23170, 23170)],
        'nodeTranslations': [(0.0, 0.0, 0.0)] * 2,
        'sequences': [
            {'name': 5, 'flags': 0x10, 'numKeyframes': 2, 'duration': 2.0, 'baseRotation': 0,
             'baseTranslation': 0,
             'sets': {'rotation': dtsWriter.bits([0]), 'translation': dtsWriter.bits([0])}},
        ],
    })


def banner_shape():
    names = ['root', 'mountPoint', 'flag', 'detail32']
    return dtsWriter.write({
        'names': names,
        'nodes': [(0, -1), (1, 0)],
        'objects': [(2, 1, 0, 0)],
        'subshapes': [(0, 0, 0, 2, 1, 0)],
        'details': [(3, 0, 0, 32.0, 0, -1)],
        'objectStates': [(1.0, 0, 0)],
        'meshes': [dtsWriter.cube_mesh(0.3)],
        'materials': [{'name': 'banner.png'}],
        'defaultTranslations': [(0.0, 0.0, 0.0), (0.0, 0.0, -1.0)],
    })


INCLUDER = """<?xml version="1.0" encoding="utf-8"?>
<includes>
   <resource file="rings.xml"/>
   <resource file="images.xml"/>
</includes>
"""

IMAGES = """<?xml version="1.0" encoding="utf-8"?>
<unitResources>
   <effect type="Image" name="BuffGlow">
      <shape file="vexa/data/UnitResources/shapes/orb.dts"/>
      <mount point="0"/>
      <offset x="0" y="0" z="2.2"/>
      <animation sequence="pulse"/>
      <life time="8000"/>
      <emitter name="UnitSparkEmitter" time="0" node="tip"/>
   </effect>
   <effect type="Image" name="Banner">
      <shape file="vexa/data/UnitResources/shapes/banner.dts"/>
      <mount point="1"/>
      <offset x="0" y="-0.2" z="0"/>
      <maleOffset x="0" y="0" z="0"/>
      <femaleOffset x="0" y="0" z="-0.1"/>
      <femaleScale x="0.9" y="0.9" z="0.9"/>
   </effect>
   <effect type="Image" name="ShieldAura">
      <subImage name="BuffGlow"/>
      <subImage name="SelectionRing"/>
   </effect>
   <effect type="Image" name="WarPaint">
      <texture file="vexa/data/UnitResources/textures/warpaint" slot="body"/>
   </effect>
</unitResources>
"""

EMITTERS = """// The emitters the unit images name (images.xml); the battle's datablock
// scripts execute this file before the first image is mounted.
datablock ParticleData(UnitSparkParticle)
{
   textureName = "vexa/data/UnitResources/textures/orb";
   lifetimeMS = 600;
   lifetimeVarianceMS = 150;
   gravityCoefficient = -0.2;
   colors[0] = "1 0.9 0.5 1";
   colors[1] = "1 0.6 0.2 0";
   sizes[0] = 0.15;
   sizes[1] = 0.05;
};

datablock ParticleEmitterData(UnitSparkEmitter)
{
   particles = "UnitSparkParticle";
   ejectionPeriodMS = 60;
   ejectionVelocity = 0.6;
   velocityVariance = 0.3;
   thetaMax = 60;
};
"""


def rings_xml():
    lines = ['<?xml version="1.0" encoding="utf-8"?>', '<unitResources>']
    for name, texture, points, mul, shape in RINGS:
        lines += [f'   <effect type="Ring" name="{name}">',
                  f'      <texture image="vexa/data/UnitResources/textures/{texture}"/>',
                  f'      <points num="{points}"/>',
                  f'      <radius mul="{mul}"/>',
                  f'      <type shape="{shape}"/>',
                  '   </effect>']
    lines.append('</unitResources>')
    return '\n'.join(lines) + '\n'


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    mode = 'wb' if isinstance(data, bytes) else 'w'
    with open(path, mode) as out:
        out.write(data)


def main(root):
    base = os.path.join(root, 'vexa', 'data')
    folder = os.path.join(base, 'UnitResources')
    write(os.path.join(folder, 'UnitResourcesIncluder.xml'), INCLUDER)
    write(os.path.join(folder, 'rings.xml'), rings_xml())
    write(os.path.join(folder, 'images.xml'), IMAGES)
    write(os.path.join(folder, 'unitEmitters.cs'), EMITTERS)
    textures = os.path.join(folder, 'textures')
    pictures = {
        'selectionRing': (128, annulus(128, 0.78, 0.98, (120, 230, 90))),
        'targetRing': (128, annulus(128, 0.80, 0.98, (235, 70, 60))),
        'areaRing': (128, annulus(128, 0.86, 0.99, (120, 190, 255))),
        'attackRange': (64, strip(64, (250, 210, 120))),
        'abilityArea': (128, grid(128, (90, 160, 250))),
        'orb': (32, annulus(32, -1.0, 0.9, (255, 220, 120))),
        'banner': (32, solid((150, 30, 40, 255))),
        'warpaint': (32, solid((40, 60, 140, 255))),
        'warpaint_female': (32, solid((110, 40, 120, 255))),
    }
    for name, (size, pixel) in pictures.items():
        write(os.path.join(textures, name + '.png'), png(size, size, pixel))
    shapes = os.path.join(folder, 'shapes')
    write(os.path.join(shapes, 'orb.dts'), orb_shape())
    write(os.path.join(shapes, 'banner.dts'), banner_shape())
    write(os.path.join(base, 'DummyTexture.png'), png(4, 4, solid((128, 128, 128, 255))))


if __name__ == '__main__':
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    main(sys.argv[1])
