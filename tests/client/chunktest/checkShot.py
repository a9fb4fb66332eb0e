#!/usr/bin/env python3
"""Checks the chunk terrain screenshots by their pixels.

colour: looking straight down on the terrain's centre, the four quarters of
  the screen (sampled a quarter of the width and height in from each
  corner) show the picture's quadrant colours: red bottom-left (small x
  and y), green bottom-right, blue top-left, yellow top-right; each sample
  must be nearest to its own colour among the four.
wire: in wireframe the same quarters show lines in their quadrant's colour
  over the background: in a window around each sample some pixels are near
  the quadrant colour and most are not.
Prints "check ..." lines.
Usage: checkShot.py DATA-ROOT"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
from shotPixels import read_png  # noqa: E402

QUADRANTS = {"red": (200, 40, 40), "green": (40, 180, 40), "blue": (40, 60, 200),
             "yellow": (220, 200, 40)}
NEAR = 60 * 60


def distance(a, b):
    return sum((x - y) ** 2 for x, y in zip(a[:3], b[:3]))


def nearest(pixel, palette):
    return min(palette, key=lambda name: distance(pixel, palette[name]))


def sample_points(rows):
    h, w = len(rows), len(rows[0])
    return {"blue": (w // 4, h // 4), "yellow": (3 * w // 4, h // 4),
            "red": (w // 4, 3 * h // 4), "green": (3 * w // 4, 3 * h // 4)}


def window(rows, centre, half):
    x0, y0 = centre
    return [rows[y][x] for y in range(y0 - half, y0 + half) for x in range(x0 - half, x0 + half)]


def main():
    root = sys.argv[1]
    shots = {}
    for name in ("colour", "wire"):
        path = os.path.join(root, "chunktest", "shots", name + ".png")
        shots[name] = read_png(path) if os.path.exists(path) else None
    print("check shots taken %s" % all(s is not None for s in shots.values()))
    if not all(s is not None for s in shots.values()):
        return
    colour = shots["colour"]
    for name in ("red", "green", "blue", "yellow"):
        x, y = sample_points(colour)[name]
        print("check colour: %s where its quadrant falls %s" % (name, nearest(colour[y][x], QUADRANTS) == name))
    wire = shots["wire"]
    half = max(4, len(wire[0]) // 16)
    for name in ("red", "green", "blue", "yellow"):
        pixels = window(wire, sample_points(wire)[name], half)
        on = sum(1 for p in pixels if distance(p, QUADRANTS[name]) < NEAR)
        print("check wire: lines of %s over the background %s" % (name, 0 < on < len(pixels) // 2))


if __name__ == "__main__":
    main()
