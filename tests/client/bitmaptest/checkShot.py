#!/usr/bin/env python3
"""Checks the bitmap mod's screenshots pixel by pixel: each picture's four
quadrants where its control lies (stretched from 32 x 32 to 64 x 64), the
button's normal picture in the first shot and its highlight picture once
it lay under the mouse pointer. Prints "check ..." lines.
Usage: checkShot.py DATA-ROOT"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
from shotPixels import read_png  # noqa: E402

FORMATS = [("png", (200, 30, 30)), ("jpg", (30, 200, 30)), ("bmp", (30, 60, 220)),
           ("tga", (240, 140, 20)), ("dds", (150, 40, 200))]
# Centre of each quadrant in the 64 x 64 control, and its colour (None: the
# format's own).
QUADRANTS = [((16, 16), None), ((48, 16), (255, 255, 255)), ((16, 48), (0, 0, 0)),
             ((48, 48), (128, 128, 128))]
# The button's top-left corner in each shot (moved under the pointer for the
# second); the pixel checked lies away from the pointer's cursor picture.
BUTTON = {"normal": ((300, 200), (20, 120, 160)), "hover": ((20, 200), (250, 220, 40))}


def near(a, b, tolerance=10):
    return all(abs(x - y) <= tolerance for x, y in zip(a, b))


def shot(root, name):
    return read_png(os.path.join(root, "bitmaptest", "shots", name + ".png"))


def main(root):
    normal = shot(root, "normal")
    for i, (fmt, colour) in enumerate(FORMATS):
        left, top = 20 + i * 100, 20
        wrong = ["%d,%d %s" % (dx, dy, normal[top + dy][left + dx])
                 for (dx, dy), want in QUADRANTS
                 if not near(normal[top + dy][left + dx], want or colour)]
        print("check %s picture %s" % (fmt, " ".join(wrong) if wrong else "shown"))
    for name, ((left, top), want) in BUTTON.items():
        got = (normal if name == "normal" else shot(root, name))[top + 8][left + 8]
        print("check button %s %s" % (name, "shown" if near(got, want) else got))


main(sys.argv[1])
