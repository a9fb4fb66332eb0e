#!/usr/bin/env python3
"""Writes the dynamic-range lighting's lookup pictures into a data root.

Usage: tools/makeLightingImages.py DATA-ROOT
Files (PNG, 256 x 1 grey ramps, below DATA-ROOT/common/lighting/); texel x
holds f(x / 255) in red, green and blue, alpha 255:
  lxToneMap     the tone curve: 1.25 v / (1 + 0.25 v), lifting the middle
                and keeping black and white
  lxGrayMap     the identity: what the composite shows without tone mapping
  lxDRLViewMap  the square root: brightness kept finer in the dark, where
                the chain averages it
"""
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import pngWriter  # noqa: E402

CURVES = {
    "lxToneMap": lambda v: 1.25 * v / (1.0 + 0.25 * v),
    "lxGrayMap": lambda v: v,
    "lxDRLViewMap": math.sqrt,
}


def ramp(curve):
    def pixel(x, _y):
        level = min(255, max(0, int(round(curve(x / 255.0) * 255.0))))
        return (level, level, level, 255)
    return pngWriter.png(256, 1, pixel)


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    folder = os.path.join(sys.argv[1], "common", "lighting")
    os.makedirs(folder, exist_ok=True)
    for name, curve in CURVES.items():
        with open(os.path.join(folder, name + ".png"), "wb") as out:
            out.write(ramp(curve))


if __name__ == "__main__":
    main()
