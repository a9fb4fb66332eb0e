#!/usr/bin/env python3
"""Checks the static scenery test's two screenshots against the projection
of its scene: a camera at (0, -10, 2) looking along +y, 90 degrees across,
so a point (x, 0, z) lies at column w/2 + (w/2) x / 10 and row
h/2 - (w/2) (z - 2) / 10. The wall (red) covers (-3, 0, 2) and is drawn the
same, pixel for pixel, in both shots; the animated static's arm (green)
lies 1.5 units from its pivot (3, 0, 2) in both, and has turned between
them, so the centre of its pixels has moved. Prints "check ..." lines.
Usage: checkShot.py DATA-ROOT"""
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
from shotPixels import centre, dominant_pixels, read_png  # noqa: E402


def project(x, z, width, height):
    return width / 2 + (width / 2) * x / 10.0, height / 2 - (width / 2) * (z - 2.0) / 10.0


root = sys.argv[1]
shots = {name: read_png(os.path.join(root, "statictest", "shots", name + ".png")) for name in ("first", "second")}
width, height = len(shots["first"][0]), len(shots["first"])
red = {name: dominant_pixels(rows, 0) for name, rows in shots.items()}
green = {name: dominant_pixels(rows, 1) for name, rows in shots.items()}

wall = project(-3.0, 2.0, width, height)
seen = red["first"] and math.dist(centre(red["first"]), wall) < width * 0.02
print("check wall %s" % ("at its place" if seen else "missing: %d red pixels" % len(red["first"])))
print("check wall %s" % ("unchanged" if red["first"] == red["second"] else "changed"))
pivot = project(3.0, 2.0, width, height)
arm = 1.5 * (width / 2) / 10.0
for name in ("first", "second"):
    if len(green[name]) < 50:
        print("check %s arm missing: %d green pixels" % (name, len(green[name])))
        continue
    reach = math.dist(centre(green[name]), pivot)
    print("check %s arm %s" % (name, "on its circle" if abs(reach - arm) < arm * 0.25 else
                               "off its circle: %.1f, not %.1f" % (reach, arm)))
if len(green["first"]) >= 50 and len(green["second"]) >= 50:
    shift = math.dist(centre(green["first"]), centre(green["second"]))
    print("check arm %s" % ("moved" if shift > 8 else "still: %.1f pixels" % shift))
