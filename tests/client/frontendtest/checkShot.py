#!/usr/bin/env python3
"""Checks the front-end mods' screenshots, at the size each was shot at
(frontendtest 1024 x 768, frontend800test 800 x 600): the moon of the title
picture lies whole on the screen (round, not touching an edge); on
the account form the row of the acceptance box is clear of the terms pane
(the pane ends above it) and the untouched country drop-down shows its
entry. Prints "check ..." lines.
Usage: checkShot.py DATA-ROOT"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
from shotPixels import read_png  # noqa: E402

MOON = (244, 241, 208)


def near(a, b, tolerance=12):
    return all(abs(x - y) <= tolerance for x, y in zip(a, b))


def moon_whole(rows):
    width = len(rows[0])
    found = [(x, y) for y, row in enumerate(rows[:len(rows) // 3])
             for x, pixel in enumerate(row) if near(pixel, MOON)]
    if not found:
        return "no moon"
    xs, ys = [x for x, _ in found], [y for _, y in found]
    across, high = max(xs) - min(xs) + 1, max(ys) - min(ys) + 1
    if min(xs) == 0 or max(xs) == width - 1 or min(ys) == 0:
        return "moon cut at an edge"
    if across < 30 or abs(across - high) > 3:
        return "moon %d x %d" % (across, high)
    return "moon whole"


def is_pane(pixel):
    """The terms pane's dark, neutral fill; the form around it is brown."""
    red, _, blue = pixel
    return red < 40 and red - blue <= 3


def acceptance_row(rows, left, top):
    """Right of the acceptance box's caption the pane ends above the row of
    check boxes (form y 522), and the caption is there to be read."""
    for x in (left + 640, left + 700, left + 750):
        pane = [y for y in range(top + 140, top + 545) if is_pane(rows[y][x])]
        if not pane:
            return "no terms pane at x %d" % (x - left)
        if max(pane) >= top + 522:
            return "terms pane reaches y %d" % (max(pane) - top)
    caption = sum(min(rows[y][x]) > 150 for y in range(top + 524, top + 541)
                  for x in range(left + 466, left + 610))
    return "acceptance row clear of the terms pane" if caption >= 30 else "no caption"


def country_shown(rows, left, top):
    """Bright text in the closed country drop-down (form x 162 to 309, y 412
    to 431; the arrow button takes its last 18 pixels)."""
    bright = sum(min(rows[y][x]) > 150 for y in range(top + 415, top + 428)
                 for x in range(left + 166, left + 289))
    return "country shown" if bright >= 20 else "country empty"


def check(root, mod):
    """The checks on the shots of a mod, at the size they were shot at."""
    folder = os.path.join(root, mod, "shots")
    title = read_png(os.path.join(folder, "title.png"))
    account = read_png(os.path.join(folder, "account.png"))
    left, top = len(account[0]) // 2 - 400, len(account) // 2 - 300
    print("check title " + moon_whole(title))
    print("check account " + acceptance_row(account, left, top))
    print("check account " + country_shown(account, left, top))


if __name__ == "__main__":
    check(sys.argv[1], "frontendtest")
