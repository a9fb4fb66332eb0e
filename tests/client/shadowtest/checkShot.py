#!/usr/bin/env python3
"""Checks the shadow test's screenshots. The camera at (0, 0, 40) looks
straight down, 90 degrees across, so a ground point (x, y) (height 10, 30
below the camera) lies at column w/2 + (w/2) x / 30 and row
h/2 - (w/2) y / 30. The box (centre (0, 0, 12), half-size 1) hides the
ground within 1 of the origin. The sun at azimuth 0 stands towards +y,
45 degrees up: the box's shadow reaches 1 to 3 units beyond it towards -y.
With the shadow, the ground there is at most 70 % as bright as open ground
on the other sides; with shadowEnable cleared, no side is that dark.
Prints "check ..." lines.
Usage: checkShot.py DATA-ROOT"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
from shotPixels import read_png  # noqa: E402

# Ground points around the box: away from the sun first.
AWAY = (0.0, -2.5)
OPEN = [(0.0, 3.0), (3.0, 0.0), (-3.0, 0.0), (0.0, -6.0)]


def brightness(rows, x, y):
    height, width = len(rows), len(rows[0])
    column = int(width / 2 + (width / 2) * x / 30.0)
    row = int(height / 2 - (width / 2) * y / 30.0)
    total = 0
    for dy in (-1, 0, 1):
        for dx in (-1, 0, 1):
            total += sum(rows[row + dy][column + dx])
    return total / 27.0


def check(name):
    rows = read_png(os.path.join(sys.argv[1], "shadowtest", "shots", name + ".png"))
    away = brightness(rows, *AWAY)
    open_ground = min(brightness(rows, x, y) for x, y in OPEN)
    return away, open_ground


away, open_ground = check("shadow")
ratio = away / open_ground if open_ground else 1.0
print("check shadow %s" % ("beside the box away from the sun" if ratio <= 0.7
                           else "missing: %.0f against open %.0f" % (away, open_ground)))
away, open_ground = check("plain")
ratio = away / open_ground if open_ground else 1.0
print("check without shadowEnable %s" % ("no dark patch" if ratio > 0.9
                                         else "dark: %.0f against open %.0f" % (away, open_ground)))
