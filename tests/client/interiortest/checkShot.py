#!/usr/bin/env python3
"""Checks the interior test's screenshots. The camera at (4, -12, 5) looks
along +y, 90 degrees across, so a point (x, -1, z) of the house's outer
wall (11 units ahead) lies at column w/2 + (w/2) (x - 4) / 11 and row
h/2 - (w/2) (z - 5) / 11. The wall's light map is a gradient whose red and
green grow with its first coordinate, x / 8 on that wall: from x = 1 to
x = 7 the wall grows brighter. The red lamp in front of the wall near
x = 12, z = 5 adds red there (and no green) in the first shot, which the
second, after the lamp is deleted, does not have; what it adds falls off
away from the lamp. Prints "check ..." lines.
Usage: checkShot.py DATA-ROOT"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
from shotPixels import read_png  # noqa: E402


def pixel(rows, x, z):
    height, width = len(rows), len(rows[0])
    column = int(width / 2 + (width / 2) * (x - 4.0) / 11.0)
    row = int(height / 2 - (width / 2) * (z - 5.0) / 11.0)
    total = [0, 0, 0]
    for dy in (-1, 0, 1):
        for dx in (-1, 0, 1):
            for c in range(3):
                total[c] += rows[row + dy][column + dx][c]
    return [t / 9.0 for t in total]


root = sys.argv[1]
lit = read_png(os.path.join(root, "interiortest", "shots", "lit.png"))
plain = read_png(os.path.join(root, "interiortest", "shots", "plain.png"))

along = [sum(pixel(plain, x, 3.0)) for x in (1.0, 4.0, 7.0)]
print("check wall %s" % ("drawn" if along[0] > 20 else "missing: %.0f" % along[0]))
rises = along[0] + 30 < along[1] and along[1] + 30 < along[2]
print("check wall gradient %s" % ("rises along x" if rises else
                                  "flat: " + " ".join("%.0f" % v for v in along)))


def added(x, z):
    return [a - b for a, b in zip(pixel(lit, x, z), pixel(plain, x, z))]


centre = added(12.0, 5.0)
patch = centre[0] > 30 and centre[1] < 10
print("check lamp patch %s" % ("red" if patch else "missing: red +%.0f, green +%.0f" %
                               (centre[0], centre[1])))
around = [added(x, z)[0] for x, z in ((1.0, 5.0), (8.0, 5.0), (12.0, 1.0))]
falls = centre[0] > around[0] + 60 and all(centre[0] >= a for a in around)
print("check lamp %s" % ("falls off away from it" if falls else
                         "patch flat: " + " ".join("%.0f" % a for a in [centre[0]] + around)))
