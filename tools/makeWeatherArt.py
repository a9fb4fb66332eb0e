#!/usr/bin/env python3
"""The precipitation's drop and splash textures, written pixel by pixel
(pngWriter). Each is a grid of animation cells that the precipitation object
picks from (its datablock's dropsPerSide and splashesPerSide).

Files (PNG, below DATA-ROOT/common/weather/):
  raindrop      128 x 128, 4 x 4 cells of 32 x 32: in each a thin vertical
                streak of pale blue (RGB 150, 190, 255), opaque in its middle
                and fading to clear at both ends; the streak's column and
                length change from cell to cell
  rainsplash    64 x 64, 2 x 2 cells of 32 x 32: a ring of the same blue
                that widens and fades from the first cell to the last

Usage: makeWeatherArt.py DATA-ROOT"""
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import pngWriter  # noqa: E402

BLUE = (150, 190, 255)
CELL = 32


def drop_pixel(x, y):
    cell = (y // CELL) * 4 + x // CELL
    cx, cy = x % CELL, y % CELL
    column = 13 + cell % 6
    half = 10 + cell % 5
    along = abs(cy - 15.5) / half
    if along >= 1.0 or abs(cx - column) > 1:
        return (0, 0, 0, 0)
    edge = 1.0 if cx == column else 0.45
    alpha = edge * (1.0 - along * along)
    return BLUE + (int(round(alpha * 255)),)


def splash_pixel(x, y):
    cell = (y // CELL) * 2 + x // CELL
    cx, cy = x % CELL - 15.5, y % CELL - 15.5
    r = math.sqrt(cx * cx + cy * cy)
    ring = 4.0 + cell * 3.0
    strength = max(0.0, 1.0 - abs(r - ring) / 1.5) * (1.0 - cell * 0.2)
    if strength <= 0.0:
        return (0, 0, 0, 0)
    return BLUE + (int(round(strength * 255)),)


def draw(root):
    folder = os.path.join(root, "common", "weather")
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "raindrop.png"), "wb") as out:
        out.write(pngWriter.png(128, 128, drop_pixel))
    with open(os.path.join(folder, "rainsplash.png"), "wb") as out:
        out.write(pngWriter.png(64, 64, splash_pixel))


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    draw(sys.argv[1])
