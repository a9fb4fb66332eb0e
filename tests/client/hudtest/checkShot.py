#!/usr/bin/env python3
"""Checks the heads-up display test's screenshot. The controls lie where
main.cs puts them: the health bar at (20, 20) and the energy bar at
(20, 60), each 200 x 20, green for what is left and red for the rest, both
half full (to 3 pixels: damage reaches the client in steps of 1/63); the clock at (800, 20), 120 x 40, filled blue, its text yellow.
The shape name hud writes "Scout" in yellow, centred on the point 0.5
units over the scout's eye (its eye node 1.6 units over its feet), the
text's foot at that point. The view is 90 degrees across from the hero's
eye looking along +y, so a point (x, y, z) lies at column
w/2 + (w/2) (x - ex) / (y - ey) and row h/2 - (w/2) (z - ez) / (y - ey).
The scout's blue box, 1 unit high on its feet, shows below its name. The
"shot " line of the log gives the view's size, the eye and the scout's
feet. Prints "check ..." lines.
Usage: checkShot.py DATA-ROOT"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
from shotPixels import centre, dominant_pixels, read_png  # noqa: E402

BAR = (200, 20)
BARS = {"health": (20, 20), "energy": (20, 60)}
CLOCK = (800, 20, 120, 40)
EYE_HEIGHT = 1.6
NAME_OFFSET = 0.5


def shot(root):
    with open(os.path.join(root, "console.log"), encoding="utf-8", errors="replace") as log:
        for line in log:
            words = line.split()
            if len(words) == 10 and words[:2] == ["shot", "hud"]:
                return [float(w) for w in words[2:]]
    return None


def is_yellow(pixel):
    return pixel[0] > 150 and pixel[1] > 150 and pixel[2] < 100


def fill_end(row, left, width):
    """Where the green part of a bar's row ends, counted from its left."""
    for x in range(left, left + width):
        pixel = row[x]
        if not (pixel[1] > 150 and pixel[0] < 100):
            return x - left
    return width


def check_bar(rows, name):
    left, top = BARS[name]
    row = rows[top + BAR[1] // 2]
    filled = fill_end(row, left, BAR[0])
    red = all(row[x][0] > 150 and row[x][1] < 100 for x in range(left + filled + 1, left + BAR[0]))
    if abs(filled - BAR[0] // 2) <= 3 and red:
        print("check %s bar half filled" % name)
    else:
        print("check %s bar filled %d of %d pixels, red rest %s" % (name, filled, BAR[0], red))


def check_clock(rows):
    left, top, width, height = CLOCK
    inside = [rows[y][x] for y in range(top + 2, top + height - 2) for x in range(left + 2, left + width - 2)]
    blue = sum(1 for p in inside if p[2] > 200 and p[0] < 60 and p[1] < 60)
    text = sum(1 for p in inside if is_yellow(p))
    print("check clock %s" % ("filled with its text" if blue > len(inside) // 2 and text > 30
                              else "blue %d, text %d of %d pixels" % (blue, text, len(inside))))


def project(point, eye, width, height):
    depth = point[1] - eye[1]
    return (width / 2 + (width / 2) * (point[0] - eye[0]) / depth,
            height / 2 - (width / 2) * (point[2] - eye[2]) / depth)


def check_name(rows, eye, scout, width, height):
    at = project((scout[0], scout[1], scout[2] + EYE_HEIGHT + NAME_OFFSET), eye, width, height)
    yellow = [(x, y) for y in range(int(at[1]) - 40, int(at[1]) + 6)
              for x in range(int(at[0]) - 80, int(at[0]) + 81) if is_yellow(rows[y][x])]
    if len(yellow) < 30:
        print("check name missing: %d yellow pixels near %.0f %.0f" % (len(yellow), at[0], at[1]))
        return
    middle = centre(yellow)[0]
    foot = max(y for _, y in yellow)
    if abs(middle - at[0]) <= 4 and at[1] - 12 <= foot <= at[1] + 1:
        print("check name over the scout")
    else:
        print("check name centred at %.1f, foot at %d; expected %.1f, %.1f" % (middle, foot, at[0], at[1]))
    box = project((scout[0], scout[1], scout[2] + 0.5), eye, width, height)
    blue = [p for p in dominant_pixels(rows, 2, floor=40) if abs(p[0] - box[0]) < 30 and abs(p[1] - box[1]) < 30]
    print("check scout %s" % ("shape below its name" if len(blue) > 100 and
                              abs(centre(blue)[0] - box[0]) < 4 and centre(blue)[1] > foot
                              else "missing: %d blue pixels" % len(blue)))


def main():
    root = sys.argv[1]
    values = shot(root)
    if values is None:
        print("check no shot logged")
        return
    width, height = values[0], values[1]
    eye, scout = values[2:5], values[5:8]
    rows = read_png(os.path.join(root, "hudtest", "shots", "hud.png"))
    for name in BARS:
        check_bar(rows, name)
    check_clock(rows)
    check_name(rows, eye, scout, width, height)


main()
