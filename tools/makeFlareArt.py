#!/usr/bin/env python3
"""The light and sun flares and the light objects' editor icon, written
pixel by pixel (pngWriter).

Files (PNG, below DATA-ROOT/common/lighting/):
  corona        64 x 64 a round glow: white at the centre turning warm
                yellow outwards, its alpha falling with the square of the
                distance to nothing at the rim, with four faint rays
  fxlighticon   16 x 16 a lamp: a yellow disc on a dark ring, clear
                outside, so that a light without a flare can be picked in
                the editor

Usage: makeFlareArt.py DATA-ROOT"""
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import pngWriter  # noqa: E402


def corona_pixel(x, y, size=64):
    half = (size - 1) / 2.0
    dx, dy = (x - half) / half, (y - half) / half
    r = math.sqrt(dx * dx + dy * dy)
    if r >= 1.0:
        return (0, 0, 0, 0)
    glow = (1.0 - r) ** 2
    # Rays along the axes, thinning towards the rim.
    ray = max(0.0, 1.0 - min(abs(dx), abs(dy)) * 12.0) * (1.0 - r) * 0.35
    alpha = min(1.0, glow + ray)
    warm = min(1.0, r * 1.5)
    red, green, blue = 255, int(255 - 30 * warm), int(255 - 150 * warm)
    return (red, green, blue, int(round(alpha * 255)))


def icon_pixel(x, y):
    dx, dy = x - 7.5, y - 7.5
    r = math.sqrt(dx * dx + dy * dy)
    if r <= 5.0:
        return (255, 220, 60, 255)
    if r <= 7.0:
        return (60, 50, 30, 255)
    return (0, 0, 0, 0)


def draw(root):
    folder = os.path.join(root, "common", "lighting")
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "corona.png"), "wb") as out:
        out.write(pngWriter.png(64, 64, corona_pixel))
    with open(os.path.join(folder, "fxlighticon.png"), "wb") as out:
        out.write(pngWriter.png(16, 16, icon_pixel))


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    draw(sys.argv[1])
