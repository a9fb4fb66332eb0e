#!/usr/bin/env python3
"""The mission editor's mouse cursors, written pixel by pixel (pngWriter):
each a white shape with a black rim on clear ground, 32 x 32.

Files (PNG, below DATA-ROOT/vexa/client/editor/images/), with the hot spot
the editor's GuiCursor objects give them:
  arrowCursor      the pointer, tip at the top left (0 0)
  handCursor       a raised finger over a fist (13 1)
  moveCursor       arrows to all four sides (16 16)
  upDownCursor     a vertical double arrow (16 16)
  leftRightCursor  a horizontal double arrow (16 16)
  diagRightCursor  a double arrow from bottom left to top right (16 16)
  diagLeftCursor   a double arrow from top left to bottom right (16 16)
  rotateCursor     three quarters of a ring ending in an arrow head (16 16)

Usage: makeEditorCursorArt.py DATA-ROOT"""
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import pngWriter  # noqa: E402

SIZE = 32
CENTRE = 15.5
ARROW = [(1, 1), (1, 23), (6, 18), (10, 27), (13, 26), (9, 17), (16, 17)]
FIST = [(13, 1), (13, 12), (20, 12), (24, 15), (24, 25), (20, 29), (8, 29), (5, 22), (5, 15),
        (9, 15), (9, 1)]
VERTICAL = [(16, 2), (23, 10), (18, 10), (18, 22), (23, 22), (16, 30), (9, 22), (14, 22), (14, 10),
            (9, 10)]


def turned(points, degrees):
    """The points turned about the picture's middle."""
    a = math.radians(degrees)
    c, s = math.cos(a), math.sin(a)
    return [(CENTRE + (x - CENTRE) * c - (y - CENTRE) * s, CENTRE + (x - CENTRE) * s + (y - CENTRE) * c)
            for x, y in points]


def in_polygon(points, x, y):
    """Even-odd test of a pixel's middle."""
    px, py = x + 0.5, y + 0.5
    inside = False
    for (x1, y1), (x2, y2) in zip(points, points[1:] + points[:1]):
        if (y1 > py) != (y2 > py) and px < x1 + (py - y1) * (x2 - x1) / (y2 - y1):
            inside = not inside
    return inside


def polygons(*shapes):
    return lambda x, y: any(in_polygon(shape, x, y) for shape in shapes)


def ring_with_head(x, y):
    """A ring of radius 7 to 10 from 0 to 270 degrees, a head at its end."""
    dx, dy = x + 0.5 - CENTRE, y + 0.5 - CENTRE
    angle = math.degrees(math.atan2(dy, dx)) % 360
    if 7 <= math.hypot(dx, dy) <= 10 and angle <= 270:
        return True
    return in_polygon([(10, 2), (20, 7), (10, 12)], x, y)


SHAPES = {
    "arrowCursor": polygons(ARROW),
    "handCursor": polygons(FIST),
    "moveCursor": polygons(VERTICAL, turned(VERTICAL, 90)),
    "upDownCursor": polygons(VERTICAL),
    "leftRightCursor": polygons(turned(VERTICAL, 90)),
    "diagRightCursor": polygons(turned(VERTICAL, 45)),
    "diagLeftCursor": polygons(turned(VERTICAL, -45)),
    "rotateCursor": ring_with_head,
}


def picture(inside):
    """White inside, black on the pixels next to the inside, clear elsewhere."""
    mask = [[inside(x, y) for x in range(SIZE)] for y in range(SIZE)]

    def rim(x, y):
        return any(0 <= x + dx < SIZE and 0 <= y + dy < SIZE and mask[y + dy][x + dx]
                   for dx in (-1, 0, 1) for dy in (-1, 0, 1))

    def pixel(x, y):
        if mask[y][x]:
            return (255, 255, 255, 255)
        return (0, 0, 0, 255) if rim(x, y) else (0, 0, 0, 0)
    return pngWriter.png(SIZE, SIZE, pixel)


def draw(root):
    folder = os.path.join(root, "vexa", "client", "editor", "images")
    os.makedirs(folder, exist_ok=True)
    for name, inside in SHAPES.items():
        with open(os.path.join(folder, name + ".png"), "wb") as out:
            out.write(picture(inside))


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    draw(sys.argv[1])
