#!/usr/bin/env python3
"""Draws the pictures of the game's framed panels and tooltips into
data/vexa/client/gui/images/ as RGBA PNG files (written byte by byte:
signature, IHDR, one IDAT of filter-0 rows, IEND).

tab_*     the framed box's default frame: 12-pixel corners with a bevelled
          gold rim, edges of the same profile that stretch along the panel.
innerbg   the panel background, a dark weave that is stretched.
thin_*    the tooltip's frame: 4-pixel corners and edges, a light rim.
tooltip_tile / tooltip_stretch  the tooltip's tiled and stretched layers.
../combat/images/objective_small_*  the objective rows' status icons: a
          green tick disc (completed), a red disc (failed), a gold disc (new).
../../ui/ring_white  the battle minimap's ping: a soft white ring, 32 x 32.
attackCursor / captureCursor  the battle view's cursors over an enemy and
          over a location to take (32 x 32).
editbox_l/_m/_r  the framed text field's left cap, middle and right cap.
dropdown_small_background / dropdown_small_button  the closed drop-down's
          field (147 x 19, stretched to the drop-down) and its arrow button.
checkbox  a profile bitmap array: four 14 x 14 check images (off, on, off
          held or inactive, on held) in one row.
scroll    a profile bitmap array: the 37 scroll-bar pieces in one row, three
          states each (arrows up and down, vertical thumb top, middle and
          bottom, vertical track, arrows left and right, horizontal thumb
          left, middle and right, horizontal track) and the corner.
Bitmap arrays: the top-left pixel's colour separates the pictures; the
first row is all separator, each picture starts right of a separator
column, and what lies below a shorter picture is separator too.
"""
import os

from pngWriter import png

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "data", "vexa", "client",
                   "gui", "images")


def write(name, width, height, pixel, folder=OUT):
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name + ".png"), "wb") as f:
        f.write(png(width, height, pixel))


def rim(depth, size, colours):
    """The colour of a rim at `depth` pixels in from the outside edge."""
    if depth >= size:
        return (0, 0, 0, 0)
    return colours[min(depth, len(colours) - 1)]


GOLD = [(70, 52, 20, 255), (200, 160, 80, 255), (240, 210, 130, 255), (150, 110, 50, 255),
        (60, 44, 20, 255), (30, 26, 22, 230)]
LIGHT = [(40, 40, 40, 255), (190, 180, 150, 255), (90, 86, 76, 240)]


def frame(prefix, size, colours, edge_length):
    # Corners: the rim follows the nearer outside edges.
    corners = {"ll": (True, False), "lr": (False, False), "ur": (False, True), "ul": (True, True)}
    for name, (left, top) in corners.items():
        def corner(x, y, left=left, top=top):
            dx = x if left else size - 1 - x
            dy = y if top else size - 1 - y
            return rim(min(dx, dy), size, colours)
        write("%s_corner_%s" % (prefix, name), size, size, corner)
    write("%s_border_vert_l" % prefix, size, edge_length, lambda x, y: rim(x, size, colours))
    write("%s_border_vert_r" % prefix, size, edge_length,
          lambda x, y: rim(size - 1 - x, size, colours))
    write("%s_border_horiz_t" % prefix, edge_length, size, lambda x, y: rim(y, size, colours))
    write("%s_border_horiz_b" % prefix, edge_length, size,
          lambda x, y: rim(size - 1 - y, size, colours))


os.makedirs(OUT, exist_ok=True)
frame("tab", 6, GOLD, 8)
frame("thin", 3, LIGHT, 4)
write("innerbg", 16, 16,
      lambda x, y: (28 + (x + y) % 4 * 3, 26 + (x * 3 + y) % 5 * 2, 24, 240))
write("tooltip_tile", 8, 8, lambda x, y: (24, 22, 20, 220 if (x + y) % 2 else 200))
write("tooltip_stretch", 16, 16, lambda x, y: (255, 240, 200, 24 - y))


def disc(colour):
    def pixel(x, y):
        d2 = (x - 7.5) ** 2 + (y - 7.5) ** 2
        if d2 > 56:
            return (0, 0, 0, 0)
        if d2 > 40:
            return (20, 16, 10, 255)
        return colour + (255,)
    return pixel


COMBAT = os.path.join(OUT, "..", "combat", "images")
write("objective_small_completed", 16, 16, disc((60, 170, 70)), COMBAT)
write("objective_small_failed", 16, 16, disc((190, 50, 40)), COMBAT)
write("objective_small_new", 16, 16, disc((220, 180, 60)), COMBAT)


def white_ring(x, y):
    """The minimap ping: a white ring, soft at both edges, clear inside and out."""
    d = ((x - 15.5) ** 2 + (y - 15.5) ** 2) ** 0.5 / 16.0
    alpha = max(0.0, min(1.0, min(d - 0.62, 0.95 - d) * 8.0))
    return (255, 255, 255, int(round(alpha * 255)))


write("ring_white", 32, 32, white_ring, os.path.join(OUT, "..", "..", "ui"))


def crosshair(x, y):
    """The battle's attack cursor: a red ring and cross with a dark rim,
    its hot spot at the middle (16, 16)."""
    d = ((x - 16) ** 2 + (y - 16) ** 2) ** 0.5
    on_ring = abs(d - 9) <= 1.2
    on_cross = (abs(x - 16) <= 0.5 or abs(y - 16) <= 0.5) and 4 <= d <= 14
    if on_ring or on_cross:
        return (230, 40, 30, 255)
    if abs(d - 9) <= 2.2 or ((abs(x - 16) <= 1.5 or abs(y - 16) <= 1.5) and 3 <= d <= 15):
        return (30, 10, 10, 200)
    return (0, 0, 0, 0)


def capture_flag(x, y):
    """The battle's capture cursor: a gold pennant on a dark pole, its hot
    spot at the pole's foot (4, 28)."""
    if 3 <= x <= 5 and 4 <= y <= 28:
        return (40, 30, 20, 255)
    if 6 <= x <= 22 and 4 <= y <= 16 and (x - 6) <= (16 - y) * 1.6 + 6:
        rim = x == 6 or y in (4, 16)
        return (120, 90, 20, 255) if rim else (250, 200, 60, 255)
    return (0, 0, 0, 0)


write("attackCursor", 32, 32, crosshair)
write("captureCursor", 32, 32, capture_flag)


# --- the framed text field and the drop-down -------------------------------------------------

FIELD = (12, 16, 24, 235)


def field_piece(width, height, left, right):
    def pixel(x, y):
        if y == 0 or y == height - 1 or (left and x == 0) or (right and x == width - 1):
            return GOLD[1]
        if y == 1 or (left and x == 1):
            return GOLD[4]
        return FIELD
    return pixel


write("editbox_l", 4, 16, field_piece(4, 16, True, False))
write("editbox_m", 8, 16, field_piece(8, 16, False, False))
write("editbox_r", 4, 16, field_piece(4, 16, False, True))
# Drawn stretched over the whole closed drop-down: as wide as those of the
# account form (147 pixels), so that its rim keeps its width there.
write("dropdown_small_background", 147, 19, field_piece(147, 19, True, True))


def arrow(size, direction, body, edge):
    """A square with a triangle pointing up, down, left or right."""
    def pixel(x, y):
        if x in (0, size - 1) or y in (0, size - 1):
            return edge
        c = (size - 1) / 2.0
        u, v = {"down": (x, y), "up": (x, size - 1 - y), "right": (y, x),
                "left": (y, size - 1 - x)}[direction]
        if size * 0.3 <= v <= size * 0.65 and abs(u - c) <= (size * 0.65 - v) * 0.9:
            return (250, 230, 170, 255)
        return body
    return pixel


write("dropdown_small_button", 16, 16, arrow(16, "down", (70, 52, 20, 255), GOLD[1]))


# --- bitmap arrays ----------------------------------------------------------------------------

SEPARATOR = (255, 0, 255, 255)


def bitmap_array(name, pieces):
    """pieces: (width, height, pixel) in order, laid out in one row."""
    height = max(h for _, h, _ in pieces) + 2
    width = sum(w + 1 for w, _, _ in pieces)
    places = []
    x = 0
    for w, h, pixel in pieces:
        places.append((x, w, h, pixel))
        x += w + 1

    def pixel_at(px, py):
        for x0, w, h, pixel in places:
            if x0 <= px < x0 + w and 1 <= py <= h:
                return pixel(px - x0, py - 1)
        return SEPARATOR
    write(name, width, height, pixel_at)


def check_image(on, held):
    box = (90, 90, 90, 255) if held else GOLD[1]
    def pixel(x, y):
        if x in (0, 13) or y in (0, 13):
            return box
        if on and 3 <= x <= 10 and 3 <= y <= 10 and (abs(x - y) <= 1 or abs(x + y - 13) <= 1):
            return (250, 230, 170, 255)
        return FIELD
    return pixel


bitmap_array("checkbox", [(14, 14, check_image(on, held))
                          for on, held in ((False, False), (True, False), (False, True),
                                           (True, True))])

STATE_BODY = [(70, 52, 20, 255), (110, 84, 36, 255), (50, 50, 50, 255)]
STATE_EDGE = [GOLD[1], GOLD[2], (110, 110, 110, 255)]


def solid(body, edge, vertical):
    def pixel(x, y):
        if (vertical and x in (0, 13)) or (not vertical and y in (0, 13)):
            return edge
        return body
    return pixel


scroll = []
for direction in ("up", "down"):
    scroll += [(14, 14, arrow(14, direction, STATE_BODY[s], STATE_EDGE[s])) for s in range(3)]
for height in (4, 8, 4):
    scroll += [(14, height, solid(STATE_BODY[s], STATE_EDGE[s], True)) for s in range(3)]
scroll += [(14, 8, solid((20, 20, 24, 220), (50, 44, 30, 255), True)) for _ in range(3)]
for direction in ("left", "right"):
    scroll += [(14, 14, arrow(14, direction, STATE_BODY[s], STATE_EDGE[s])) for s in range(3)]
for width in (4, 8, 4):
    scroll += [(width, 14, solid(STATE_BODY[s], STATE_EDGE[s], False)) for s in range(3)]
scroll += [(8, 14, solid((20, 20, 24, 220), (50, 44, 30, 255), False)) for _ in range(3)]
scroll.append((14, 14, lambda x, y: (20, 20, 24, 220)))
assert len(scroll) == 37
bitmap_array("scroll", scroll)
