#!/usr/bin/env python3
"""Writes the lobby's home-island scene into a data root:

  vexa/data/islands/pve/patria.dts        the island's ground over 120 x 80: six
                                          40 x 40 territories, materials
                                          "field_1" .. "field_6" (keys 1 to 6,
                                          row y 20: 1 2 3, row y -20: 4 5 6,
                                          columns x -40, 0, 40), each a grid of
                                          lit cells over rolling hills that fall
                                          to the shore at the island's rim, flat
                                          round its centre; "field_0" is drawn
                                          nowhere
  vexa/data/islands/pve/patriaNodes.dts   joints "joint0" .. "joint6" at the
                                          territories' centres, on the ground
                                          (joint0 at the origin)
  vexa/data/islands/pve/patriaBottom.dts  the shore: a beach round the rim whose
                                          outline wavers, sloping under the water
                                          (z 0) to a shallow underside; material
                                          "earth" (sand above, wet sand, rock)
  vexa/data/islands/pve/skySphere/skysphere.dts
                                          a box seen from inside, half size 30,
                                          its sides pale at the horizon
  vexa/data/islands/pve/guard.dts         a guard: a cloaked figure with a spear
                                          and a shield, sequences 0 to 3
  the textures: each territory's meadow (grass of several greens, a light
  stone clearing round its centre), the shore's sand and rock, the sky's
  gradient and the guard's cloth
  vexa/data/islands/LobbySun.cs           the lobby's sun, "LobbySun", and the
                                          water's materials
  vexa/data/islands/island<N>/island.dts, islandNodes.dts, islandBottom.dts
                                          the world map's zone islands (zones
                                          ZONE_ISLANDS), the same ground, joints
                                          and shore: territory ids 1 to 6
  vexa/data/islands/islands.xml           the island tools' islands file: the
                                          home island ("pve/patria") and the
                                          zone islands ("island<N>/island"),
                                          with the choices of a territory's
                                          bonus, preferred ingredient and
                                          climate maps (keys, not phrases)
  vexa/client/gui/lobby/images/cv_tag.png the 45 x 30 tag of a convergence's
                                          flag: a dark pole and frame, open
                                          (transparent) over the flag's colour
                                          patch at 5, 4 .. 40, 22

Usage: makeIslandShapes.py ROOT. Standard library only; the same run writes
the same bytes."""
import functools
import math
import os
import random
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import dtsWriter  # noqa: E402
from pngWriter import png  # noqa: E402

COLUMNS = (-40.0, 0.0, 40.0)
ROWS = (20.0, -20.0)
HALF = 20.0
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


# The ground: the shore's height at the island's rim, the rim's width over
# which the hills rise, the cells of a territory's grid and the clearing
# round each territory's centre (flat inside CLEAR_IN, blended out to
# CLEAR_OUT).
SHORE = 0.6
RIM = 14.0
CELLS = 16
CLEAR_IN, CLEAR_OUT = 5.0, 8.0
EXTENT = (60.0, 40.0)
TEXTURE = 128


def smoothstep(edge0, edge1, x):
    t = min(max((x - edge0) / (edge1 - edge0), 0.0), 1.0)
    return t * t * (3.0 - 2.0 * t)


def rolling(x, y):
    """The hills before the clearings: rising from the shore over the rim."""
    inside = min(EXTENT[0] - abs(x), EXTENT[1] - abs(y))
    hills = (1.6 + 1.3 * math.sin(0.11 * x + 0.7) * math.cos(0.13 * y - 0.4)
             + 0.8 * math.sin(0.21 * x - 0.17 * y + 1.3) + 0.5 * math.cos(0.31 * y + 0.05 * x))
    return SHORE + smoothstep(0.0, RIM, inside) * max(hills, 0.2)


def height(x, y):
    """The ground's height, flat round each territory's centre."""
    for cx, cy in tile_centres().values():
        r = math.hypot(x - cx, y - cy)
        if r < CLEAR_OUT:
            t = smoothstep(CLEAR_IN, CLEAR_OUT, r)
            return rolling(cx, cy) * (1.0 - t) + rolling(x, y) * t
    return rolling(x, y)


def ground_normal(x, y, step=0.25):
    dx = (height(x + step, y) - height(x - step, y)) / (2 * step)
    dy = (height(x, y + step) - height(x, y - step)) / (2 * step)
    return unit((-dx, -dy, 1.0))


def unit(v):
    length = math.sqrt(sum(c * c for c in v)) or 1.0
    return tuple(c / length for c in v)


@functools.lru_cache(maxsize=None)
def island_shape():
    """Each territory a grid of cells over the ground, its texture spread
    once over its 40 x 40 square."""
    verts, tverts, normals, faces = [], [], [], {}
    step = 2 * HALF / CELLS
    for key, (cx, cy) in tile_centres().items():
        base = len(verts)
        for j in range(CELLS + 1):
            for i in range(CELLS + 1):
                x, y = cx - HALF + i * step, cy - HALF + j * step
                verts.append((x, y, height(x, y)))
                tverts.append((i / CELLS, 1.0 - j / CELLS))
                normals.append(ground_normal(x, y))
        faces[key] = []
        for j in range(CELLS):
            for i in range(CELLS):
                a = base + j * (CELLS + 1) + i
                b, c, d = a + 1, a + CELLS + 2, a + CELLS + 1
                faces[key] += [a, c, b, a, d, c]
    mesh = mesh_of(faces, verts)
    mesh['tverts'], mesh['normals'] = tverts, normals
    return one_mesh_shape(mesh, ['field_%d' % i for i in range(7)])


@functools.lru_cache(maxsize=None)
def joints_shape():
    centres = tile_centres()
    names = ['root'] + ['joint%d' % i for i in range(7)]
    translations = [(0.0, 0.0, 0.0), (0.0, 0.0, 0.0)] + [(x, y, height(x, y))
                                                          for _, (x, y) in sorted(centres.items())]
    return dtsWriter.write({
        'names': names,
        'nodes': [(0, -1)] + [(i, 0) for i in range(1, 8)],
        'subshapes': [(0, 0, 0, 8, 0, 0)],
        'defaultTranslations': translations,
        'defaultRotations': [(0, 0, 0, 32767)] * 8,
        'bounds': (-60.0, -40.0, -1.0, 60.0, 40.0, 1.0), 'radius': 80.0,
    })


# The shore's rings outward from the island's rim: (distance, height,
# texture row); from the third on the distance wavers round the island.
SHORE_RINGS = ((0.0, SHORE, 0.0), (3.0, 0.35, 0.3), (7.0, 0.0, 0.5), (11.0, -1.2, 0.75),
               (16.0, -3.5, 1.0))
SHORE_STEPS = 96


def rim_point(angle):
    """Where a ray from the centre at the angle leaves the island's rectangle."""
    c, s = math.cos(angle), math.sin(angle)
    reach = min(EXTENT[0] / abs(c) if abs(c) > 1e-9 else 1e9, EXTENT[1] / abs(s) if abs(s) > 1e-9 else 1e9)
    return c * reach, s * reach


@functools.lru_cache(maxsize=None)
def bottom_shape():
    """The beach round the rim, sloping under the water, and a shallow
    underside closing it: one material, its texture's rows from dry sand
    (the rim) to rock (the deepest ring)."""
    verts, tverts, normals, indices = [], [], [], []
    rows = len(SHORE_RINGS)
    for k in range(SHORE_STEPS + 1):
        angle = 2 * math.pi * k / SHORE_STEPS
        rx, ry = rim_point(angle)
        out = (math.cos(angle), math.sin(angle))
        wobble = 2.5 * math.sin(3 * angle + 0.5) + 1.5 * math.sin(7 * angle + 2.0)
        for r, (distance, z, v) in enumerate(SHORE_RINGS):
            d = distance + (wobble if r >= 2 else 0.0)
            verts.append((rx + out[0] * d, ry + out[1] * d, z))
            tverts.append((8.0 * k / SHORE_STEPS, v))
            nxt = SHORE_RINGS[min(r + 1, rows - 1)]
            prev = SHORE_RINGS[max(r - 1, 0)]
            slope = (prev[1] - nxt[1]) / max(nxt[0] - prev[0], 1.0)
            normals.append(unit((out[0] * slope, out[1] * slope, 1.0)))
    for k in range(SHORE_STEPS):
        for r in range(rows - 1):
            a = k * rows + r
            b, c, d = a + 1, a + rows + 1, a + rows
            # Outward and counter-clockwise: front faces up.
            indices += [a, c, b, a, d, c]
    centre = len(verts)
    verts.append((0.0, 0.0, -4.0))
    tverts.append((0.0, 1.0))
    normals.append((0.0, 0.0, -1.0))
    for k in range(SHORE_STEPS):
        indices += [centre, k * rows + rows - 1, (k + 1) * rows + rows - 1]
    mesh = mesh_of({0: indices}, verts)
    mesh['tverts'], mesh['normals'] = tverts, normals
    return one_mesh_shape(mesh, ['earth'])


SKY_ROWS = 64


def sky_shape():
    """Seen from inside; the texture's rows run from the zenith down. The
    rows used run from the middle of the first texel row to the middle of
    the last: the texture repeats, and a v of 0 or 1 (the top and bottom
    faces' every corner) would blend the zenith's blue with the haze below
    the horizon, a little more or less from pixel to pixel, in stripes."""
    verts, indices = [], []
    for side in dtsWriter.CUBE_SIDES:
        # Seen from inside: the outside's winding reversed.
        corners = [(x * 30.0, y * 30.0, z * 30.0) for x, y, z in reversed(side)]
        indices += quad(verts, corners)
    mesh = mesh_of({0: indices}, verts)
    mesh['tverts'] = [(0.5 + 0.5 * (x + y) / 60.0,
                       (0.5 + (SKY_ROWS - 1) * (30.0 - z) / 60.0) / SKY_ROWS) for x, y, z in verts]
    return one_mesh_shape(mesh, ['sky'])


def frustum(verts, indices, normals, centre, radii, heights, sides, closed=True):
    """A closed frustum about a vertical axis through centre (x, y): radius
    radii[0] at heights[0] to radii[1] at heights[1]; lit sides."""
    cx, cy = centre
    (r0, r1), (z0, z1) = radii, heights
    lean = (r0 - r1) / max(z1 - z0, 1e-6)
    for i in range(sides):
        a0, a1 = 2 * math.pi * i / sides, 2 * math.pi * (i + 1) / sides
        base = len(verts)
        for angle, r, z in ((a0, r0, z0), (a1, r0, z0), (a1, r1, z1), (a0, r1, z1)):
            verts.append((cx + r * math.cos(angle), cy + r * math.sin(angle), z))
            normals.append(unit((math.cos(angle), math.sin(angle), lean)))
        indices += [base, base + 2, base + 1, base, base + 3, base + 2]
    if not closed:
        return
    for z, r, up in ((z1, r1, True), (z0, r0, False)):
        first = len(verts)
        verts.append((cx, cy, z))
        normals.append((0.0, 0.0, 1.0 if up else -1.0))
        for i in range(sides):
            angle = 2 * math.pi * i / sides
            verts.append((cx + r * math.cos(angle), cy + r * math.sin(angle), z))
            normals.append((0.0, 0.0, 1.0 if up else -1.0))
        # Wound as quad's triangles: the top seen from above, the bottom
        # from below.
        for i in range(sides):
            p, q = first + 1 + i, first + 1 + (i + 1) % sides
            indices += [first, q, p] if up else [first, p, q]


def block(verts, indices, normals, low, high):
    """An axis-aligned box from low to high, lit faces."""
    centre = [(a + b) / 2 for a, b in zip(low, high)]
    half = [(b - a) / 2 for a, b in zip(low, high)]
    for side in dtsWriter.CUBE_SIDES:
        base = len(verts)
        face = unit(tuple(sum(corner[k] for corner in side) for k in range(3)))
        for x, y, z in side:
            verts.append((centre[0] + x * half[0], centre[1] + y * half[1], centre[2] + z * half[2]))
            normals.append(face)
        indices += [base, base + 2, base + 1, base, base + 3, base + 2]


def guard_shape():
    """A guard of about 4 high facing +x: a long cloak, a hooded head, a
    spear at its right and a round shield at its left (material 1, steel)."""
    verts, normals, cloth, steel = [], [], [], []
    frustum(verts, cloth, normals, (0.0, 0.0), (0.85, 0.45), (0.0, 2.5), 10)
    frustum(verts, cloth, normals, (0.0, 0.0), (0.55, 0.3), (2.5, 2.95), 10)
    frustum(verts, steel, normals, (0.05, 0.0), (0.38, 0.22), (2.9, 3.55), 10)
    block(verts, steel, normals, (0.15, -1.0, 0.0), (0.3, -0.85, 4.3))
    frustum(verts, steel, normals, (0.05, -1.0), (0.12, 0.0), (4.3, 4.8), 4)
    block(verts, steel, normals, (0.55, 0.55, 0.9), (0.7, 1.25, 2.2))
    mesh = mesh_of({0: cloth, 1: steel}, verts)
    mesh['normals'] = normals
    mesh['tverts'] = [(0.5, 1.0 - z / 4.8) for _, _, z in verts]
    sequences = []
    for i in range(4):
        sequences.append({'name': 3 + i, 'flags': 0x10, 'numKeyframes': 2, 'duration': 1.0,
                          'baseRotation': 2 * i, 'baseTranslation': 2 * i,
                          'sets': {'rotation': dtsWriter.bits([0]), 'translation': dtsWriter.bits([0])}})
    return one_mesh_shape(mesh, ['guard', 'guard_steel'], {
        'names': ['root', 'body', 'detail256', 'Stand', 'Watch', 'Wave', 'Alert'],
        'nodeRotations': [(0, 0, 0, 32767)] * 8,
        'nodeTranslations': [(0.0, 0.0, 0.0)] * 8,
        'sequences': sequences,
    })


SUN = """// The lobby's sun over the home island (written by tools/makeIslandShapes.py).
// The sea round the island draws with the outdoor scene's water materials.
if (!isObject(WaterPlainMaterial))
   exec("vexa/client/outdoor/water.cs");
if (isObject(LobbySun))
   LobbySun.delete();
new ClientOnlySun(LobbySun)
{
   azimuth = 135;
   elevation = 38;
   color = "1 1 1 1";
   ambient = "0.5 0.5 0.5 1";
};
"""


def noise(seed, size, cells):
    """Smooth value noise in 0..1 over a size x size picture that tiles:
    random values on a cells x cells lattice, blended smoothly."""
    rng = random.Random(seed)
    lattice = [[rng.random() for _ in range(cells)] for _ in range(cells)]

    def at(x, y):
        fx, fy = x * cells / size, y * cells / size
        i, j = int(fx), int(fy)
        tx, ty = smoothstep(0.0, 1.0, fx - i), smoothstep(0.0, 1.0, fy - j)
        a, b = lattice[j % cells][i % cells], lattice[j % cells][(i + 1) % cells]
        c, d = lattice[(j + 1) % cells][i % cells], lattice[(j + 1) % cells][(i + 1) % cells]
        return (a * (1 - tx) + b * tx) * (1 - ty) + (c * (1 - tx) + d * tx) * ty
    return at


def mix(a, b, t):
    return tuple(x + (y - x) * t for x, y in zip(a, b))


def clamp_colour(colour):
    return tuple(max(0, min(255, int(round(c)))) for c in colour) + (255,)


MEADOW = ((52, 96, 40), (88, 136, 52), (140, 148, 70))
STONE = (150, 148, 143)
DIRT = (122, 100, 72)


@functools.lru_cache(maxsize=None)
def meadow(seed):
    """A territory's picture: grass of several greens (dark hollows, dry
    patches), a light stone clearing in the middle ringed by trodden earth.
    The stone is all but grey, so tints show on it as they are."""
    broad, fine, grain = noise(seed, TEXTURE, 6), noise(seed + 1, TEXTURE, 24), noise(seed + 2, TEXTURE, 64)
    half = TEXTURE / 2
    clear_in = CLEAR_IN / (2 * HALF) * TEXTURE + 2
    clear_out = clear_in + 5

    def pixel(x, y):
        n = 0.65 * broad(x, y) + 0.35 * fine(x, y)
        grass = mix(MEADOW[0], MEADOW[1], smoothstep(0.2, 0.5, n))
        grass = mix(grass, MEADOW[2], smoothstep(0.55, 0.8, n))
        light = 0.85 + 0.3 * grain(x, y)
        grass = tuple(c * light for c in grass)
        r = math.hypot(x + 0.5 - half, y + 0.5 - half)
        shade = 0.9 + 0.2 * grain(x, y)
        stone = tuple(c * shade for c in STONE)
        if r < clear_in:
            return clamp_colour(stone)
        if r < clear_out:
            return clamp_colour(mix(DIRT, grass, smoothstep(clear_in, clear_out, r)))
        return clamp_colour(grass)
    return png(TEXTURE, TEXTURE, pixel)


@functools.lru_cache(maxsize=None)
def shore_picture():
    """The shore's rows: dry sand (top), wet sand, then rock below."""
    grain = noise(7, 64, 16)

    def pixel(x, y):
        v = y / 63.0
        colour = mix((214, 196, 150), (160, 138, 100), smoothstep(0.25, 0.5, v))
        colour = mix(colour, (92, 84, 74), smoothstep(0.55, 0.8, v))
        return clamp_colour(tuple(c * (0.88 + 0.24 * grain(x, y)) for c in colour))
    return png(64, 64, pixel)


def sky_picture():
    """Deep blue at the zenith, pale towards the horizon (row 21 of 64, the
    height of the water seen from the island), hazy below."""
    def pixel(x, y):
        v = y / (SKY_ROWS - 1.0)
        colour = mix((52, 96, 176), (186, 212, 236), smoothstep(0.0, 0.35, v))
        return clamp_colour(mix(colour, (150, 176, 200), smoothstep(0.4, 0.7, v)))
    return png(4, SKY_ROWS, pixel)


# The islands file's choices, in the order the tools number them.
BONUSES = ("GOLD_INCOME", "SOUL_SHARD_INCOME", "UNIT_HEALTH", "UNIT_DAMAGE", "BUILD_SPEED")
INGREDIENTS = ("SALT", "AMBER", "MANDRAKE", "IRON", "MOONWATER")
CLIMATE_MAPS = ("TEMPERATE", "ARCTIC", "DESERT", "SWAMP")


def islands_file():
    """The islands the island tools can open (the base names their shapes
    carry below vexa/data/islands/) and the choices of their panes."""
    lines = ['<?xml version="1.0" encoding="UTF-8"?>',
             '<!-- The island tools\' islands (written by tools/makeIslandShapes.py). -->',
             '<islands>', '  <island filename="pve/patria"/>']
    lines += ['  <island filename="island%d/island"/>' % zone for zone in ZONE_ISLANDS]
    for element, texts in (("bonus", BONUSES), ("ingredient", INGREDIENTS),
                           ("climate_maps", CLIMATE_MAPS)):
        lines += ['  <%s>%s</%s>' % (element, text, element) for text in texts]
    return "\n".join(lines + ['</islands>', ''])


def tag_pixel(x, y):
    x0, y0, x1, y1 = TAG_OPEN
    return (0, 0, 0, 0) if x0 <= x < x1 and y0 <= y < y1 else TAG_COLOUR


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, 'wb' if isinstance(data, bytes) else 'w') as out:
        out.write(data)


def write_island(folder, shape_stem):
    """The ground, its joints, the shore and their pictures in a folder."""
    write(os.path.join(folder, shape_stem + '.dts'), island_shape())
    write(os.path.join(folder, shape_stem + 'Nodes.dts'), joints_shape())
    write(os.path.join(folder, shape_stem + 'Bottom.dts'), bottom_shape())
    for i in range(7):
        write(os.path.join(folder, 'field_%d.png' % i), meadow(100 + i))
    write(os.path.join(folder, 'earth.png'), shore_picture())


def main(root):
    islands = os.path.join(root, 'vexa', 'data', 'islands')
    pve = os.path.join(islands, 'pve')
    write_island(pve, 'patria')
    write(os.path.join(pve, 'skySphere', 'skysphere.dts'), sky_shape())
    write(os.path.join(pve, 'skySphere', 'sky.png'), sky_picture())
    write(os.path.join(pve, 'guard.dts'), guard_shape())
    write(os.path.join(pve, 'guard.png'), png(8, 8, lambda x, y: (70, 58, 110, 255)))
    write(os.path.join(pve, 'guard_steel.png'), png(8, 8, lambda x, y: (196, 200, 210, 255)))
    write(os.path.join(islands, 'LobbySun.cs'), SUN)
    write(os.path.join(islands, 'islands.xml'), islands_file())
    for zone in ZONE_ISLANDS:
        write_island(os.path.join(islands, 'island%d' % zone), 'island')
    write(os.path.join(root, 'vexa', 'client', 'gui', 'lobby', 'images', 'cv_tag.png'),
          png(TAG_SIZE[0], TAG_SIZE[1], tag_pixel))


if __name__ == '__main__':
    if len(sys.argv) != 2:
        sys.exit('usage: makeIslandShapes.py ROOT')
    main(sys.argv[1])
