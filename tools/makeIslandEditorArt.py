#!/usr/bin/env python3
"""Writes what the island connections editor ("--islands") places on an
island besides the island itself (tools/makeIslandShapes.py writes the
islands, their joints and undersides, the sky sphere and the islands file):
the shapes of the eight dynamic mesh types and the particle emitters its
particle systems can name. Standard library only; the same run writes the
same bytes.

Files (below DATA-ROOT/vexa/data/; the editor's "newShapes" is the
folder "NewShapes" of tools/makeHeroShapes.py, look-ups ignoring case):
  NewShapes/world/campfire/campfire.dts       type 0: a ring of stones round
                                              crossed logs and a flame
  NewShapes/world/Church/churchRuin.dts       type 1: a chapel's floor with
                                              broken walls and a tower stump
  NewShapes/Thul/Buildings/stronghold/Thulstronghold.dts
                                              type 2: four round towers
                                              joined by walls round a keep
  NewShapes/Covenant/Buildings/patria/city_level1.dts .. city_level5.dts
                                              types 3 to 7: a town of 2, 4,
                                              6, 8 and 10 houses round a
                                              square, from level 3 on with a
                                              hall, from level 5 on a tower
  each shape's textures beside it (one PNG a material, named after it)
  islands/islandEmitters.cs                   the particles and emitters the
                                              editor's particle systems name:
                                              IslandSmokeEmitter,
                                              IslandFireEmitter,
                                              IslandMistEmitter,
                                              IslandSparkEmitter
  islands/particle.png                        their round particle

All shapes stand on z = 0 at their origin, about 4 (the campfire) to 18
(the stronghold) across, so that they show on an island of 120 x 80 seen
from a hundred units away.

Usage: makeIslandEditorArt.py DATA-ROOT"""
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from makeIslandShapes import block, frustum, mesh_of, noise, one_mesh_shape, unit, write  # noqa: E402
from makeParticleTexture import disc  # noqa: E402
from pngWriter import png  # noqa: E402

# The editor names the shapes below "newShapes"; they lie in the folder
# "NewShapes" of the hero's shapes (look-ups ignore letter case), so that no
# two folders differ in case only.
SHAPES = "vexa/data/NewShapes"
CAMPFIRE = SHAPES + "/world/campfire/campfire.dts"
CHURCH_RUIN = SHAPES + "/world/Church/churchRuin.dts"
STRONGHOLD = SHAPES + "/Thul/Buildings/stronghold/Thulstronghold.dts"
CITY = SHAPES + "/Covenant/Buildings/patria/city_level%d.dts"
CITY_LEVELS = 5
EMITTER_FILE = "vexa/data/islands/islandEmitters.cs"
PARTICLE = "vexa/data/islands/particle.png"

# Material name -> base colour of its texture.
COLOURS = {
    "campfire_stone": (118, 112, 104),
    "campfire_wood": (104, 70, 40),
    "campfire_flame": (250, 150, 40),
    "ruin_stone": (168, 160, 146),
    "ruin_floor": (120, 112, 100),
    "thul_stone": (86, 80, 92),
    "thul_roof": (120, 40, 36),
    "patria_wall": (214, 200, 170),
    "patria_roof": (60, 96, 150),
}
TEXTURE = 32


def texture(name):
    """A material's picture: its colour with a little grain."""
    grain = noise(sum(map(ord, name)), TEXTURE, 8)
    base = COLOURS[name]

    def pixel(x, y):
        light = 0.85 + 0.3 * grain(x, y)
        return tuple(max(0, min(255, int(round(c * light)))) for c in base) + (255,)
    return png(TEXTURE, TEXTURE, pixel)


def shape(parts):
    """parts: material name -> functions(verts, indices, normals) adding its
    faces. One mesh, a primitive per material in the order given; the
    shape's bytes and its material names."""
    verts, normals, faces = [], [], {}
    names = list(parts)
    for index, name in enumerate(names):
        faces[index] = []
        for add in parts[name]:
            add(verts, faces[index], normals)
    mesh = mesh_of(faces, verts)
    mesh["normals"] = normals
    return one_mesh_shape(mesh, names), names


def boxed(low, high):
    return lambda v, i, n: block(v, i, n, low, high)


def cone(centre, radii, heights, sides):
    return lambda v, i, n: frustum(v, i, n, centre, radii, heights, sides)


def campfire():
    stones = [boxed((1.6 * math.cos(a) - 0.3, 1.6 * math.sin(a) - 0.3, 0.0),
                    (1.6 * math.cos(a) + 0.3, 1.6 * math.sin(a) + 0.3, 0.45))
              for a in (2 * math.pi * k / 9 for k in range(9))]
    logs = [boxed((-1.3, -0.2, 0.0), (1.3, 0.2, 0.4)), boxed((-0.2, -1.3, 0.3), (0.2, 1.3, 0.7))]
    flame = [cone((0.0, 0.0), (0.9, 0.0), (0.4, 2.6), 6)]
    return shape({"campfire_stone": stones, "campfire_wood": logs, "campfire_flame": flame})


def church_ruin():
    floor = [boxed((-5.0, -3.0, 0.0), (5.0, 3.0, 0.3))]
    walls = [boxed((-5.0, -3.0, 0.0), (-4.4, 3.0, 4.0)),          # the west wall, whole
             boxed((-4.4, 2.4, 0.0), (1.0, 3.0, 2.5)),            # the north wall, broken
             boxed((1.0, 2.4, 0.0), (2.5, 3.0, 1.2)),
             boxed((-4.4, -3.0, 0.0), (-1.0, -2.4, 3.2)),         # the south wall, a gap
             boxed((1.5, -3.0, 0.0), (5.0, -2.4, 1.5)),
             boxed((3.0, -1.5, 0.0), (5.5, 1.5, 5.5))]            # the tower's stump
    return shape({"ruin_floor": floor, "ruin_stone": walls})


def stronghold():
    half = 7.0
    corners = [(x, y) for x in (-half, half) for y in (-half, half)]
    towers = [cone(c, (2.0, 1.7), (0.0, 8.0), 10) for c in corners]
    walls = [boxed((-half, -half - 0.6, 0.0), (half, -half + 0.6, 5.0)),
             boxed((-half, half - 0.6, 0.0), (half, half + 0.6, 5.0)),
             boxed((-half - 0.6, -half, 0.0), (-half + 0.6, half, 5.0)),
             boxed((half - 0.6, -half, 0.0), (half + 0.6, half, 5.0)),
             boxed((-3.0, -3.0, 0.0), (3.0, 3.0, 7.0))]
    roofs = [cone(c, (2.3, 0.0), (8.0, 11.0), 10) for c in corners] + \
        [pyramid((-3.3, -3.3, 7.0), (3.3, 3.3), 10.0)]
    return shape({"thul_stone": towers + walls, "thul_roof": roofs})


def pyramid(low, high, top):
    """A roof over the rectangle low .. high (x, y) at the height low[2]:
    four sloping faces meeting at the height top over its middle."""
    (x0, y0, z), (x1, y1) = low, high[:2]
    apex = ((x0 + x1) / 2, (y0 + y1) / 2, top)
    corners = [(x0, y0, z), (x1, y0, z), (x1, y1, z), (x0, y1, z)]

    def add(verts, indices, normals):
        for a, b in zip(corners, corners[1:] + corners[:1]):
            base = len(verts)
            edge, rise = [q - p for p, q in zip(a, b)], [q - p for p, q in zip(a, apex)]
            face = unit((edge[1] * rise[2] - edge[2] * rise[1], edge[2] * rise[0] - edge[0] * rise[2],
                         edge[0] * rise[1] - edge[1] * rise[0]))
            verts += [a, b, apex]
            normals += [face] * 3
            # Counter-clockwise from outside, wound as the reader's front faces.
            indices += [base, base + 2, base + 1]
    return add


def house(x, y, width, depth, wall):
    """A house at (x, y): its walls and its roof."""
    low, high = (x - width / 2, y - depth / 2), (x + width / 2, y + depth / 2)
    body = boxed(low + (0.0,), high + (wall,))
    roof = pyramid((low[0] - 0.2, low[1] - 0.2, wall), (high[0] + 0.2, high[1] + 0.2), wall + 1.6)
    return body, roof


def city(level):
    """Level n: 2n houses on a ring round the square; a hall from level 3,
    a tower from level 5."""
    walls, roofs = [], []
    count = 2 * level
    ring = 4.0 + level
    for k in range(count):
        angle = 2 * math.pi * k / count + 0.3
        body, roof = house(ring * math.cos(angle), ring * math.sin(angle), 2.4, 2.0, 2.0)
        walls.append(body)
        roofs.append(roof)
    if level >= 3:
        body, roof = house(0.0, 0.0, 3.6, 2.6, 3.0)
        walls.append(body)
        roofs.append(roof)
    if level >= 5:
        walls.append(boxed((2.2, -0.8, 0.0), (3.8, 0.8, 7.0)))
        roofs.append(pyramid((2.0, -1.0, 7.0), (4.0, 1.0), 9.0))
    return shape({"patria_wall": walls, "patria_roof": roofs})


# The emitters: name -> (the particle's fields, the emitter's fields). Each
# particle fades through three colours and sizes at times 0, 0.5 and 1.
EMITTERS = {
    "IslandSmoke": ({"lifetimeMS": 2400, "lifetimeVarianceMS": 400, "gravityCoefficient": -0.1,
                     "dragCoefficient": 0.4,
                     "colors": ("0.35 0.33 0.3 0.6", "0.5 0.5 0.5 0.3", "0.6 0.6 0.6 0"),
                     "sizes": (1.5, 3, 4.5)},
                    {"ejectionPeriodMS": 60, "periodVarianceMS": 10, "ejectionVelocity": 2,
                     "velocityVariance": 0.5, "thetaMin": 0, "thetaMax": 20}),
    "IslandFire": ({"lifetimeMS": 700, "lifetimeVarianceMS": 150, "gravityCoefficient": -0.3,
                    "colors": ("1 0.8 0.3 0.9", "1 0.4 0.1 0.6", "0.4 0.1 0 0"),
                    "sizes": (1.2, 0.9, 0.3)},
                   {"ejectionPeriodMS": 30, "periodVarianceMS": 5, "ejectionVelocity": 1.5,
                    "velocityVariance": 0.4, "thetaMin": 0, "thetaMax": 15}),
    "IslandMist": ({"lifetimeMS": 5000, "lifetimeVarianceMS": 1000, "gravityCoefficient": 0,
                    "windCoefficient": 0.5,
                    "colors": ("0.85 0.9 1 0", "0.85 0.9 1 0.25", "0.85 0.9 1 0"),
                    "sizes": (6, 9, 12)},
                   {"ejectionPeriodMS": 200, "periodVarianceMS": 50, "ejectionVelocity": 0.5,
                    "velocityVariance": 0.3, "ejectionOffset": 4, "thetaMin": 80, "thetaMax": 90}),
    "IslandSpark": ({"lifetimeMS": 900, "lifetimeVarianceMS": 200, "gravityCoefficient": 0.5,
                     "colors": ("1 1 0.6 1", "1 0.7 0.2 0.8", "1 0.3 0 0"),
                     "sizes": (0.3, 0.25, 0.1)},
                    {"ejectionPeriodMS": 40, "periodVarianceMS": 10, "ejectionVelocity": 5,
                     "velocityVariance": 1.5, "thetaMin": 0, "thetaMax": 35}),
}
KEY_TIMES = (0, 0.5, 1)


def datablock(kind, name, fields):
    """A datablock's text; a tuple value fills the field's array."""
    lines = ["datablock %s(%s)" % (kind, name), "{"]
    for field, value in fields.items():
        values = value if isinstance(value, tuple) else (value,)
        for index, item in enumerate(values):
            slot = "[%d]" % index if isinstance(value, tuple) else ""
            text = '"%s"' % item if isinstance(item, str) else "%g" % item
            lines.append("   %s%s = %s;" % (field, slot, text))
    return "\n".join(lines + ["};", ""])


def emitter_script():
    parts = ["// The particle emitters that the island connections editor's particle\n"
             "// systems name (written by tools/makeIslandEditorArt.py). An island's\n"
             "// particle system keeps the name of one of them.\n"]
    for name, (particle, emitter) in EMITTERS.items():
        particle = dict({"textureName": PARTICLE[:-len(".png")]}, **particle, times=KEY_TIMES)
        parts.append(datablock("ParticleData", name + "Particle", particle))
        parts.append(datablock("ParticleEmitterData", name + "Emitter",
                               dict({"particles": name + "Particle"}, **emitter)))
    return "\n".join(parts)


def write_shape(root, path, made):
    data, names = made
    write(os.path.join(root, path), data)
    folder = os.path.dirname(os.path.join(root, path))
    for name in names:
        write(os.path.join(folder, name + ".png"), texture(name))


def main(root):
    write_shape(root, CAMPFIRE, campfire())
    write_shape(root, CHURCH_RUIN, church_ruin())
    write_shape(root, STRONGHOLD, stronghold())
    for level in range(1, CITY_LEVELS + 1):
        write_shape(root, CITY % level, city(level))
    write(os.path.join(root, EMITTER_FILE), emitter_script())
    write(os.path.join(root, PARTICLE), png(32, 32, disc(32)))


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    main(sys.argv[1])
