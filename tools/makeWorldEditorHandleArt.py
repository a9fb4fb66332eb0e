#!/usr/bin/env python3
"""The world editor's object handles and its toolbar's buttons, written
pixel by pixel (pngWriter). The handles are 16 x 16 icons on clear ground,
each rimmed in black so that it shows on any scene; the editor draws one
centred on every object it can pick. The buttons are 24 x 24 tiles in three
states: a slate tile (normal), a lighter one (the mouse over it, "_h") and
an amber one with a dark symbol (pressed, or a mode or switch that is on,
"_d"), each framed in a dark line.

Files (PNG, below DATA-ROOT/common/editor/):
  DefaultHandle   a white diamond: an object that is not selected
  SelectHandle    a yellow diamond with a white core: a selected object
  LockedHandle    a red square crossed by a white bar: a locked object
  ToolMove, ToolRotate, ToolScale
                  a four-way arrow, a turning arrow, a box with an arrow
                  out of its corner: the editing modes
  ToolUndo, ToolRedo
                  an arc with its arrow at the left, at the right
  ToolCopy, ToolPaste, ToolDelete
                  two sheets, a clipboard, a cross
  ToolSnapGrid, ToolSnapRotate
                  a grid, an angle: snapping moves and turns
  ToolDrop        an arrow down onto the ground: drop the selection
  ToolHide, ToolShow
                  an eye struck through, an open eye
  ToolLock, ToolUnlock
                  a closed and an open padlock
  (each also as <name>_h and <name>_d)

Usage: makeWorldEditorHandleArt.py DATA-ROOT"""
import math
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

# --- the toolbar's buttons ---------------------------------------------------------

TILE = 24
FRAME = (30, 32, 38, 255)
# Each state: the tile's ground and its symbol's colour.
STATES = {"": ((70, 78, 96, 255), (240, 240, 240, 255)),
          "_h": ((100, 112, 138, 255), (255, 255, 255, 255)),
          "_d": ((214, 162, 40, 255), (28, 28, 28, 255))}


def segment(x0, y0, x1, y1, width=2.0):
    """Points within width / 2 of the segment."""
    dx, dy = x1 - x0, y1 - y0
    length = dx * dx + dy * dy

    def inside(x, y):
        t = 0.0 if length == 0 else max(0.0, min(1.0, ((x - x0) * dx + (y - y0) * dy) / length))
        px, py = x0 + t * dx - x, y0 + t * dy - y
        return px * px + py * py <= width * width / 4
    return inside


def arc(cx, cy, radius, start, end, width=2.0):
    """Points of a ring whose angle (degrees, counter-clockwise from the
    right, y up) lies in start..end."""
    def inside(x, y):
        dx, dy = x - cx, cy - y
        if abs(math.hypot(dx, dy) - radius) > width / 2:
            return False
        angle = math.degrees(math.atan2(dy, dx)) % 360
        return start <= angle <= end if start <= end else angle >= start or angle <= end
    return inside


def triangle(a, b, c):
    def side(p, q, x, y):
        return (q[0] - p[0]) * (y - p[1]) - (q[1] - p[1]) * (x - p[0])

    def inside(x, y):
        s = (side(a, b, x, y), side(b, c, x, y), side(c, a, x, y))
        return all(v >= 0 for v in s) or all(v <= 0 for v in s)
    return inside


def box(left, top, right, bottom, width=None):
    """A filled box, or its outline of that width."""
    def inside(x, y):
        if not (left <= x <= right and top <= y <= bottom):
            return False
        return width is None or min(x - left, right - x, y - top, bottom - y) < width
    return inside


def ellipse(cx, cy, rx, ry, width=1.6):
    def inside(x, y):
        r = math.hypot((x - cx) / rx, (y - cy) / ry)
        return abs(r - 1.0) * min(rx, ry) <= width / 2
    return inside


def disc(cx, cy, radius):
    return lambda x, y: math.hypot(x - cx, y - cy) <= radius


SYMBOLS = {
    "ToolMove": [segment(5, 12, 19, 12), segment(12, 5, 12, 19),
                 triangle((3, 12), (7, 8), (7, 16)), triangle((21, 12), (17, 8), (17, 16)),
                 triangle((12, 3), (8, 7), (16, 7)), triangle((12, 21), (8, 17), (16, 17))],
    "ToolRotate": [arc(12, 12, 6.5, 40, 320), triangle((15, 3), (21, 8), (14, 11))],
    "ToolScale": [box(4, 11, 13, 20, 1.6), segment(11, 13, 17, 7), triangle((20, 4), (13, 6), (18, 11))],
    "ToolUndo": [arc(13, 14, 6.5, 0, 180), triangle((3, 13), (13, 13), (8, 19))],
    "ToolRedo": [arc(11, 14, 6.5, 0, 180), triangle((11, 13), (21, 13), (16, 19))],
    "ToolCopy": [box(4, 4, 13, 15, 1.6), box(10, 9, 19, 20, 1.6), box(11.6, 10.6, 17.4, 18.4, None)],
    "ToolPaste": [box(6, 6, 18, 20, 1.6), box(9, 4, 15, 8)],
    "ToolDelete": [segment(6, 6, 18, 18, 3.0), segment(18, 6, 6, 18, 3.0)],
    "ToolSnapGrid": [segment(5, y, 19, y, 1.2) for y in (6, 12, 18)] +
                    [segment(x, 5, x, 19, 1.2) for x in (6, 12, 18)],
    "ToolSnapRotate": [segment(4, 19, 20, 19), segment(4, 19, 16, 6), arc(4, 19, 9, 0, 48, 1.5)],
    "ToolDrop": [segment(12, 3, 12, 12), triangle((6, 11), (18, 11), (12, 17)), segment(4, 20, 20, 20)],
    "ToolHide": [ellipse(12, 12, 8.5, 5), disc(12, 12, 2.2), segment(5, 19, 19, 5, 2.0)],
    "ToolShow": [ellipse(12, 12, 8.5, 5), disc(12, 12, 2.6)],
    "ToolLock": [box(6, 11, 18, 20), arc(12, 11, 4.5, 0, 180), segment(7.5, 11, 7.5, 12),
                 segment(16.5, 11, 16.5, 12)],
    "ToolUnlock": [box(6, 12, 18, 20), arc(16, 9, 4, 0, 180), segment(20, 9, 20, 10)],
}


def button(symbol, ground, ink):
    def pixel(x, y):
        if x == 0 or y == 0 or x == TILE - 1 or y == TILE - 1:
            return FRAME
        px, py = x + 0.5, y + 0.5
        return ink if any(part(px, py) for part in symbol) else ground
    return pixel


def draw(root):
    folder = os.path.join(root, "common", "editor")
    os.makedirs(folder, exist_ok=True)
    for name, pixel in HANDLES.items():
        with open(os.path.join(folder, name + ".png"), "wb") as out:
            out.write(pngWriter.png(SIZE, SIZE, pixel))
    for name, symbol in SYMBOLS.items():
        for suffix, (ground, ink) in STATES.items():
            with open(os.path.join(folder, name + suffix + ".png"), "wb") as out:
                out.write(pngWriter.png(TILE, TILE, button(symbol, ground, ink)))


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    draw(sys.argv[1])
