#!/usr/bin/env python3
"""The directory tree's folder icons, written pixel by pixel (pngWriter),
in the look of the tree view's group folders (makeGuiTreeArt.py) but a
colour of their own, so that screenshots can tell them apart.

Files (PNG, below DATA-ROOT/common/ui/):
  folder           16 x 16 an open folder (a directory item that is open)
  folder_closed    16 x 16 a closed folder

Usage: makeGuiListArt.py DATA-ROOT"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import makeGuiTreeArt  # noqa: E402

FOLDER_COLOUR = (110, 190, 230)


def draw(root):
    icons = os.path.join(root, "common", "ui")
    makeGuiTreeArt.write(os.path.join(icons, "folder.png"), makeGuiTreeArt.folder_icon(FOLDER_COLOUR, True))
    makeGuiTreeArt.write(os.path.join(icons, "folder_closed.png"),
                         makeGuiTreeArt.folder_icon(FOLDER_COLOUR, False))


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    draw(sys.argv[1])
