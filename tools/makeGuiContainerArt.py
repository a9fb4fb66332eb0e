#!/usr/bin/env python3
"""The profile bitmap arrays of the GUI's containers (the window frame, the
tab book's tabs and the collapsible pane's header), each piece a flat colour
of its own, so that screenshots can be checked by the colour of a pixel.

Files (PNG, below DATA-ROOT/vexa/client/gui/images/containers/):
  window  the window frame's 23 pieces: close, maximize, restore and
          minimize buttons (normal, pressed; 14 x 14, with an unused piece
          after each pair), the title bar's left end, right end and middle
          for a window holding the focus (6, 6 and 8 wide, 18 high) and for
          one without it, the left and right edges (4 x 8), the bottom-left
          corner, the bottom edge and the bottom-right corner (4, 8 and 4
          wide, 4 high)
  tabs    three 16 x 12 tabs: the shown page's, another page's, the one
          under the cursor
  pane    the pane's collapsed and expanded pictures (12 x 12) and its bar's
          left end, middle and right end (4, 8 and 4 wide, 6 high)

Bitmap arrays: one band of pieces with the separator colour (that of the
top-left pixel) in the rows above and below them, in the columns between
them and below a shorter piece; the first piece starts at the left edge.

Usage: makeGuiContainerArt.py DATA-ROOT"""
import os
import sys

from pngWriter import png

SEPARATOR = (255, 0, 255, 255)

# (width, height, colour) of each piece, in array order.
BUTTON = 14
CLOSE, CLOSE_DOWN = (200, 60, 50), (130, 30, 20)
MAXIMIZE, MAXIMIZE_DOWN = (60, 160, 80), (30, 100, 50)
RESTORE, RESTORE_DOWN = (210, 170, 60), (150, 110, 30)
MINIMIZE, MINIMIZE_DOWN = (60, 120, 200), (30, 70, 140)
UNUSED = (128, 128, 128)
TITLE_FOCUSED = (40, 80, 160)
TITLE_UNFOCUSED = (90, 100, 120)
FRAME_EDGE = (70, 56, 40)
WINDOW = (
    [(BUTTON, BUTTON, c) for c in (CLOSE, CLOSE_DOWN, UNUSED, MAXIMIZE, MAXIMIZE_DOWN, UNUSED,
                                   RESTORE, RESTORE_DOWN, UNUSED, MINIMIZE, MINIMIZE_DOWN, UNUSED)] +
    [(6, 18, TITLE_FOCUSED), (6, 18, TITLE_FOCUSED), (8, 18, TITLE_FOCUSED),
     (6, 18, TITLE_UNFOCUSED), (6, 18, TITLE_UNFOCUSED), (8, 18, TITLE_UNFOCUSED),
     (4, 8, FRAME_EDGE), (4, 8, FRAME_EDGE),
     (4, 4, FRAME_EDGE), (8, 4, FRAME_EDGE), (4, 4, FRAME_EDGE)])

TAB_SHOWN, TAB_OTHER, TAB_HOVERED = (230, 190, 70), (60, 60, 80), (100, 100, 130)
TABS = [(16, 12, c) for c in (TAB_SHOWN, TAB_OTHER, TAB_HOVERED)]

PANE_BAR = (150, 130, 90)
PANE = [(12, 12, (200, 200, 200)), (12, 12, (230, 230, 230)), (4, 6, PANE_BAR), (8, 6, PANE_BAR),
        (4, 6, PANE_BAR)]


def band(pieces):
    """The PNG bytes of one band of (width, height, colour) pieces."""
    starts, x = [], 0
    for width, _, _ in pieces:
        starts.append(x)
        x += width + 1
    total_width = x - 1
    total_height = max(height for _, height, _ in pieces) + 2

    def pixel(px, py):
        for start, (width, height, colour) in zip(starts, pieces):
            if start <= px < start + width:
                return colour + (255,) if 1 <= py <= height else SEPARATOR
        return SEPARATOR
    return png(total_width, total_height, pixel)


def draw(root):
    folder = os.path.join(root, "vexa", "client", "gui", "images", "containers")
    os.makedirs(folder, exist_ok=True)
    for name, pieces in (("window", WINDOW), ("tabs", TABS), ("pane", PANE)):
        with open(os.path.join(folder, name + ".png"), "wb") as f:
            f.write(band(pieces))


if __name__ == "__main__":
    draw(sys.argv[1])
