#!/usr/bin/env python3
"""The model viewer's ground, written pixel by pixel (pngWriter). The viewer
stretches it once across its 20 x 20 square, so the checks stand one unit of
the world apart and show the models' size and spacing.

Files (PNG, below DATA-ROOT/vexa/data/viewer/):
  test_ground   256 x 256 a board of 20 x 20 checks in two earthy greys
                (light and dark), each check's edge a darker line; the
                middle lines (the world's x and y axes) drawn in dark red

Usage: makeViewerArt.py DATA-ROOT"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import pngWriter  # noqa: E402

SIZE = 256
CHECKS = 20
LIGHT = (150, 140, 120, 255)
DARK = (110, 102, 88, 255)
LINE = (70, 64, 56, 255)
AXIS = (140, 30, 30, 255)


def check_of(coordinate):
    """The check a pixel coordinate lies in, and whether the pixel is the
    check's first column or row (its edge line)."""
    return coordinate * CHECKS // SIZE, (coordinate * CHECKS) % SIZE < CHECKS


def ground_pixel(x, y):
    middle = SIZE // 2
    if abs(x - middle) < 1 or abs(y - middle) < 1:
        return AXIS
    cx, x_edge = check_of(x)
    cy, y_edge = check_of(y)
    if x_edge or y_edge:
        return LINE
    return LIGHT if (cx + cy) % 2 == 0 else DARK


def draw(root):
    folder = os.path.join(root, "vexa", "data", "viewer")
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "test_ground.png"), "wb") as out:
        out.write(pngWriter.png(SIZE, SIZE, ground_pixel))


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    draw(sys.argv[1])
