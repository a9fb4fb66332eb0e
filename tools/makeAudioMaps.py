#!/usr/bin/env python3
"""Writes the battle maps' audio maps into a data root: 8-bit greyscale
pictures laid over a mission's terrain that scale its ambient sounds by
where the battle camera stands (255 full volume, 0 silence; the picture's
bottom row lies at the terrain's lowest y).

  vexa/data/missions/glade_audio.png   the mission Glade (terrain -1024 ..
                                       1024 on both axes, 32 units a pixel):
                                       full within 160 units of the
                                       clearing's middle, falling to a third
                                       at 900 units and beyond

Usage: makeAudioMaps.py ROOT. Standard library only; the same run writes the
same bytes."""
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from pngWriter import grey_png  # noqa: E402

GLADE_SIZE = 64          # pixels a side
GLADE_EXTENT = 2048.0    # terrain units a side
GLADE_FULL = 160.0       # full volume within this distance of the middle
GLADE_FAR = 900.0        # a third from here on
GLADE_FLOOR = 85


def glade_level(x, y):
    """The level of pixel (x, y), measured at the pixel's centre."""
    per_pixel = GLADE_EXTENT / GLADE_SIZE
    dx = (x + 0.5) * per_pixel - GLADE_EXTENT / 2
    dy = (y + 0.5) * per_pixel - GLADE_EXTENT / 2
    share = (math.hypot(dx, dy) - GLADE_FULL) / (GLADE_FAR - GLADE_FULL)
    share = min(1.0, max(0.0, share))
    return round(255 - (255 - GLADE_FLOOR) * share)


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    missions = os.path.join(sys.argv[1], "vexa", "data", "missions")
    os.makedirs(missions, exist_ok=True)
    with open(os.path.join(missions, "glade_audio.png"), "wb") as out:
        out.write(grey_png(GLADE_SIZE, GLADE_SIZE, glade_level))


if __name__ == "__main__":
    main()
