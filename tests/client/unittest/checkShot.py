#!/usr/bin/env python3
"""Checks the soldier test's screenshot: a camera at (0, -8, 2.7) looking
along +y, 90 degrees across, sees the soldier's mount point 0 (0, 0, 2.7)
at the picture's centre; the red marker box (half size 0.4) mounted there
covers the pixels within 0.4 x (w/2) / 8 of it. Prints "check ..." lines.
Usage: checkShot.py DATA-ROOT"""
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
from shotPixels import read_png  # noqa: E402

root = sys.argv[1]
rows = read_png(os.path.join(root, "unittest", "shots", "soldier.png"))
width, height = len(rows[0]), len(rows)
red = [(x, y) for y, row in enumerate(rows) for x, p in enumerate(row)
       if p[0] > 60 and p[0] > 2 * max(p[1], p[2])]
if len(red) < 50:
    print("check marker missing: %d red pixels" % len(red))
else:
    cx = sum(p[0] for p in red) / len(red)
    cy = sum(p[1] for p in red) / len(red)
    gap = math.dist((cx, cy), (width / 2, height / 2))
    print("check marker %s" % ("at the mount point" if gap < width * 0.03 else
                               "off the mount point by %.1f pixels" % gap))
