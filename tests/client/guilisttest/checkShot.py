#!/usr/bin/env python3
"""Checks the list mod's screenshot by pixel colours and prints "check ..."
lines: the tree's lines in the tree-line colour of makeGuiTreeArt.py inside
the tree's rectangle, the red swatch of the list box's first item inside
its black frame (centred 3 pixels right of the profile's text offset and 8
below the row's top), and a horizontal run of the message view's
matchColor (the link's underline) inside the view.
Usage: checkShot.py DATA-ROOT"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
from shotPixels import read_png  # noqa: E402

TREE = (20, 20, 220, 220)          # left, top, right, bottom
LINE = (160, 140, 90)
LIST = (260, 20)                   # the list box's corner; textOffset.x 2
SWATCH = (LIST[0] + 2 + 3, LIST[1] + 8)
VIEW = (500, 20, 770, 170)
MATCH = (0, 255, 0)


def near(a, b, tolerance=12):
    return all(abs(x - y) <= tolerance for x, y in zip(a, b))


def tree_lines(shot):
    """The longest vertical run of line-coloured pixels in the tree."""
    left, top, right, bottom = TREE
    longest = 0
    for x in range(left, right):
        run = 0
        for y in range(top, bottom):
            run = run + 1 if near(shot[y][x][:3], LINE) else 0
            longest = max(longest, run)
    return longest


def underline(shot):
    """The longest horizontal run of the match colour in the view."""
    left, top, right, bottom = VIEW
    longest = 0
    for y in range(top, bottom):
        run = 0
        for x in range(left, right):
            run = run + 1 if near(shot[y][x][:3], MATCH) else 0
            longest = max(longest, run)
    return longest


def main(root):
    shot = read_png(os.path.join(root, "guilisttest", "shots", "lists.png"))
    # Two rows of a parent's line at least: the lines join from row to row.
    print("check tree lines %s" % ("shown" if tree_lines(shot) >= 25 else tree_lines(shot)))
    x, y = SWATCH
    centre, frame = shot[y][x][:3], shot[y - 3][x][:3]
    print("check swatch %s" % ("red" if near(centre, (255, 0, 0)) and near(frame, (0, 0, 0))
                               else "%s %s" % (centre, frame)))
    print("check link underline %s" % ("shown" if underline(shot) >= 40 else underline(shot)))


main(sys.argv[1])
