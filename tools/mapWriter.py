"""Brush files (".map") written from plain descriptions, with their textures.

box(lo, hi, texture, form) gives the text of one axis-aligned box brush:
six faces, each by three points whose plane faces out of the box, in the
axis form ("[ u ] [ v ] rotation sx sy") or the Quake form ("xoff yoff
rotation sx sy"). entity(properties, brushes) wraps brushes and key/value
properties in braces. house() describes a small building: floor, roof and
four walls with a door gap (worldspawn), a portal brush in the door, a
trigger in the room and a detail table; house_textures() paints its
textures as PNG files (via pngWriter).

Usage: mapWriter.py <folder> [axis|quake]  writes house.map and its
textures (stone.png, wood.png, roof.png) into the folder.

Standard library only; the same description gives the same text."""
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


def main(argv):
    if len(argv) < 2:
        sys.stderr.write("usage: mapWriter.py <folder> [axis|quake]\n")
        return 2
    form = argv[2] if len(argv) > 2 else "axis"
    folder = argv[1]
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "house.map"), "w") as out:
        out.write(house(form))
    for name, data in house_textures():
        with open(os.path.join(folder, name), "wb") as out:
            out.write(data)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
