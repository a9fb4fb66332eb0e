#!/usr/bin/env python3
"""Checks the markup test's screenshot: each visible line's colour lies in
the band where the layout puts that line, and no other line's colour does.

The scroll pane's content area starts at screen y 41 and is 128 high; the
text control (lines of 40 pixels) is scrolled to the bottom, so line i
starts at screen y 40 + 1 - 72 + 40 i. Prints "check ..." lines.
Usage: checkShot.py DATA-ROOT
"""
import os
import struct
import sys
import zlib

COLOURS = {"red": (255, 0, 0), "magenta": (255, 0, 255), "green": (0, 255, 0),
           "blue": (0, 0, 255), "yellow": (255, 255, 0)}
LINES = ["red", "magenta", "green", "blue", "yellow"]
LEFT, RIGHT = 41, 420          # the text's columns on screen
CONTENT_TOP, CONTENT_BOTTOM = 41, 169


def read_png(path):
    with open(path, "rb") as f:
        data = f.read()
    assert data[:8] == b"\x89PNG\r\n\x1a\n"
    at, idat = 8, b""
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour_type = struct.unpack(">IIBB", body[:10])
        elif kind == b"IDAT":
            idat += body
        at += 12 + length
    assert depth == 8 and colour_type in (2, 6)
    channels = 3 if colour_type == 2 else 4
    raw = zlib.decompress(idat)
    stride = width * channels
    rows, previous = [], bytearray(stride)
    for y in range(height):
        kind, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for x in range(stride):
            a = line[x - channels] if x >= channels else 0
            b = previous[x]
            c = previous[x - channels] if x >= channels else 0
            if kind == 1:
                line[x] = (line[x] + a) & 255
            elif kind == 2:
                line[x] = (line[x] + b) & 255
            elif kind == 3:
                line[x] = (line[x] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[x] = (line[x] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append([tuple(line[x:x + 3]) for x in range(0, stride, channels)])
        previous = line
    return rows


def count(rows, top, bottom, colour):
    near = lambda p: all(abs(p[i] - colour[i]) < 40 for i in range(3))
    return sum(1 for y in range(max(top, 0), bottom) for x in range(LEFT, RIGHT) if near(rows[y][x]))


def main():
    rows = read_png(os.path.join(sys.argv[1], "markuptest", "shots", "markup.png"))
    for index, name in enumerate(LINES):
        top = CONTENT_TOP - 72 + 40 * index
        band_top, band_bottom = max(top, CONTENT_TOP), min(top + 40, CONTENT_BOTTOM)
        if band_bottom - band_top < 40:
            continue
        others = sum(count(rows, band_top, band_bottom, COLOURS[o]) for o in LINES if o != name)
        print("check line %d %s %s" % (index, name,
              "shown" if count(rows, band_top, band_bottom, COLOURS[name]) > 100 and others == 0
              else "missing"))
    # Scrolled away: nothing of the first line above the pane.
    print("check red above the pane %d" % count(rows, 0, CONTENT_TOP, COLOURS["red"]))


main()
