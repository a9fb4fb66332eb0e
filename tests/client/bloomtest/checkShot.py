#!/usr/bin/env python3
"""Checks the bloom screenshots by their pixels.

bloom: the mission's sun asks for bloom: the white cube shows white in the
  middle of the view, and the pixels just beside its right and left edges
  (4 to 12 pixels out) are brighter than in the plain shot by at least 12
  in red, green and blue: the bloom spread the white cube's light.
plain: dynamic-range lighting switched off by its preference: the same
  pixels beside the cube are dark (at most 40), the cube still white.
plain: the grey cube to the right (texture grey 128) is lit by the sun: its
  side facing the camera shows 128 x (the ambient 0.3 + the sun's share
  there, cos 60 = 0.5), its side turned to the middle of the view (which
  the sun does not reach) 128 x the ambient alone, within 10 either way.
  An unlit cube shows its texture's grey on both.
Prints "check ..." lines.
Usage: checkShot.py DATA-ROOT"""
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
from shotPixels import read_png  # noqa: E402


def shot(root, name):
    path = os.path.join(root, "bloomtest", "shots", name + ".png")
    return read_png(path) if os.path.exists(path) else None


# The stone's texture and the sun of main.cs.
STONE_GREY = 128
SUN_ELEVATION = 60
SUN_AMBIENT = 0.3


def white(c):
    return all(v >= 245 for v in c[:3])


def square_edges(rows):
    """The first and last white columns of the middle row, or None."""
    y = len(rows) // 2
    whites = [x for x, c in enumerate(rows[y]) if white(c)]
    return (whites[0], whites[-1]) if whites else None


def beside(rows, edges):
    y = len(rows) // 2
    left, right = edges
    return [rows[y][x] for x in list(range(left - 12, left - 3)) + list(range(right + 4, right + 13))]


def main():
    root = sys.argv[1]
    bloom, plain = shot(root, "bloom"), shot(root, "plain")
    if bloom is None or plain is None:
        print("check shots taken False")
        return
    print("check shots taken True")
    edges = square_edges(plain)
    middle = len(plain[0]) // 2
    centred = edges is not None and edges[0] < middle < edges[1]
    print("check plain: the white cube in the middle %s" % centred)
    if not centred:
        return
    print("check bloom: the white cube in the middle %s" % white(bloom[len(bloom) // 2][middle]))
    lit, dark = beside(bloom, edges), beside(plain, edges)
    spread = all(all(b[i] >= d[i] + 12 for i in range(3)) for b, d in zip(lit, dark))
    print("check bloom: light spread beside the white cube %s" % spread)
    print("check plain: dark beside the white cube %s" % all(max(d[:3]) <= 40 for d in dark))
    y = len(plain) // 2
    # The grey cube's side facing the camera stands 3 to 5 across at 9
    # ahead (0.33 to 0.56 of the half view), its side turned to the middle
    # 3 across at 9 to 11 ahead (0.27 to 0.33).
    facing = plain[y][middle + int(0.45 * middle)]
    turned = plain[y][middle + int(0.30 * middle)]
    share = math.cos(math.radians(SUN_ELEVATION))
    print("check plain: the grey cube's side facing the camera lit by the sun %s" %
          near(facing, STONE_GREY * (SUN_AMBIENT + share)))
    print("check plain: the grey cube's side the sun does not reach in the ambient light %s" %
          near(turned, STONE_GREY * SUN_AMBIENT))


def near(colour, value):
    return all(abs(c - value) <= 10 for c in colour[:3])


if __name__ == "__main__":
    main()
