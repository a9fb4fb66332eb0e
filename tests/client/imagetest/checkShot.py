#!/usr/bin/env python3
"""Checks the image test's screenshots against the projection of its scene:
a camera at (0, -10, 13) looking along +y, 90 degrees across, so a point
(x, y, z) lies at column w/2 + (w/2) x / d and row h/2 - (w/2) (z - 13) / d
with d = y + 10. Points below are given relative to the carrier at
(0, 0, 13). The carrier (red) covers the middle; the image (green) covers
the carrier's mount point 0 at (1.5, 0, 0); the explosion's shape (blue,
a 1.6-unit box around the point) sits where the projectile fired straight
down from the muzzle (1.5, 0.3, 0) hit the ground at z = -3. Each point is judged by its dominant channel
over a 5 x 5 block. Prints "check ..." lines.
Usage: checkShot.py DATA-ROOT"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
from shotPixels import read_png  # noqa: E402

NAMES = ("red", "green", "blue")


def project(point, width, height):
    x, y, z = point
    d = y + 10.0
    return width / 2 + (width / 2) * x / d, height / 2 - (width / 2) * z / d  # z relative to 13


def colour_at(rows, column, row):
    votes = {name: 0 for name in NAMES}
    for dy in range(-2, 3):
        for dx in range(-2, 3):
            pixel = rows[int(row) + dy][int(column) + dx]
            best = max(range(3), key=lambda c: pixel[c])
            if pixel[best] > 60 and pixel[best] > 2 * max(pixel[c] for c in range(3) if c != best):
                votes[NAMES[best]] += 1
    name, count = max(votes.items(), key=lambda item: item[1])
    return name if count >= 13 else "none"


def check(root, shot, label, point, expected):
    rows = read_png(os.path.join(root, "imagetest", "shots", shot + ".png"))
    column, row = project(point, len(rows[0]), len(rows))
    found = colour_at(rows, column, row)
    print("check %s %s %s" % (shot, label, found if found != expected else "as expected"))


root = sys.argv[1]
check(root, "carried", "carrier at the centre", (0.0, 0.0, 0.0), "red")
check(root, "carried", "image at the mount point", (1.5, 0.0, 0.0), "green")
check(root, "exploded", "explosion at the hit point", (1.5, 0.3, -3.0), "blue")
check(root, "exploded", "image still carried", (1.5, 0.0, 0.0), "green")
