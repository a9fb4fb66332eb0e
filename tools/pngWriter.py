"""RGBA PNG files written byte by byte (signature, IHDR, one IDAT of
filter-0 rows, IEND), for the scripts that draw the client's pictures.
png(width, height, pixel) gives the bytes; pixel(x, y) returns (r, g, b, a).
grey_png(width, height, level) gives an 8-bit greyscale picture (colour type
0); level(x, y) returns 0..255. Row y = 0 is the picture's top row."""
import struct
import zlib


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def png_bytes(header, rows):
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
            chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b""))


def grey_png(width, height, level):
    rows = b"".join(b"\x00" + bytes(level(x, y) for x in range(width)) for y in range(height))
    return png_bytes(struct.pack(">IIBBBBB", width, height, 8, 0, 0, 0, 0), rows)


def png(width, height, pixel):
    rows = b"".join(b"\x00" + b"".join(bytes(pixel(x, y)) for x in range(width))
                    for y in range(height))
    return png_bytes(struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0), rows)
