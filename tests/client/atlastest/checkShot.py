#!/usr/bin/env python3
"""Checks the streamed terrain screenshots by their pixels.

colour: looking straight down on the terrain's centre, the four quarters of
  the screen (sampled a quarter of the width and height in from each
  corner) show the colour image's quadrant colours: red bottom-left (small
  x and y), green bottom-right, blue top-left, yellow top-right; the detail
  and sun may shade them, so each sample must be nearest to its own colour
  among the four.
levels: with the debug textures the clip levels' colours show instead
  (each level's 4 x 4 texture, its inner texels in the level's colour and
  its border in that colour with red and blue swapped, filtered): every
  sample differs clearly from the colour shot, and the middle of the view,
  drawn from the finest level (red with a blue border), is red, blue or a
  mix of the two without green.
Prints "check ..." lines.
Usage: checkShot.py DATA-ROOT (the shots of another mod: main(its folder))"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
from shotPixels import read_png  # noqa: E402

QUADRANTS = {"red": (200, 40, 40), "green": (40, 180, 40), "blue": (40, 60, 200),
             "yellow": (220, 200, 40)}


def distance(a, b):
    return sum((x - y) ** 2 for x, y in zip(a[:3], b[:3]))


def nearest(pixel, palette):
    return min(palette, key=lambda name: distance(pixel, palette[name]))


def samples(rows):
    h, w = len(rows), len(rows[0])
    at = {"blue": (w // 4, h // 4), "yellow": (3 * w // 4, h // 4),
          "red": (w // 4, 3 * h // 4), "green": (3 * w // 4, 3 * h // 4)}
    return {name: rows[y][x] for name, (x, y) in at.items()}


def main(mod="atlastest"):
    root = sys.argv[1]
    shots = {}
    for name in ("colour", "levels"):
        path = os.path.join(root, mod, "shots", name + ".png")
        shots[name] = read_png(path) if os.path.exists(path) else None
    print("check shots taken %s" % all(s is not None for s in shots.values()))
    if not all(s is not None for s in shots.values()):
        return
    colour = samples(shots["colour"])
    for name in ("red", "green", "blue", "yellow"):
        print("check colour: %s where its quadrant falls %s" % (name, nearest(colour[name], QUADRANTS) == name))
    levels = samples(shots["levels"])
    changed = all(distance(levels[name], colour[name]) > 1000 for name in QUADRANTS)
    print("check levels: every quarter shows other colours %s" % changed)
    rows = shots["levels"]
    middle = rows[len(rows) // 2][len(rows[0]) // 2]
    finest = middle[1] <= 40 and max(middle[0], middle[2]) >= 200
    print("check levels: the middle shows the finest level %s" % finest)


if __name__ == "__main__":
    main()
