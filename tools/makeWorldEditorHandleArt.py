#!/usr/bin/env python3
"""The world editor's object handles, written pixel by pixel (pngWriter):
16 x 16 icons on clear ground, each rimmed in black so that it shows on any
scene. The editor draws one centred on every object it can pick.

Files (PNG, below DATA-ROOT/common/editor/):
  DefaultHandle   a white diamond: an object that is not selected
  SelectHandle    a yellow diamond with a white core: a selected object
  LockedHandle    a red square crossed by a white bar: a locked object

Usage: makeWorldEditorHandleArt.py DATA-ROOT"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import pngWriter  # noqa: E402

SIZE = 16
CENTRE = 7.5
CLEAR = (0, 0, 0, 0)
BLACK = (0, 0, 0, 255)
WHITE = (255, 255, 255, 255)
YELLOW = (255, 220, 0, 255)
RED = (220, 30, 30, 255)


def diamond(radius):
    return lambda x, y: abs(x - CENTRE) + abs(y - CENTRE) <= radius


def square(half):
    return lambda x, y: abs(x - CENTRE) <= half and abs(y - CENTRE) <= half


def default_handle(x, y):
    if diamond(5)(x, y):
        return WHITE
    return BLACK if diamond(7)(x, y) else CLEAR


def select_handle(x, y):
    if diamond(2)(x, y):
        return WHITE
    if diamond(5)(x, y):
        return YELLOW
    return BLACK if diamond(7)(x, y) else CLEAR


def locked_handle(x, y):
    if square(4.5)(x, y):
        return WHITE if abs(y - CENTRE) <= 1 else RED
    return BLACK if square(6.5)(x, y) else CLEAR


HANDLES = {"DefaultHandle": default_handle, "SelectHandle": select_handle, "LockedHandle": locked_handle}


def draw(root):
    folder = os.path.join(root, "common", "editor")
    os.makedirs(folder, exist_ok=True)
    for name, pixel in HANDLES.items():
        with open(os.path.join(folder, name + ".png"), "wb") as out:
            out.write(pngWriter.png(SIZE, SIZE, pixel))


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    draw(sys.argv[1])
