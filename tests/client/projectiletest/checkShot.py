#!/usr/bin/env python3
"""Checks the projectile test's screenshots against the bolt's flight: a
camera at (0, -10, 13) looking along +y, 90 degrees across, so a point
(x, 0, 13 + z) lies at column w/2 + (w/2) x / 10 and row h/2 - (w/2) z / 10.
The bolt starts at x = -6 and flies along +x at 2 units a second, so after
t ms it is at x = -6 + 0.002 t (the console line "shot <name> <w> <h> <t>"
gives t); its 1.6 x 0.5 body is bright yellow. The centre of the yellow
pixels must lie within 0.35 units of that point (a tick and a frame of
flight, the shot being taken a frame after the line), and in the later shot
nothing yellow is left where the early shot had it. Prints "check ..."
lines.
Usage: checkShot.py DATA-ROOT"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
from shotPixels import read_png  # noqa: E402

START_X, SPEED, TOLERANCE = -6.0, 2.0, 0.35


def shot_times(root):
    times = {}
    with open(os.path.join(root, "console.log"), errors="replace") as log:
        for line in log:
            words = line.split()
            if len(words) == 5 and words[0] == "shot":
                times[words[1]] = float(words[4])
    return times


def yellow(pixel):
    r, g, b = pixel
    return r > 150 and g > 120 and b < 0.6 * g


def expected_column(x, width):
    return width / 2 + (width / 2) * x / 10.0


def check_flight(root, name, ms):
    rows = read_png(os.path.join(root, "projectiletest", "shots", name + ".png"))
    width, height = len(rows[0]), len(rows)
    points = [(x, y) for y, row in enumerate(rows) for x, p in enumerate(row) if yellow(p)]
    expected_x = START_X + SPEED * ms / 1000.0
    if len(points) < 30:
        print("check %s bolt missing: %d yellow pixels" % (name, len(points)))
        return rows, expected_x
    cx = sum(p[0] for p in points) / len(points)
    cy = sum(p[1] for p in points) / len(points)
    off_x = abs(cx - expected_column(expected_x, width)) / (width / 20.0)
    off_z = abs(cy - height / 2) / (width / 20.0)
    if off_x <= TOLERANCE and off_z <= TOLERANCE:
        print("check %s bolt where its flight puts it" % name)
    else:
        print("check %s bolt %.2f units off its flight along x, %.2f in height" % (name, off_x, off_z))
    return rows, expected_x


root = sys.argv[1]
times = shot_times(root)
_, early_x = check_flight(root, "early", times.get("early", 0.0))
later_rows, _ = check_flight(root, "later", times.get("later", 0.0))
width, height = len(later_rows[0]), len(later_rows)
column = int(expected_column(early_x, width))
left = [p for y in range(height // 2 - 3, height // 2 + 4) for p in later_rows[y][column - 3:column + 4]
        if yellow(p)]
print("check later bolt %s" % ("gone from its early place" if not left else
                               "still at its early place (%d pixels)" % len(left)))
