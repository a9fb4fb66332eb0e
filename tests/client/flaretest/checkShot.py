#!/usr/bin/env python3
"""Checks the flare test's screenshots against the projection of its
scene: a camera at (0, 0, 0) relative, looking along +y, 90 degrees
across, so a direction (x, y, z) lies at column w/2 + (w/2) x / y and row
h/2 - (w/2) z / y. The sun flare (yellow, additive) stands where azimuth 0
and 30 degrees up projects: its saturated middle is centred there. The
lamp's flare (magenta) lies on the way (-25, 40, 15) from the camera in
the "open" shot, and is gone in the "blocked" shot, where the green shape
stands on that way instead. Prints "check ..." lines.
Usage: checkShot.py DATA-ROOT"""
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
from shotPixels import centre, dominant_pixels, read_png  # noqa: E402


def shot(name):
    return read_png(os.path.join(sys.argv[1], "flaretest", "shots", name + ".png"))


def project(x, y, z, width, height):
    return width / 2 + (width / 2) * x / y, height / 2 - (width / 2) * z / y


def pixels(rows, test):
    return [(x, y) for y, row in enumerate(rows) for x, p in enumerate(row) if test(p)]


def near(points, place, reach):
    return [p for p in points if math.dist(p, place) < reach]


def saturated_yellow(p):
    return p[0] >= 250 and p[1] >= 250 and p[2] < 90


def magenta(p):
    return p[0] > 120 and p[2] > 120 and p[1] < 60


rows = shot("open")
width, height = len(rows[0]), len(rows)
sun = project(0.0, math.cos(math.radians(30)), math.sin(math.radians(30)), width, height)
seen = pixels(rows, saturated_yellow)
print("check sun flare %s" % (
    "yellow at azimuth 0 and 30 degrees up" if len(seen) > 100 and
    math.dist(centre(seen), sun) < width * 0.01
    else "missing: %d yellow pixels%s" % (len(seen), " around %.1f,%.1f" % centre(seen) if seen else "")))

lamp = project(-25.0, 40.0, 15.0, width, height)
reach = (width / 2) * 2.0 / 40.0  # the flare's half-size on the screen
seen = near(pixels(rows, magenta), lamp, reach)
print("check lamp flare %s" % ("magenta at its place" if len(seen) > 20 and
                               math.dist(centre(seen), lamp) < width * 0.01
                               else "missing: %d magenta pixels" % len(seen)))

rows = shot("blocked")
gone = near(pixels(rows, magenta), lamp, reach * 1.5)
print("check lamp flare %s" % ("faded behind the shape" if not gone
                               else "still there: %d magenta pixels" % len(gone)))
shape = near(dominant_pixels(rows, 1), lamp, reach)
print("check shape %s" % ("on the way to the lamp" if len(shape) > 20 else "missing: %d green pixels" % len(shape)))
