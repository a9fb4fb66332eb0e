#!/usr/bin/env python3
"""Draws the round white particle texture: a white disc whose alpha falls
smoothly from 1 in the middle to 0 at the rim, on a transparent square.
Usage: makeParticleTexture.py OUT.png [SIZE]   (SIZE defaults to 32)"""
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from pngWriter import png  # noqa: E402


def disc(size):
    middle = (size - 1) / 2.0

    def pixel(x, y):
        distance = math.hypot(x - middle, y - middle) / (size / 2.0)
        alpha = max(0.0, min(1.0, 1.0 - distance * distance))
        return (255, 255, 255, int(round(alpha * 255)))
    return pixel


def main(path, size=32):
    os.makedirs(os.path.dirname(os.path.abspath(path)), exist_ok=True)
    with open(path, "wb") as out:
        out.write(png(size, size, disc(size)))


if __name__ == "__main__":
    if len(sys.argv) not in (2, 3):
        sys.exit(__doc__)
    main(sys.argv[1], int(sys.argv[2]) if len(sys.argv) == 3 else 32)
