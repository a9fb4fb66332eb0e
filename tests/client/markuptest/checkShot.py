#!/usr/bin/env python3
"""Checks the markup test's screenshot: each visible line's colour lies in
the band where the layout puts that line, and no other line's colour does.

The scroll pane's content area starts at screen y 41 and is 128 high; the
text control (lines of 40 pixels) is scrolled to the bottom, so line i
starts at screen y 40 + 1 - 72 + 40 i. Prints "check ..." lines.
Usage: checkShot.py DATA-ROOT
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
from shotPixels import read_png  # noqa: E402

COLOURS = {"red": (255, 0, 0), "magenta": (255, 0, 255), "green": (0, 255, 0),
           "blue": (0, 0, 255), "yellow": (255, 255, 0)}
LINES = ["red", "magenta", "green", "blue", "yellow"]
LEFT, RIGHT = 41, 420          # the text's columns on screen
CONTENT_TOP, CONTENT_BOTTOM = 41, 169


def count(rows, top, bottom, colour):
    near = lambda p: all(abs(p[i] - colour[i]) < 40 for i in range(3))
    return sum(1 for y in range(max(top, 0), bottom) for x in range(LEFT, RIGHT) if near(rows[y][x]))


def main():
    rows = read_png(os.path.join(sys.argv[1], "markuptest", "shots", "markup.png"))
    for index, name in enumerate(LINES):
        top = CONTENT_TOP - 72 + 40 * index
        band_top, band_bottom = max(top, CONTENT_TOP), min(top + 40, CONTENT_BOTTOM)
        if band_bottom - band_top < 40:
            continue
        others = sum(count(rows, band_top, band_bottom, COLOURS[o]) for o in LINES if o != name)
        print("check line %d %s %s" % (index, name,
              "shown" if count(rows, band_top, band_bottom, COLOURS[name]) > 100 and others == 0
              else "missing"))
    # Scrolled away: nothing of the first line above the pane.
    print("check red above the pane %d" % count(rows, 0, CONTENT_TOP, COLOURS["red"]))


main()
