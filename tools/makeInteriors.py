#!/usr/bin/env python3
"""Writes the client's own interior into a data root:

  vexa/data/interiors/house.dif    a small house of two rooms 10 x 10 x 10
                                   behind walls 1 unit thick: a front door
                                   from the outside into the first room, two
                                   doorways on to the second, a convex hull
                                   per piece of wall, an 8 x 8 gradient light
                                   map (tools/difWriter.py's two_rooms)
  vexa/data/interiors/stone.png,   the flat pictures of its two materials
  vexa/data/interiors/wood.png
  vexa/data/interiors/brush/       a brush-built house (house.map, for an
                                   InteriorMap) with its three textures
                                   (tools/mapWriter.py's house)

Usage: makeInteriors.py ROOT. Standard library only; the same run writes the
same bytes."""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import difWriter  # noqa: E402
import mapWriter  # noqa: E402
from pngWriter import png  # noqa: E402

MATERIALS = {"stone": (128, 124, 116, 255), "wood": (120, 84, 48, 255)}


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    folder = os.path.join(sys.argv[1], "vexa", "data", "interiors")
    os.makedirs(folder, exist_ok=True)
    house = difWriter.interior_bytes(difWriter.two_rooms())
    with open(os.path.join(folder, "house.dif"), "wb") as out:
        out.write(difWriter.resource_bytes([house]))
    for name, rgba in MATERIALS.items():
        with open(os.path.join(folder, name + ".png"), "wb") as out:
            out.write(png(8, 8, lambda x, y, rgba=rgba: rgba))
    mapWriter.write_house(os.path.join(folder, "brush"))


if __name__ == "__main__":
    main()
