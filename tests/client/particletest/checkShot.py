#!/usr/bin/env python3
"""Checks the particle shots. The camera looks along +y with 90 degrees
across, so a point (x, y, z) seen from the camera at (cx, cy, cz) lies at
    column = width / 2 + (x - cx) / (y - cy) * width / 2
    row    = height / 2 - (z - cz) / (y - cy) * width / 2.
Shot "live": reddish pixels (more red than blue, little green) near the
node, bluish ones (more blue than red, little green) 60 to 175 rows above
it (the second half of a particle's climb of up to 6 units, as its colour
runs from red to blue; a loaded machine draws few frames, so the column may
have gaps),
greenish ones near the explosion, and the clear colour in the corners and
beside the column. Shot "gone": none of the particles' colours anywhere.
The canvas draws its missing cursor as a red 3 x 3 square at the pointer's
place, the top-left corner: the 4 x 4 pixels there are not looked at.
The "shot " lines of the client's log give the camera, the extent, the node
and the explosion. Prints "check ..." lines.
Usage: checkShot.py DATA-ROOT"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
from shotPixels import read_png  # noqa: E402


def shots(root):
    found = {}
    with open(os.path.join(root, "console.log"), encoding="utf-8", errors="replace") as log:
        for line in log:
            words = line.split()
            if len(words) == 13 and words[0] == "shot":
                found[words[1]] = [float(w) for w in words[2:]]
    return found


def project(shot, point):
    cx, cy, cz, width, height = shot[:5]
    x, y, z = point
    scale = width / 2 / (y - cy)
    return int(width / 2 + (x - cx) * scale), int(height / 2 - (z - cz) * scale)


def reddish(p):
    return p[0] > 60 and p[0] > p[2] and p[0] > 2 * p[1]


def bluish(p):
    return p[2] > 60 and p[2] > p[0] and p[2] > 2 * p[1]


def greenish(p):
    return p[1] > 60 and p[1] > 2 * p[0] and p[1] > 2 * p[2]


def clear(p):
    return max(p) <= 24


CURSOR = 4


def outside_cursor(x, y):
    return x >= CURSOR or y >= CURSOR


def any_in(rows, left, top, right, bottom, test):
    return any(test(rows[y][x]) for y in range(max(top, 0), min(bottom, len(rows)))
               for x in range(max(left, 0), min(right, len(rows[0]))))


def all_in(rows, left, top, right, bottom, test):
    return all(test(rows[y][x]) for y in range(max(top, 0), min(bottom, len(rows)))
               for x in range(max(left, 0), min(right, len(rows[0]))) if outside_cursor(x, y))


def main():
    root = sys.argv[1]
    found = shots(root)
    if set(found) != {"live", "gone"}:
        print("check shots logged %s" % sorted(found))
        return
    live = found["live"]
    rows = read_png(os.path.join(root, "particletest", "shots", "live.png"))
    nx, ny = project(live, live[5:8])
    ex, ey = project(live, live[8:11])
    print("check live reddish near the node %s" % any_in(rows, nx - 20, ny - 30, nx + 21, ny + 10, reddish))
    print("check live bluish above the node %s" %
          any_in(rows, nx - 30, ny - 175, nx + 31, ny - 60, bluish))
    print("check live greenish at the explosion %s" %
          any_in(rows, ex - 30, ey - 30, ex + 31, ey + 31, greenish))
    width, height = len(rows[0]), len(rows)
    corners = all(all_in(rows, x, y, x + 40, y + 40, clear)
                  for x, y in ((0, 0), (width - 40, 0), (0, height - 40), (width - 40, height - 40)))
    beside = all_in(rows, nx + 80, ny - 150, nx + 200, ny + 40, clear)
    print("check live background elsewhere %s" % (corners and beside))
    gone = read_png(os.path.join(root, "particletest", "shots", "gone.png"))
    coloured = any((reddish(p) or bluish(p) or greenish(p)) and outside_cursor(x, y)
                   for y, row in enumerate(gone) for x, p in enumerate(row))
    print("check gone no particles left %s" % (not coloured))


main()
