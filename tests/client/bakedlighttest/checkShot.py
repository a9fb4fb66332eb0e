#!/usr/bin/env python3
"""Checks the baked-light test's screenshots. The camera at (0, 0, 60)
looks straight down, 90 degrees across, at the glade's ground (height 10,
50 below the camera): a ground point (x, y) lies at column w/2 + (w/2) x / 50
and row h/2 - (w/2) y / 50. Under a dim sun the static lamp over (-20, 0)
(radius 14) brightens the ground below it in the baked light map, while the
same ground 40 units away at (20, 0) keeps the sun's light only. The
projector's blue mark lies on the ground round (0, 22); the volume light's
green shafts fall on (20, -22) in shot "lit" and are gone in shot "plain",
which is otherwise the same picture. The pass left its cache file beside
the mission. Prints "check ..." lines.
Usage: checkShot.py DATA-ROOT"""
import glob
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
from shotPixels import read_png  # noqa: E402

LAMP, FAR = (-20.0, 0.0), (20.0, 0.0)
MARK, BESIDE_MARK = (0.0, 22.0), (0.0, 32.0)
SHAFTS = (20.0, -22.0)


def colour(rows, x, y):
    """Mean (r, g, b) of the 5 x 5 pixels round ground point (x, y)."""
    height, width = len(rows), len(rows[0])
    column = int(width / 2 + (width / 2) * x / 50.0)
    row = int(height / 2 - (width / 2) * y / 50.0)
    pixels = [rows[row + dy][column + dx] for dy in range(-2, 3) for dx in range(-2, 3)]
    return tuple(sum(p[c] for p in pixels) / len(pixels) for c in range(3))


def shot(name):
    return read_png(os.path.join(sys.argv[1], "bakedlighttest", "shots", name + ".png"))


def describe(rgb):
    return "(%.0f %.0f %.0f)" % rgb


def blue(rgb):
    r, g, b = rgb
    return b > 150 and b > r + 80 and b > g + 80


lit, plain = shot("lit"), shot("plain")

near, far = colour(lit, *LAMP), colour(lit, *FAR)
print("check ground %s" % ("brighter under the lamp than 40 units away" if sum(near) > 1.3 * sum(far)
                           else "under the lamp %s, 40 away %s" % (describe(near), describe(far))))

mark, beside = colour(lit, *MARK), colour(lit, *BESIDE_MARK)
print("check decal %s" % ("blue on the ground below the projector" if blue(mark) and not blue(beside)
                          else "mark %s, beside it %s" % (describe(mark), describe(beside))))

with_shafts, without = colour(lit, *SHAFTS), colour(plain, *SHAFTS)
far_plain = colour(plain, *FAR)
added = with_shafts[1] - without[1]
same_elsewhere = max(abs(a - b) for a, b in zip(far, far_plain)) < 8
print("check shafts %s" % ("add green where the volume light stands" if added > 40 and same_elsewhere
                           else "with %s, without %s, elsewhere %s against %s"
                           % (describe(with_shafts), describe(without), describe(far),
                              describe(far_plain))))

caches = glob.glob(os.path.join(sys.argv[1], "vexa", "data", "missions", "glade_*.ml"))
print("check cache file %d" % len(caches))
