#!/usr/bin/env python3
"""The pictures of the standard controls that modders' screens and the
editors use, written byte by byte (pngWriter.py).

Files (PNG, below DATA-ROOT/vexa/client/gui/images/):
  radioButton   the radio button's bitmap array (profile GuiRadioProfile):
                four 13 x 13 pieces side by side, a magenta separator row
                above them and a separator column between them. Each piece
                is a round ring on a clear ground: 0 off, 1 on (a dot in the
                ring), 2 off and held or inactive (a grey ring), 3 on and
                held (the dot on a lit ground inside the ring).

Usage: makeGuiControlArt.py DATA-ROOT"""
import os
import sys

import pngWriter

SEPARATOR = (255, 0, 255, 255)
CLEAR = (0, 0, 0, 0)
PIECE = 13
RING = (230, 220, 190, 255)
RING_NA = (128, 128, 128, 255)
DOT = (255, 240, 200, 255)
LIT = (72, 84, 108, 255)
# (ring colour, dot or not, ground inside the ring) of pieces 0..3.
RADIO_PIECES = ((RING, False, CLEAR), (RING, True, CLEAR), (RING_NA, False, CLEAR),
                (RING, True, LIT))


def radio_piece(x, y, ring, dot, ground):
    """The colour of a piece's pixel: a ring of radius 5.5 +- 0.75 about the
    centre, a dot of radius 2.5 inside it, the ground within the ring."""
    centre = (PIECE - 1) / 2
    distance = ((x - centre) ** 2 + (y - centre) ** 2) ** 0.5
    if abs(distance - 5.5) <= 0.75:
        return ring
    if dot and distance <= 2.5:
        return DOT
    return ground if distance < 5.5 else CLEAR


def radio_array_pixel(x, y):
    if y == 0 or x % (PIECE + 1) == PIECE:
        return SEPARATOR
    ring, dot, ground = RADIO_PIECES[x // (PIECE + 1)]
    return radio_piece(x % (PIECE + 1), y - 1, ring, dot, ground)


def draw(root):
    images = os.path.join(root, "vexa", "client", "gui", "images")
    os.makedirs(images, exist_ok=True)
    width = len(RADIO_PIECES) * (PIECE + 1) - 1
    with open(os.path.join(images, "radioButton.png"), "wb") as out:
        out.write(pngWriter.png(width, PIECE + 1, radio_array_pixel))


if __name__ == "__main__":
    draw(sys.argv[1])
