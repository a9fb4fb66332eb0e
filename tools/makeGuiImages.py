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
"""
import os
import struct
import zlib

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "data", "vexa", "client",
                   "gui", "images")


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def png(width, height, pixel):
    rows = b"".join(b"\x00" + b"".join(bytes(pixel(x, y)) for x in range(width))
                    for y in range(height))
    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
            chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b""))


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
