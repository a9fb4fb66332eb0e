"""Brush files (".map") written from plain descriptions, with their textures.

box(lo, hi, texture, form) gives the text of one axis-aligned box brush:
six faces, each by three points whose plane faces out of the box, in the
axis form ("[ u ] [ v ] rotation sx sy") or the Quake form ("xoff yoff
rotation sx sy"). entity(properties, brushes) wraps brushes and key/value
properties in braces. house() describes a small building: floor, roof and
four walls with a door gap (worldspawn), a portal brush in the door, a
trigger in the room and a detail table; house_textures() paints its
textures as PNG files (via pngWriter).

quake_texgens(points, rotation, sx, sy) works out the texture axes a
Quake-form face gets (the reader's reference): the base axes of the first
row of the table whose normal is strictly closest to the face's, turned by
the rotation, divided by the scales.

Usage: mapWriter.py <folder> [axis|quake]  writes house.map and its
textures (stone.png, wood.png, roof.png) into the folder.
       mapWriter.py --quake-axes "<9 point coordinates> rotation sx sy" ...
prints "ux uy uz vx vy vz" for every face.

Standard library only; the same description gives the same text."""
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from pngWriter import png  # noqa: E402

# Outward normal axis and sign per face, with two tangents whose cross
# product points out: p1 = c + t1, p2 = c, p3 = c + t2.
_TANGENTS = {
    (0, 1): (1, 2), (0, -1): (2, 1),
    (1, 1): (2, 0), (1, -1): (0, 2),
    (2, 1): (0, 1), (2, -1): (1, 0),
}


def _num(value):
    return ("%g" % value)


def _point(p):
    return "( %s %s %s )" % tuple(_num(v) for v in p)


def face_points(lo, hi, axis, sign):
    """Three points of the box face with the outward normal (axis, sign)."""
    corner = [lo[i] for i in range(3)]
    if sign > 0:
        corner[axis] = hi[axis]
    t1, t2 = _TANGENTS[(axis, sign)]
    p1 = list(corner)
    p1[t1] += 1
    p3 = list(corner)
    p3[t2] += 1
    return "%s %s %s" % (_point(p1), _point(corner), _point(p3))


def texture_info(axis, form, scale=1.0):
    """Texture information for a face on the given axis."""
    if form == "axis":
        u = [0, 0, 0]
        v = [0, 0, 0]
        u[(axis + 1) % 3] = 1
        v[(axis + 2) % 3] = -1
        return "[ %s %s %s 0 ] [ %s %s %s 0 ] 0 %s %s" % (
            tuple(_num(c) for c in u) + tuple(_num(c) for c in v) + (_num(scale), _num(scale)))
    return "0 0 0 %s %s" % (_num(scale), _num(scale))


def box(lo, hi, texture, form="axis"):
    lines = ["{"]
    for axis in range(3):
        for sign in (1, -1):
            lines.append("%s %s %s" % (face_points(lo, hi, axis, sign), texture,
                                       texture_info(axis, form)))
    lines.append("}")
    return "\n".join(lines) + "\n"


def entity(properties, brushes=()):
    lines = ["{"]
    for key, value in properties:
        lines.append('"%s" "%s"' % (key, value))
    return "\n".join(lines) + "\n" + "".join(brushes) + "}\n"


def house(form="axis"):
    """A one-room house 16 x 12 x 8 with a door gap in its -y wall."""
    walls = [
        box((-8, -6, -1), (8, 6, 0), "stone", form),      # floor
        box((-8, -6, 8), (8, 6, 9), "roof", form),        # roof
        box((-9, -6, 0), (-8, 6, 8), "stone", form),      # -x wall
        box((8, -6, 0), (9, 6, 8), "stone", form),        # +x wall
        box((-8, 6, 0), (8, 7, 8), "stone", form),        # +y wall
        box((-8, -7, 0), (-2, -6, 8), "stone", form),     # -y wall, left of the door
        box((2, -7, 0), (8, -6, 8), "stone", form),       # -y wall, right of the door
        box((-2, -7, 6), (2, -6, 8), "stone", form),      # over the door
    ]
    return "".join([
        "// A small house for the brush-built interior.\n",
        entity([("classname", "worldspawn"), ("geometry_scale", "1.0"),
                ("detail_number", "0"), ("min_pixels", "250"),
                ("ambient_color", "0.2 0.2 0.2"), ("mapversion", "220")], walls),
        entity([("classname", "portal")], [box((-2, -7, 0), (2, -6, 6), "null", form)]),
        entity([("classname", "trigger"), ("name", "inside")],
               [box((-7, -5, 0), (7, 5, 7), "null", form)]),
        entity([("classname", "detail")], [box((-1, -1, 0), (1, 1, 1), "wood", form)]),
    ])


def house_textures():
    """(file name, PNG bytes) of every texture the house names."""
    def stone(x, y):
        mortar = x % 16 == 0 or y % 8 == 0
        return (90, 90, 95, 255) if mortar else (150 + (x * 7 + y * 3) % 20, 140, 130, 255)

    def wood(x, y):
        return (120 + (x * 5) % 30, 80, 40, 255)

    def roof(x, y):
        return (140, 40 + (y % 4) * 10, 30, 255)

    return [("stone.png", png(32, 32, stone)), ("wood.png", png(32, 32, wood)),
            ("roof.png", png(32, 32, roof))]


# (normal, U, V) rows of the Quake form's base axes.
QUAKE_AXES = [
    ((0, 0, 1), (1, 0, 0), (0, -1, 0)),
    ((0, 0, -1), (1, 0, 0), (0, -1, 0)),
    ((1, 0, 0), (0, 1, 0), (0, 0, -1)),
    ((-1, 0, 0), (0, 1, 0), (0, 0, -1)),
    ((0, 1, 0), (1, 0, 0), (0, 0, -1)),
    ((0, -1, 0), (1, 0, 0), (0, 0, -1)),
]


def _sub(a, b):
    return [a[i] - b[i] for i in range(3)]


def _cross(a, b):
    return [a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]]


def quake_texgens(points, rotation, sx, sy):
    p1, p2, p3 = points
    n = _cross(_sub(p1, p2), _sub(p3, p2))
    length = math.sqrt(sum(c * c for c in n))
    n = [c / length for c in n]
    dots = [sum(n[i] * row[0][i] for i in range(3)) for row in QUAKE_AXES]
    best_row, best = 0, max(0.0, dots[0])
    for row in range(1, 6):
        if dots[row] > best:
            best_row, best = row, dots[row]
    u = list(QUAKE_AXES[best_row][1])
    v = list(QUAKE_AXES[best_row][2])
    sv = next(i for i in range(3) if u[i] != 0)
    tv = next(i for i in range(3) if v[i] != 0)
    c = math.cos(math.radians(rotation))
    s = math.sin(math.radians(rotation))
    for axis in (u, v):
        a, b = axis[sv], axis[tv]
        axis[sv] = c * a - s * b
        axis[tv] = s * a + c * b
    return [x / sx for x in u], [x / sy for x in v]


def main(argv):
    if len(argv) > 1 and argv[1] == "--quake-axes":
        for case in argv[2:]:
            values = [float(x) for x in case.split()]
            points = [values[0:3], values[3:6], values[6:9]]
            u, v = quake_texgens(points, values[9], values[10], values[11])
            print(" ".join("%.9g" % x for x in u + v))
        return 0
    if len(argv) < 2:
        sys.stderr.write("usage: mapWriter.py <folder> [axis|quake]\n")
        return 2
    write_house(argv[1], argv[2] if len(argv) > 2 else "axis")
    return 0


def write_house(folder, form="axis"):
    """Writes house.map and its textures into the folder."""
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "house.map"), "w") as out:
        out.write(house(form))
    for name, data in house_textures():
        with open(os.path.join(folder, name), "wb") as out:
            out.write(data)


if __name__ == "__main__":
    sys.exit(main(sys.argv))
