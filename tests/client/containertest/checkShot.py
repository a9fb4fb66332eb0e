#!/usr/bin/env python3
"""Checks the container mod's screenshots pixel by pixel against the
colours tools/makeGuiContainerArt.py gives the pieces: the focused title
bar, the shown page's tab and the other tab, the shown page, the frame
set's border between its two cells; after the drag the title bar and the
shown tab where the window went, and the screen's black where its title
bar was. Prints "check ..." lines.
Usage: checkShot.py DATA-ROOT"""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.dirname(HERE))
sys.path.insert(0, os.path.join(HERE, "..", "..", "..", "tools"))
from shotPixels import read_png  # noqa: E402
from makeGuiContainerArt import TAB_OTHER, TAB_SHOWN, TITLE_FOCUSED  # noqa: E402

PAGE = (44, 52, 68)
BORDER = (250, 250, 0)
LEFT_CELL, RIGHT_CELL = (180, 40, 40), (40, 160, 60)
BACKGROUND = (0, 0, 0)

# What each shot shows, by the window's top-left corner: (name, point in
# the window, colour).
IN_WINDOW = [
    ("title bar", (250, 9), TITLE_FOCUSED),
    ("shown tab", (18, 32), TAB_SHOWN),
    ("other tab", (98, 32), TAB_OTHER),
    ("shown page", (208, 100), PAGE),
    ("frame border", (209, 230), BORDER),
    ("left cell", (50, 230), LEFT_CELL),
    ("right cell", (300, 230), RIGHT_CELL),
]
SHOTS = {"ready": (100, 100), "moved": (300, 250)}


def near(a, b, tolerance=12):
    return all(abs(x - y) <= tolerance for x, y in zip(a, b))


def report(name, shot, point, want):
    got = shot[point[1]][point[0]]
    print("check %s %s" % (name, "shown" if near(got, want) else "%s at %s" % (got, point)))


def main(root):
    shots = {name: read_png(os.path.join(root, "containertest", "shots", name + ".png"))
             for name in SHOTS}
    for name, (left, top) in SHOTS.items():
        for what, (x, y), colour in IN_WINDOW:
            report("%s %s" % (name, what), shots[name], (left + x, top + y), colour)
    report("moved from", shots["moved"], (350, 109), BACKGROUND)


main(sys.argv[1])
