#!/usr/bin/env python3
"""The directory tree's folder icons, written pixel by pixel (pngWriter),
in the look of the tree view's group folders (makeGuiTreeArt.py) but a
colour of their own, so that screenshots can tell them apart; and the
inspector's button that deletes a dynamic field.

Files (PNG, below DATA-ROOT/common/ui/):
  folder            16 x 16 an open folder (a directory item that is open)
  folder_closed     16 x 16 a closed folder
  inspector_delete  16 x 16 a red cross on clear ground

Usage: makeGuiListArt.py DATA-ROOT"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import makeGuiTreeArt  # noqa: E402

FOLDER_COLOUR = (110, 190, 230)
CROSS_COLOUR = (200, 40, 40, 255)


def cross_icon():
    """Two strokes, two pixels wide, corner to corner inside a 2-pixel margin."""
    def pixel(x, y):
        inside = 2 <= x <= 13 and 2 <= y <= 13
        on_stroke = abs(x - y) <= 1 or abs(x + y - 15) <= 1
        return CROSS_COLOUR if inside and on_stroke else makeGuiTreeArt.CLEAR
    return makeGuiTreeArt.png(makeGuiTreeArt.ICON_SIZE, makeGuiTreeArt.ICON_SIZE, pixel)


def draw(root):
    icons = os.path.join(root, "common", "ui")
    makeGuiTreeArt.write(os.path.join(icons, "folder.png"), makeGuiTreeArt.folder_icon(FOLDER_COLOUR, True))
    makeGuiTreeArt.write(os.path.join(icons, "folder_closed.png"),
                         makeGuiTreeArt.folder_icon(FOLDER_COLOUR, False))
    makeGuiTreeArt.write(os.path.join(icons, "inspector_delete.png"), cross_icon())


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    draw(sys.argv[1])
