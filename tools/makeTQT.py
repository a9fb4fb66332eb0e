#!/usr/bin/env python3
"""Writes tiled quadtree texture files (".tqt") byte by byte, for tests.

The format, little-endian:

    tag         4      "tqt" and a zero byte
    version     4      u32 (writers write 2)
    tree depth  4      u32 T
    tile size   4      u32, pixels
    offsets     4 N    u32 each, N = (4^T - 1) / 3; tile (L, x, y) at index
                       (4^L - 1) / 3 + y * 2^L + x
    records            at the offsets: size u32, then size bytes of a DDS file

Tiles are flat colours (ddsWriter.py's DXT1), so that a test knows what
each holds: tile_colour(L, x, y) gives it.

Commands:
    makeTQT.py fixtures DIR   the test fixtures (listed in FIXTURES)
    makeTQT.py seeds DIR      small good and damaged files (seeds of
                              tools/fuzz/tqtFileFuzz)
    makeTQT.py quadrants FILE a depth-2 file whose picture is four flat
                              quadrants (QUADRANTS): the root tile shows all
                              four, each level-1 tile its own
"""
import os
import struct
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import ddsWriter  # noqa: E402


def tile_count(depth):
    return (4 ** depth - 1) // 3


def tile_index(level, x, y):
    return tile_count(level) + y * 2 ** level + x


def tile_colour(level, x, y):
    """A colour of its own for every tile of a small tree."""
    return (40 + 50 * level, 30 + 60 * x, 20 + 55 * y)


def flat_dds(size, colour):
    return ddsWriter.dds(size, size, bytes(list(colour) + [255]) * (size * size))


def tiles(depth, size):
    """Every tile of the tree, (level, x, y) -> DDS bytes."""
    return {(level, x, y): flat_dds(size, tile_colour(level, x, y))
            for level in range(depth) for x in range(2 ** level) for y in range(2 ** level)}


def tqt(depth, size, records, version=2, offsets=None):
    """The file's bytes: records maps (level, x, y) to a record's payload;
    records are laid out after the table in index order. offsets overrides
    table entries (index -> value) after the layout."""
    table = [0] * tile_count(depth)
    body = bytearray()
    start = 16 + 4 * len(table)
    for key in sorted(records, key=lambda k: tile_index(*k)):
        table[tile_index(*key)] = start + len(body)
        body += struct.pack("<I", len(records[key])) + records[key]
    for index, value in (offsets or {}).items():
        table[index] = value
    return (b"tqt\0" + struct.pack("<3I", version, depth, size) +
            struct.pack("<%dI" % len(table), *table) + bytes(body))


def lying_size(depth, size):
    """A file whose last record claims more bytes than follow."""
    data = bytearray(tqt(depth, size, tiles(depth, size)))
    offset = struct.unpack_from("<I", data, 16 + 4 * (tile_count(depth) - 1))[0]
    struct.pack_into("<I", data, offset, len(data))
    return bytes(data)


def fixtures():
    good2 = tiles(2, 8)
    file2 = tqt(2, 8, good2)
    without = dict(good2)
    del without[(0, 0, 0)]
    del without[(1, 0, 0)]
    return {
        "one.tqt": tqt(1, 8, tiles(1, 8)),
        "two.tqt": file2,
        # Damaged: each is refused when opened or when its tile is read.
        "cutHeader.tqt": file2[:10],
        "cutTable.tqt": file2[:16 + 4 * 3],
        "depthZero.tqt": tqt(0, 8, {}),
        "depthSixteen.tqt": b"tqt\0" + struct.pack("<3I", 2, 16, 8) + bytes(64),
        "depthHuge.tqt": b"tqt\0" + struct.pack("<3I", 2, 0xFFFFFFFF, 8) + bytes(64),
        "offsetPastEnd.tqt": tqt(2, 8, good2, offsets={1: len(file2) + 100}),
        "offsetInTable.tqt": tqt(2, 8, good2, offsets={1: 8}),
        "offsetAtEnd.tqt": tqt(2, 8, good2, offsets={1: len(file2) - 2}),
        "sizePastEnd.tqt": lying_size(2, 8),
        "notDDS.tqt": tqt(2, 8, {**good2, (1, 1, 0): b"this is no picture at all"}),
        # A header that names no tile size: read, but never merged.
        "tileSizeZero.tqt": tqt(1, 0, tiles(1, 8)),
        # The root and its top left child left out: merging this file must
        # make that child from leaves, which the tree does not have.
        "withoutTopLeft.tqt": tqt(2, 8, without),
    }


# Quadrant colours by (x half, y half): red at small x and y, green at large
# x, blue at large y, yellow at both.
QUADRANTS = {(0, 0): (200, 40, 40), (1, 0): (40, 180, 40), (0, 1): (40, 60, 200), (1, 1): (220, 200, 40)}


def quadrant_tiles(size):
    """The tiles of a depth-2 tree over the quadrant picture; a tile's
    first row is its smallest y."""
    half = size // 2
    pixels = bytearray()
    for row in range(size):
        for col in range(size):
            pixels += bytes(QUADRANTS[(col // half, row // half)]) + b"\xff"
    records = {(0, 0, 0): ddsWriter.dds(size, size, bytes(pixels))}
    for (qx, qy), colour in QUADRANTS.items():
        records[(1, qx, qy)] = flat_dds(size, colour)
    return records


def write_all(folder, files):
    os.makedirs(folder, exist_ok=True)
    for name, data in files.items():
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)


def main(argv):
    if len(argv) == 3 and argv[1] == "quadrants":
        with open(argv[2], "wb") as f:
            f.write(tqt(2, 16, quadrant_tiles(16)))
        return
    if len(argv) != 3 or argv[1] not in ("fixtures", "seeds"):
        sys.exit(__doc__)
    if argv[1] == "fixtures":
        files = fixtures()
    else:
        files = {"one.tqt": tqt(1, 4, tiles(1, 4)), "two.tqt": tqt(2, 4, tiles(2, 4)),
                 "three.tqt": tqt(3, 4, tiles(3, 4)), "lyingSize.tqt": lying_size(2, 4),
                 "zeroEntries.tqt": tqt(2, 4, {(1, 0, 0): flat_dds(4, (9, 9, 9))})}
    write_all(argv[2], files)


if __name__ == "__main__":
    main(sys.argv)
