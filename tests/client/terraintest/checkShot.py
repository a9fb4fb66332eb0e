#!/usr/bin/env python3
"""Checks the terrain screenshot's colours: the camera looks down on the
split between the two materials (world x 0, the middle column), so the
left quarter of the view shows the red material, the right quarter the
green one and the middle column the band where both are half and half
(about (128, 127, 0)), in the middle row and halfway to the bottom.
Untextured terrain, or a blend that drops a material, fails.
Prints "check ..." lines.
Usage: checkShot.py DATA-ROOT"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
from shotPixels import read_png  # noqa: E402


def near(pixel, colour, tolerance):
    return all(abs(p - c) <= tolerance for p, c in zip(pixel, colour))


def main():
    rows = read_png(os.path.join(sys.argv[1], "terraintest", "shots", "split.png"))
    height, width = len(rows), len(rows[0])
    for name, row in (("middle", height // 2), ("lower", height * 3 // 4)):
        line = rows[row]
        left, middle, right = line[width // 4], line[width // 2], line[width * 3 // 4]
        print("check %s left red %s" % (name, near(left, (255, 0, 0), 40) or left))
        print("check %s right green %s" % (name, near(right, (0, 255, 0), 40) or right))
        print("check %s middle mixed %s" % (name, near(middle, (128, 127, 0), 40) or middle))


main()
