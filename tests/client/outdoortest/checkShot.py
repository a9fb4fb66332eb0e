#!/usr/bin/env python3
"""Checks the outdoor scene's screenshots by their pixels.

above (10 up, towards a corner of the sky box, pitched up): the top rows
  show the top face's blue; just above the horizon the fog band's red;
  below it the water, each pixel's colour between the water's base colour
  and the sky it mirrors (the sky at the same angle above the horizon as
  the water pixel lies below it, within three rows). The view is 90
  degrees across; the horizon's row and the mirrored rows follow from the
  camera's pitch (its forward vector in the "shot " lines of the log).
under (2 below the water): below the horizon the fog colour seen through
  the underwater tint (153/255 of the underwater colour).
up (10 up, 75 degrees up): the middle shows the yellow cloud layer over the
  top face.
Prints "check ..." lines.
Usage: checkShot.py DATA-ROOT"""
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
from shotPixels import read_png  # noqa: E402

TOP = (20, 40, 220)
FOG = (200, 60, 60)
BASE = (11, 26, 44)
UNDER = (25, 51, 76)
UNDER_ALPHA = 153 / 255.0
CLOUD = (255, 230, 0)


def near(a, b, tolerance):
    return all(abs(x - y) <= tolerance for x, y in zip(a, b))


def between(c, a, b, tolerance):
    return all(min(x, y) - tolerance <= v <= max(x, y) + tolerance for v, x, y in zip(c, a, b))


def cameras(root):
    found = {}
    with open(os.path.join(root, "console.log"), encoding="utf-8", errors="replace") as log:
        for line in log:
            words = line.split()
            if len(words) == 10 and words[0] == "shot":
                found[words[1]] = [float(w) for w in words[2:]]
    return found


def shot(root, name):
    path = os.path.join(root, "outdoortest", "shots", name + ".png")
    return read_png(path) if os.path.exists(path) else None


def check_above(rows, camera):
    height, width = len(rows), len(rows[0])
    middle, focal = width // 2, width / 2.0  # 90 degrees across
    pitch = math.asin(camera[5])  # up is positive

    def row_of(elevation):
        return int(round(height / 2 - focal * math.tan(elevation - pitch)))

    def elevation_of(row):
        return pitch + math.atan((height / 2 - row) / focal)

    horizon = row_of(0.0)
    top = all(near(rows[y][x], TOP, 8) for y in range(0, 4) for x in range(middle - 40, middle + 41, 10))
    print("check above: top face at the top %s" % top)
    band = near(rows[horizon - 3][middle], FOG, 16)
    print("check above: fog band above the horizon %s" % band)
    water = True
    reflected = False
    checked = 0
    for y in range(horizon + 6, height - 4, 12):
        mirrored = row_of(-elevation_of(y))
        if mirrored < 3:
            continue
        sky = [rows[r][middle] for r in range(mirrored - 3, mirrored + 4)]
        low = tuple(min(c[i] for c in sky) for i in range(3))
        high = tuple(max(c[i] for c in sky) for i in range(3))
        seen = rows[y][middle]
        water = water and between(seen, tuple(min(a, b) for a, b in zip(BASE, low)),
                                  tuple(max(a, b) for a, b in zip(BASE, high)), 14)
        water = water and not near(seen, rows[mirrored][middle], 3)
        reflected = reflected or not near(seen, BASE, 30)
        checked += 1
    water = water and checked >= 10
    print("check above: water between its colour and the mirrored sky %s, reflecting %s" % (water, reflected))


def check_under(rows):
    height, width = len(rows), len(rows[0])
    expected = tuple(int(u * UNDER_ALPHA + f * (1 - UNDER_ALPHA)) for u, f in zip(UNDER, FOG))
    tinted = all(near(rows[y][width // 2], expected, 5) for y in (height // 2 + 40, height - 10))
    print("check under: tinted by the underwater colour %s" % tinted)


def check_up(rows):
    seen = rows[len(rows) // 2][len(rows[0]) // 2]
    cloudy = between(seen, TOP, CLOUD, 8) and sum(abs(a - b) for a, b in zip(seen, TOP)) > 150
    print("check up: the cloud layer over the top face %s" % cloudy)


def main():
    root = sys.argv[1]
    keep = os.environ.get("OUTDOOR_SHOTS")  # a folder to copy the shots to, to look at
    if keep:
        import shutil
        shutil.copytree(os.path.join(root, "outdoortest", "shots"), keep, dirs_exist_ok=True)
    logged = cameras(root)
    for name, check in (("above", lambda rows: check_above(rows, logged["above"])), ("under", check_under),
                        ("up", check_up)):
        rows = shot(root, name)
        if rows is None or name not in logged:
            print("check %s: no shot" % name)
        else:
            check(rows)


main()
