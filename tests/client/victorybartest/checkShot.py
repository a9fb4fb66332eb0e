#!/usr/bin/env python3
"""Checks the victory bar mod's shot: the bar's background where no fill or
text lies, the left fill in the local side's colour from x 52 of the bar,
the divider on the split of the placeholders' points (80 and 50 of 666:
616 / 1202 of the 190-pixel fill area) and the right fill beyond it.
Prints "check ..." lines.
Usage: checkShot.py DATA-ROOT"""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.dirname(HERE))
sys.path.insert(0, os.path.join(HERE, "..", "..", "..", "tools"))
from shotPixels import read_png  # noqa: E402
import makeVictoryBarArt  # noqa: E402

BAR = (100, 0)
FILL = (52, 22, 190, 17)
LEFT = (230, 26, 26)
RIGHT = (26, 51, 230)


def colour(hex_colour):
    return tuple(int(hex_colour[i:i + 2], 16) for i in (1, 3, 5))


def near(a, b, tolerance=10):
    return all(abs(x - y) <= tolerance for x, y in zip(a, b))


def main(root):
    shot = read_png(os.path.join(root, "victorybartest", "shots", "bar.png"))
    split = FILL[0] + FILL[2] * 616 / 1202
    divider = int(split - 2)
    middle = FILL[1] + FILL[3] // 2
    points = [
        ("background", (230, 10), colour(makeVictoryBarArt.FLAT["victorybar_main"][1])),
        ("left of the fills", (FILL[0] - 2, middle), colour(makeVictoryBarArt.FLAT["victorybar_main"][1])),
        ("left fill start", (FILL[0] + 1, middle), LEFT),
        ("left fill end", (divider - 2, middle), LEFT),
        ("divider", (divider + 1, middle), colour(makeVictoryBarArt.FLAT["victorybar_divider"][1])),
        ("divider end", (divider + 2, middle), colour(makeVictoryBarArt.FLAT["victorybar_divider"][1])),
        ("right fill start", (divider + 6, middle), RIGHT),
        ("right fill end", (FILL[0] + FILL[2] - 1, middle), RIGHT),
    ]
    for name, (x, y), want in points:
        got = shot[BAR[1] + y][BAR[0] + x]
        print("check %s %s" % (name, "shown" if near(got, want) else got))


main(sys.argv[1])
