#!/usr/bin/env python3
"""The tree view's pictures, written pixel by pixel (pngWriter): the tree
lines as one bitmap array and the icons of the tree's default icon table.

Files (PNG, below DATA-ROOT/):
  vexa/client/gui/images/treeView
        the tree-line array: thirteen pieces of 16 x 20 in one band, each
        followed by a separator column, rows 0 and 21 the separator colour
        (opaque magenta, the colour of pixel (0, 0)); pieces on a transparent
        ground, lines in LINE:
          0   empty (its size is the row's indentation step and height)
          1   leaf, last of its siblings: line from the top to the middle, then right
          2   leaf with a next sibling: the full vertical line and the stub right
          3-6 expanded parent: a box with a minus sign and the stub right;
              +1 a line below the box (a next sibling), +2 a line above it
              (a parent or a previous sibling)
          7-10 the same for a collapsed parent, with a plus sign
          11  the vertical line of an ancestor level with more siblings
          12  the hover highlight behind a parent's box (translucent white)
  common/ui/<name>
        16 x 16 icons of the default icon table: the four group icons are
        folders (open, closed, and brighter when chosen as the instant
        group); every other icon is a framed square of a colour of its own

Usage: makeGuiTreeArt.py DATA-ROOT"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from pngWriter import png  # noqa: E402

SEPARATOR = (255, 0, 255, 255)
CLEAR = (0, 0, 0, 0)
LINE = (160, 140, 90, 255)
BOX = (32, 36, 44, 255)
SIGN = (240, 226, 182, 255)
HOVER = (255, 255, 255, 96)
PIECE = (16, 20)
PIECES = 13
MIDDLE = (7, 10)  # the vertical line's column and the stub's row
BOX_EDGE = (3, 11, 6, 14)  # left, right, top, bottom of a parent's box


def line_piece(above, below, stub=True):
    mx, my = MIDDLE

    def pixel(x, y):
        if x == mx and ((above and y <= my) or (below and y >= my)):
            return LINE
        if stub and y == my and x >= mx:
            return LINE
        return CLEAR
    return pixel


def box_piece(expanded, below, above):
    left, right, top, bottom = BOX_EDGE
    mx, my = MIDDLE
    lines = line_piece(above, below)

    def pixel(x, y):
        if left <= x <= right and top <= y <= bottom:
            if x in (left, right) or y in (top, bottom):
                return LINE
            if (y == my and left + 2 <= x <= right - 2) or (
                    not expanded and x == mx and top + 2 <= y <= bottom - 2):
                return SIGN
            return BOX
        return lines(x, y)
    return pixel


def hover_piece(x, y):
    left, right, top, bottom = BOX_EDGE
    inside = left - 2 <= x <= right + 2 and top - 2 <= y <= bottom + 2
    return HOVER if inside else CLEAR


def tree_pieces():
    pieces = [lambda x, y: CLEAR, line_piece(True, False), line_piece(True, True)]
    for expanded in (True, False):
        for extra in range(4):
            pieces.append(box_piece(expanded, below=bool(extra & 1), above=bool(extra & 2)))
    pieces.append(line_piece(True, True, stub=False))
    pieces.append(hover_piece)
    assert len(pieces) == PIECES
    return pieces


def tree_array():
    width, height = PIECE
    pieces = tree_pieces()

    def pixel(x, y):
        index, column = divmod(x, width + 1)
        if column == width or y in (0, height + 1):
            return SEPARATOR
        return pieces[index](column, y - 1)
    return png(PIECES * (width + 1), height + 2, pixel)


# The default icon table's pictures (the folders apart) and their colours.
ICONS = {
    "default": (150, 150, 150), "audio": (90, 160, 220), "camera": (200, 200, 90),
    "fxfoliage": (60, 150, 60), "fxlight": (250, 230, 120), "fxshapereplicator": (120, 170, 90),
    "fxsunlight": (250, 200, 60), "hidden": (70, 70, 80), "interior": (170, 120, 80),
    "lightning": (200, 200, 255), "shll_icon_passworded": (200, 60, 60),
    "common/ui/shll_icon_passworded_hi": (240, 90, 90), "mission_area": (90, 200, 200),
    "particle": (240, 150, 60), "path": (180, 140, 100), "pathmarker": (220, 170, 110),
    "physical_area": (110, 110, 200), "precipitation": (120, 160, 240), "shape": (160, 110, 200),
    "sky": (110, 170, 250), "static_shape": (140, 100, 180), "sun": (255, 210, 40),
    "terrain": (110, 140, 70), "trigger": (230, 110, 170), "water": (40, 90, 200),
}
FOLDERS = {
    "simgroup": ((200, 170, 90), True), "simgroup_closed": ((200, 170, 90), False),
    "simgroup_selected": ((250, 220, 120), True),
    "simgroup_selected_closed": ((250, 220, 120), False),
}
ICON_SIZE = 16


def square_icon(colour):
    rgba = colour + (255,)

    def pixel(x, y):
        edge = x in (1, ICON_SIZE - 2) or y in (1, ICON_SIZE - 2)
        inside = 1 <= x <= ICON_SIZE - 2 and 1 <= y <= ICON_SIZE - 2
        return (20, 20, 24, 255) if edge else rgba if inside else CLEAR
    return png(ICON_SIZE, ICON_SIZE, pixel)


def folder_icon(colour, opened):
    rgba = colour + (255,)
    dark = tuple(c // 2 for c in colour) + (255,)

    def pixel(x, y):
        if 1 <= x <= 6 and 2 <= y <= 3:
            return dark  # the tab
        if 1 <= x <= 14 and 4 <= y <= 13:
            if opened and y <= 6:
                return dark  # the open folder's inside
            return rgba
        return CLEAR
    return png(ICON_SIZE, ICON_SIZE, pixel)


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


def draw(root):
    write(os.path.join(root, "vexa", "client", "gui", "images", "treeView.png"), tree_array())
    icons = os.path.join(root, "common", "ui")
    for name, colour in ICONS.items():
        write(os.path.join(icons, name + ".png"), square_icon(colour))
    for name, (colour, opened) in FOLDERS.items():
        write(os.path.join(icons, name + ".png"), folder_icon(colour, opened))


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    draw(sys.argv[1])
