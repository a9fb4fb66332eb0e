#!/usr/bin/env python3
"""Checks the billboard test's screenshot against the projection of its
scene: a camera at (0, -10, 2) looking along +y, 90 degrees across, so a
point (x, y, z) lies at column w/2 + (w/2) x / (y + 10) and row
h/2 - (w/2) (z - 2) / (y + 10). The near post (its red box, radius 1.8)
covers (-3, 0, 2); the far post shows its billboard picture, the green
box, around (8, 70, 2), and none of its red. The pictures keep a third of
the colours the snapshot drew (they are made from the shape drawn over
black and over white), so the far green is dim: it is told by its hue.
Prints "check ..." lines.
Usage: checkShot.py DATA-ROOT"""
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
from shotPixels import centre, dominant_pixels, read_png  # noqa: E402


def project(x, y, z, width, height):
    depth = y + 10.0
    return width / 2 + (width / 2) * x / depth, height / 2 - (width / 2) * (z - 2.0) / depth


def near(points, place, reach):
    return [p for p in points if math.dist(p, place) < reach]


rows = read_png(os.path.join(sys.argv[1], "billboardtest", "shots", "view.png"))
width, height = len(rows[0]), len(rows)
red, green = dominant_pixels(rows, 0), dominant_pixels(rows, 1)
dim_green = dominant_pixels(rows, 1, floor=16)
scale = width / 2

close = project(-3.0, 0.0, 2.0, width, height)
seen = near(red, close, 2.0 * scale / 10.0)
print("check near post %s" % ("red at its place" if len(seen) > 100 and
                              math.dist(centre(seen), close) < width * 0.02
                              else "missing: %d red pixels" % len(seen)))
print("check near post %s" % ("without green" if not near(green, close, 2.0 * scale / 10.0)
                              else "green"))

far = project(8.0, 70.0, 2.0, width, height)
reach = 1.8 * scale / 80.0 + 2  # the billboard's square, half a side
seen = near(dim_green, far, reach * 1.5)
print("check far post %s" % ("green at its place" if len(seen) >= 10 and
                             math.dist(centre(seen), far) < reach
                             else "missing: %d green pixels" % len(seen)))
dim_red = near(dominant_pixels(rows, 0, floor=16), far, reach * 1.5)
print("check far post %s" % ("without red" if not dim_red else "red: %d pixels" % len(dim_red)))
