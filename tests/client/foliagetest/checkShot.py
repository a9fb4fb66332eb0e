#!/usr/bin/env python3
"""Checks the ground cover screenshot's colours. The camera at (0, -40,
100), pitched down by 1 radian, 90 degrees across, sees the grass field's
centre (-40, 18, 10) at about 0.31 of the width and the rock field's (40,
18, 10) at about 0.69, both on the middle row, each some 0.1 of the width
across. Around the grass, green billboards cover the blue ground and no
grey; around the rocks, grey boxes and no green; the middle column between
them is bare blue ground. Prints "check ..." lines.
Usage: checkShot.py DATA-ROOT"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
from shotPixels import read_png  # noqa: E402


def green(p):
    return p[1] > p[0] + 30 and p[1] > p[2] + 30


def grey(p):
    return max(p[:3]) - min(p[:3]) < 30 and p[0] > 50


def blue(p):
    return p[2] > p[0] + 40 and p[2] > p[1] + 20


def shares(rows, cx, cy, half):
    pixels = [rows[y][x] for y in range(cy - half, cy + half) for x in range(cx - half, cx + half)]
    total = float(len(pixels))
    return (sum(map(green, pixels)) / total, sum(map(grey, pixels)) / total,
            sum(map(blue, pixels)) / total)


def main():
    rows = read_png(os.path.join(sys.argv[1], "foliagetest", "shots", "cover.png"))
    height, width = len(rows), len(rows[0])
    half = int(width * 0.06)
    g, r, _ = shares(rows, int(width * 0.31), height // 2, half)
    print("check grass field %s" % ("green" if g > 0.15 else "green share %.3f" % g))
    print("check grass field %s" % ("without grey" if r < 0.02 else "grey share %.3f" % r))
    g, r, _ = shares(rows, int(width * 0.69), height // 2, half)
    print("check rock field %s" % ("grey" if r > 0.10 else "grey share %.3f" % r))
    print("check rock field %s" % ("without green" if g < 0.02 else "green share %.3f" % g))
    g, r, b = shares(rows, width // 2, height // 2, half // 2)
    print("check between %s" % ("bare ground" if b > 0.9 else "green %.3f grey %.3f blue %.3f" % (g, r, b)))


main()
