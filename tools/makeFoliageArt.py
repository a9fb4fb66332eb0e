#!/usr/bin/env python3
"""The foliage replicator's grass billboard, written pixel by pixel
(pngWriter).

Files (PNG, below DATA-ROOT/common/fx/):
  grass   64 x 64 a tuft of seven blades rising from the bottom edge, each
          tapering to a point and leaning a little, dark green at the root
          turning light green at the tip, clear between the blades (the
          billboard's alpha test cuts the rest)

Usage: makeFoliageArt.py DATA-ROOT"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import pngWriter  # noqa: E402

SIZE = 64
# Each blade: root x, lean over its height (pixels), height (rows), root
# half-width.
BLADES = ((8, -5, 40, 2.5), (17, 3, 56, 3.0), (25, -2, 48, 3.0), (32, 1, 62, 3.5),
          (39, 4, 50, 3.0), (47, -3, 58, 3.0), (55, 5, 42, 2.5))


def blade_cover(x, y):
    """How far up a blade the pixel is (0 root .. 1 tip), or None."""
    rise = SIZE - 1 - y
    for root, lean, height, half in BLADES:
        if rise > height:
            continue
        t = rise / float(height)
        centre = root + lean * t
        if abs(x - centre) <= half * (1.0 - t) + 0.5:
            return t
    return None


def grass_pixel(x, y):
    t = blade_cover(x, y)
    if t is None:
        return (0, 0, 0, 0)
    return (int(40 + 90 * t), int(110 + 100 * t), int(20 + 40 * t), 255)


def draw(root):
    folder = os.path.join(root, "common", "fx")
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "grass.png"), "wb") as out:
        out.write(pngWriter.png(SIZE, SIZE, grass_pixel))


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    draw(sys.argv[1])
