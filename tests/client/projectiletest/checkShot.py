#!/usr/bin/env python3
"""Checks the projectile test's screenshots against the bolt's flight: a
camera at (0, -10, 13) looking along +y, 90 degrees across, so a point
(x, 0, 13 + z) lies at column w/2 + (w/2) x / 10 and row h/2 - (w/2) z / 10.
The bolt starts at x = -6 and flies along +x at 3 units a second, so after
t ms it is at x = -6 + 0.003 t; its 1.6 x 0.5 body is bright yellow. The
console lines "shot <name> <w> <h> <t0>" and "shot <name> taken <t1>" give
the span in which the shot's frame was drawn: the centre of the yellow
pixels must lie between the flight's points at t0 and t1, give or take
0.3 units (a tick of flight and the picture's rounding), at the height of
the flight; in the later shot nothing yellow may be left along the early
shot's span. Prints "check ..." lines.
Usage: checkShot.py DATA-ROOT"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
from shotPixels import read_png  # noqa: E402

START_X, SPEED, TOLERANCE = -6.0, 3.0, 0.3


def shot_spans(root):
    spans = {}
    with open(os.path.join(root, "console.log"), errors="replace") as log:
        for line in log:
            words = line.split()
            if len(words) == 5 and words[0] == "shot":
                spans.setdefault(words[1], [0.0, 0.0])[0] = float(words[4])
            elif len(words) == 4 and words[0] == "shot" and words[2] == "taken":
                spans.setdefault(words[1], [0.0, 0.0])[1] = float(words[3])
    return spans


def yellow(pixel):
    r, g, b = pixel
    return r > 150 and g > 120 and b < 0.6 * g


def flight_x(ms):
    return START_X + SPEED * ms / 1000.0


def column(x, width):
    return width / 2 + (width / 2) * x / 10.0


def check_flight(root, name, span):
    rows = read_png(os.path.join(root, "projectiletest", "shots", name + ".png"))
    width, height = len(rows[0]), len(rows)
    unit = width / 20.0
    points = [(x, y) for y, row in enumerate(rows) for x, p in enumerate(row) if yellow(p)]
    if len(points) < 30:
        print("check %s bolt missing: %d yellow pixels" % (name, len(points)))
        return rows
    x = (sum(p[0] for p in points) / len(points) - width / 2) / unit
    z = (height / 2 - sum(p[1] for p in points) / len(points)) / unit
    low, high = flight_x(span[0]) - TOLERANCE, flight_x(span[1]) + TOLERANCE
    if low <= x <= high and abs(z) <= TOLERANCE:
        print("check %s bolt where its flight puts it" % name)
    else:
        print("check %s bolt at x %.2f height %.2f, not along %.2f .. %.2f" % (name, x, z, low, high))
    return rows


root = sys.argv[1]
spans = shot_spans(root)
early = spans.get("early", [0.0, 0.0])
check_flight(root, "early", early)
later = check_flight(root, "later", spans.get("later", [0.0, 0.0]))
width, height = len(later[0]), len(later)
first, last = int(column(flight_x(early[0]), width)), int(column(flight_x(early[1]), width))
left = [p for y in range(height // 2 - 3, height // 2 + 4) for p in later[y][first:last + 1] if yellow(p)]
print("check later bolt %s" % ("gone from its early place" if not left else
                               "still at its early place (%d pixels)" % len(left)))
