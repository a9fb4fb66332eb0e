#!/usr/bin/env python3
"""Writes terrain files (".ter") byte by byte, for the client's data and tests.

The format, little-endian:

    offset   size      field
    0        1         version (1, 2 or 3; the client writes 3)
    1        131072    65536 unsigned 16-bit heights, point order (y * 256 + x),
                       1/32 world unit each
    131073   65536     one byte per square: bits 0-2 base material, bit 7 modified
    196609   variable  8 material names: length byte L, then L bytes (L = 0: free)
    then     65536 ea. one alpha map per non-empty name, in name order (not in
                       version 1): the material's opacity at each grid point
    then     4 + n     texture script: u32 length, bytes (version 3 only)
    then     4 + n     heightfield script: u32 length, bytes (version 3 only)

read_file(bytes) reads a file back strictly (tests check what the client
wrote with it).

Commands:
    makeTerrain.py fixtures DIR      the test fixtures and their ".expect" files
    makeTerrain.py dome X Y [X Y...] the heights "makeTestTerrain" writes there
    makeTerrain.py hills FILE [NAME NAME]
                                     a hilly terrain; with two material names
                                     their alpha maps split it half and half
Python standard library only.
"""
import math
import struct
import sys
from pathlib import Path

SIZE = 256
POINTS = SIZE * SIZE


def pack_file(version, heights, squares, names, alphas=None, scripts=None):
    """The bytes of a terrain file. names: 8 raw names (b"" for a free slot);
    alphas: {slot: 65536 bytes} written for every non-empty name (not in
    version 1); scripts: (texture, heightfield) bytes, version 3 only."""
    assert len(heights) == POINTS and len(squares) == POINTS and len(names) == 8
    out = bytearray([version])
    out += struct.pack("<%dH" % POINTS, *heights)
    out += bytes(squares)
    for name in names:
        out += bytes([len(name)]) + name
    if version != 1:
        for slot, name in enumerate(names):
            if name:
                out += bytes(alphas[slot])
    if version == 3:
        for text in scripts or (b"", b""):
            out += struct.pack("<I", len(text)) + text
    return bytes(out)


def read_file(data):
    """A terrain file's parts, read strictly: {"version", "heights",
    "squares", "names", "alphas" (slot: bytes), "scripts"}. Anything short,
    left over or out of range is a ValueError."""
    at = 0

    def take(count):
        nonlocal at
        if at + count > len(data):
            raise ValueError("the file ends at %d, %d bytes short" % (len(data), at + count - len(data)))
        at += count
        return data[at - count:at]
    version = take(1)[0]
    if version not in (1, 2, 3):
        raise ValueError("version %d" % version)
    heights = list(struct.unpack("<%dH" % POINTS, take(2 * POINTS)))
    squares = take(POINTS)
    names = [take(take(1)[0]) for _ in range(8)]
    alphas = {}
    if version != 1:
        alphas = {slot: take(POINTS) for slot, name in enumerate(names) if name}
    scripts = (b"", b"")
    if version == 3:
        scripts = tuple(take(struct.unpack("<I", take(4))[0]) for _ in range(2))
    if at != len(data):
        raise ValueError("%d bytes after the heightfield script" % (len(data) - at))
    return {"version": version, "heights": heights, "squares": squares, "names": names,
            "alphas": alphas, "scripts": scripts}


# --- the fixtures' terrain ----------------------------------------------------------

FIXTURE_NAMES = [b"", b"grass", b"", b"rock.png", b"", b"", b"sand", b""]
FIXTURE_SCRIPTS = (b"texture script\nline two", b"heightfield script")


def fixture_height(x, y):
    return (x * 251 + y * 9973 + (x ^ y) * 131) & 0xFFFF


def fixture_square(x, y):
    """Base material, the modified bit, and bits 3-6 that a reader must drop."""
    value = (x + 3 * y) % 8
    if (x * y) % 5 == 0:
        value |= 0x80
    if (x + y) % 7 == 0:
        value |= 0x50
    return value


def fixture_alpha(slot, index):
    return (index * 7 + slot * 31) & 0xFF


def fixture_maps():
    heights = [fixture_height(i % SIZE, i // SIZE) for i in range(POINTS)]
    squares = [fixture_square(i % SIZE, i // SIZE) for i in range(POINTS)]
    alphas = {slot: bytes(fixture_alpha(slot, i) for i in range(POINTS))
              for slot, name in enumerate(FIXTURE_NAMES) if name}
    return heights, squares, alphas


SPOTS = [(0, 0), (255, 0), (0, 255), (255, 255), (1, 2), (17, 200), (128, 128),
         (99, 3), (3, 99), (250, 7), (64, 191), (5, 5), (30, 35), (140, 77)]


def write_expect(path, version, heights, squares):
    """Spot values a loaded fixture must show: heights, base materials,
    flags, packed names (the slot a name lands in), alphas, scripts."""
    packed = [name for name in FIXTURE_NAMES if name]
    lines = []
    for x, y in SPOTS:
        i = y * SIZE + x
        lines.append("height %d %d %d" % (x, y, heights[i]))
        lines.append("material %d %d %d" % (x, y, squares[i] & 7))
        lines.append("flag %d %d %d" % (x, y, squares[i] & 0x80))
    for slot in range(8):
        name = packed[slot].decode() if slot < len(packed) else "-"
        lines.append("name %d %s" % (slot, name))
    for x, y in SPOTS:
        i = y * SIZE + x
        for slot in range(8):
            if version == 1:
                # Version 1 has no alpha maps: each square's base material
                # gets 255 at the point of the square's index.
                value = 255 if slot == squares[i] & 7 else 0
            elif slot < len(packed):
                value = fixture_alpha(FIXTURE_NAMES.index(packed[slot]), i)
            else:
                value = 0
            lines.append("alpha %d %d %d %d" % (slot, x, y, value))
    if version == 3:
        for kind, text in zip(("texture", "heightfield"), FIXTURE_SCRIPTS):
            lines.append("script %s %s" % (kind, text.hex()))
    Path(path).write_text("\n".join(lines) + "\n")


def write_fixtures(folder):
    folder = Path(folder)
    folder.mkdir(parents=True, exist_ok=True)
    heights, squares, alphas = fixture_maps()
    files = {}
    for version in (1, 2, 3, 4):
        data = pack_file(version, heights, squares, FIXTURE_NAMES, alphas, FIXTURE_SCRIPTS)
        files[version] = data
        (folder / ("v%d.ter" % version)).write_bytes(data)
        if version < 4:
            write_expect(folder / ("v%d.expect" % version), version, heights, squares)
    # A version 3 file as the client writes it back: names in the slots they
    # keep and one all-zero alpha map, whose name is then written empty.
    names = [b"grass", b"zero", b"rock", b"", b"", b"", b"", b""]
    kept = {0: alphas[1], 1: bytes(POINTS), 2: alphas[3]}
    (folder / "zeroAlpha.ter").write_bytes(
        pack_file(3, heights, squares, names, kept, FIXTURE_SCRIPTS))
    saved = [b"grass", b"", b"rock", b"", b"", b"", b"", b""]
    (folder / "zeroAlphaSaved.ter").write_bytes(
        pack_file(3, heights, [s & 0x87 for s in squares], saved, kept, FIXTURE_SCRIPTS))
    write_truncated(folder, files[3])


def write_truncated(folder, v3):
    """Files cut inside every part of a version 3 file, and one whose script
    length promises far more than the file holds."""
    names_end = 196609 + sum(1 + len(name) for name in FIXTURE_NAMES)
    alphas_end = names_end + 3 * POINTS
    cuts = {
        "empty": 0, "heights": 1 + 1001, "squares": 131073 + 10, "names": 196609 + 3,
        "alpha": names_end + 100, "textureLength": alphas_end + 2,
        "textureBytes": alphas_end + 4 + 3,
        "heightfieldLength": alphas_end + 4 + len(FIXTURE_SCRIPTS[0]) + 1,
        "heightfieldBytes": len(v3) - 1,
    }
    for name, cut in cuts.items():
        (folder / ("cut_%s.ter" % name)).write_bytes(v3[:cut])
    huge = bytearray(v3[:alphas_end]) + struct.pack("<I", 0xFFFFFFF0) + b"abc"
    (folder / "cut_hugeScript.ter").write_bytes(bytes(huge))


# --- the test terrain of "makeTestTerrain" ------------------------------------------

def dome_height(x, y):
    d = math.sqrt((64 - (x & 127)) ** 2 + (64 - (y & 127)) ** 2) / 64
    return int(20000 * (1 - min(1.0, d)) ** 2)


# --- a hilly terrain -----------------------------------------------------------------

def hills_height(x, y):
    """Smooth hills (periodic over the block) with a little roughness."""
    a = 2 * math.pi * x / SIZE
    b = 2 * math.pi * y / SIZE
    h = 9000 + 4000 * math.sin(2 * a) * math.cos(3 * b) + 2500 * math.cos(5 * a + b)
    h += ((x * 73 + y * 151) * 2654435761 >> 7) % 400
    return max(0, min(65535, int(h)))


def write_hills(path, names=()):
    heights = [hills_height(i % SIZE, i // SIZE) for i in range(POINTS)]
    squares = [0] * POINTS
    slots = [n.encode() for n in names][:8] + [b""] * (8 - len(names[:8]))
    alphas = {}
    if len(names) >= 2:
        # The two materials share the block: the first on the left half, the
        # second on the right half, mixed half and half in the band between.
        first = bytearray(POINTS)
        for i in range(POINTS):
            x = i % SIZE
            first[i] = 255 if x < 96 else 128 if x < 160 else 0
        alphas[0] = bytes(first)
        alphas[1] = bytes(255 - v for v in first)
        for slot in range(2, len(names)):
            alphas[slot] = bytes(POINTS)
    elif names:
        alphas[0] = bytes([255]) * POINTS
    Path(path).write_bytes(pack_file(3, heights, squares, slots, alphas))


def main(argv):
    if len(argv) >= 2 and argv[0] == "fixtures":
        write_fixtures(argv[1])
    elif len(argv) >= 3 and argv[0] == "dome" and len(argv) % 2 == 1:
        points = list(map(int, argv[1:]))
        print(" ".join(str(dome_height(points[i], points[i + 1]))
                       for i in range(0, len(points), 2)))
    elif len(argv) >= 2 and argv[0] == "hills":
        write_hills(argv[1], argv[2:])
    else:
        sys.stderr.write(__doc__)
        return 2
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
