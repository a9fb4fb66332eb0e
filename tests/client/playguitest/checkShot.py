#!/usr/bin/env python3
"""Checks the game view's screenshots against the projection: the ground of
the flat terrain (10 units high) ends where the view reaches the far plane
of 1000 units, so in the middle column the first ground row lies at
    row = height / 2 + (width / 2) * (h / 1000 - sin p) / cos p
(90 degrees across, h the camera's height above the ground, p its downward
pitch), with the clear colour above it and ground below. The camera's
place and forward vector for each shot come from the "shot " lines of the
client's log. Prints "check ..." lines.
Usage: checkShot.py DATA-ROOT"""
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
from shotPixels import read_png  # noqa: E402

GROUND = 10.0
FAR = 1000.0
TOLERANCE = 2.0


def cameras(root):
    found = {}
    with open(os.path.join(root, "console.log"), encoding="utf-8", errors="replace") as log:
        for line in log:
            words = line.split()
            if len(words) == 10 and words[0] == "shot":
                found[words[1]] = [float(w) for w in words[2:]]
    return found


def is_clear(pixel):
    return max(pixel) <= 24


def predicted_row(camera):
    _, _, z, _, _, fz, width, height = camera
    pitch = math.asin(-fz)
    return height / 2 + (width / 2) * ((z - GROUND) / FAR - math.sin(pitch)) / math.cos(pitch)


def measured_row(rows):
    x = len(rows[0]) // 2
    for y, row in enumerate(rows):
        if not is_clear(row[x]):
            return y
    return len(rows)


def check(root, name, camera):
    rows = read_png(os.path.join(root, "playguitest", "shots", name + ".png"))
    expected = predicted_row(camera)
    found = measured_row(rows)
    if abs(found - expected) <= TOLERANCE:
        print("check %s horizon as predicted" % name)
    else:
        print("check %s horizon at row %d, predicted %.1f" % (name, found, expected))
    middle = len(rows[0]) // 2
    sky = all(is_clear(rows[y][x]) for y in range(0, int(expected) - 3)
              for x in range(middle - 100, middle + 101, 20))
    ground = all(not is_clear(rows[y][middle]) for y in range(int(expected) + 3, len(rows)))
    print("check %s clear above and ground below %s %s" % (name, sky, ground))
    return found, expected


def main():
    root = sys.argv[1]
    shots = cameras(root)
    if set(shots) != {"first", "pitched"}:
        print("check shots logged %s" % sorted(shots))
        return
    first = check(root, "first", shots["first"])
    pitched = check(root, "pitched", shots["pitched"])
    pitch_change = math.asin(-shots["pitched"][5]) - math.asin(-shots["first"][5])
    print("check pitch changed by 0.1 %s" % (abs(pitch_change - 0.1) < 0.001))
    moved, predicted = pitched[0] - first[0], pitched[1] - first[1]
    if abs(moved - predicted) <= TOLERANCE:
        print("check horizon moved as predicted")
    else:
        print("check horizon moved %d rows, predicted %.1f" % (moved, predicted))


main()
