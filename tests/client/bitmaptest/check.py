#!/usr/bin/env python3
"""Checks the bitmap mod's screenshots pixel by pixel: each picture's four
quadrants where its control lies (stretched from 32 x 32 to 64 x 64), the
button's normal picture in the first shot and its highlight picture once
the mouse is over it. Usage: check.py DATA-ROOT; prints what differs."""
import os
import struct
import sys
import zlib


def read_png(path):
    """(width, height, rows of RGB tuples) of an 8-bit RGB or RGBA PNG."""
    data = open(path, "rb").read()
    assert data[:8] == b"\x89PNG\r\n\x1a\n", "not a PNG"
    at, idat = 8, b""
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour = struct.unpack(">IIBB", body[:10])
            assert depth == 8 and colour in (2, 6), "unexpected PNG layout"
        elif kind == b"IDAT":
            idat += body
        at += 12 + length
    channels = 3 if colour == 2 else 4
    raw, stride = zlib.decompress(idat), width * channels
    rows, prior = [], bytearray(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        row = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = row[i - channels] if i >= channels else 0
            b, c = prior[i], prior[i - channels] if i >= channels else 0
            if kind == 1:
                row[i] = (row[i] + a) & 255
            elif kind == 2:
                row[i] = (row[i] + b) & 255
            elif kind == 3:
                row[i] = (row[i] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                row[i] = (row[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append([tuple(row[x * channels:x * channels + 3]) for x in range(width)])
        prior = row
    return width, height, rows


FORMATS = [("png", (200, 30, 30)), ("jpg", (30, 200, 30)), ("bmp", (30, 60, 220)),
           ("tga", (240, 140, 20)), ("dds", (150, 40, 200))]
QUADRANTS = [((16, 16), None), ((48, 16), (255, 255, 255)), ((16, 48), (0, 0, 0)),
             ((48, 48), (128, 128, 128))]
# The button's top-left corner in each shot (moved under the pointer for the
# second); the pixel checked lies away from the pointer's cursor picture.
BUTTON = {"normal": (300, 200), "hover": (20, 200)}
NORMAL, HOVER = (20, 120, 160), (250, 220, 40)


def near(a, b, tolerance=10):
    return all(abs(x - y) <= tolerance for x, y in zip(a, b))


def main(root):
    faults = []
    shots = {}
    for name in ("normal", "hover"):
        shots[name] = read_png(os.path.join(root, "bitmaptest", "shots", name + ".png"))[2]
    normal = shots["normal"]
    for i, (fmt, colour) in enumerate(FORMATS):
        left, top = 20 + i * 100, 20
        for (dx, dy), want in QUADRANTS:
            got = normal[top + dy][left + dx]
            if not near(got, want or colour):
                faults.append("%s picture at %d,%d: %s, want %s" %
                              (fmt, dx, dy, got, want or colour))
    for name, want in (("normal", NORMAL), ("hover", HOVER)):
        left, top = BUTTON[name]
        got = shots[name][top + 8][left + 8]
        if not near(got, want):
            faults.append("button in the %s shot: %s, want %s" % (name, got, want))
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
