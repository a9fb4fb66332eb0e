#!/usr/bin/env python3
"""Writes streamed terrain files (".atlas") byte by byte, for tests.

The format, little-endian:

    file header
        fourcc      4      0x534C5441 ("ATLS")
        TOC count   1      u8
        per TOC     1 + n  type name: length byte n, n characters ("Geom", "Tex", "Config")
                           then the TOC body
    TOC body
        decimation goal  4  geometry TOC only, u32
        tree depth       4  u32 (at most 15)
        stub count       4  u32; a quadtree TOC holds (4^depth - 1) / 3
        version          4  u32 (writers write 140)
        stub records        in index order
    stub record
        offset, length, write count   3 x u32
        name        128  configuration stub only, NUL-padded
        bounds      24   geometry stub, version > 100: six f32 (min xyz, max xyz)
        sentinel    1    geometry stub, version > 100: 0xD0
        (legacy)    8    geometry stub, version <= 100: two u32, ignored
    framed chunk (anywhere after the header; a stub's length is N + 16)
        0x50535441 ("ATSP"), payload length N, head sentinel, N payload bytes,
        tail sentinel

Quadtree numbering: node (L, x, y) is stub (4^L - 1) / 3 + x * 2^L + y.

Payloads are real chunks that carry the text "<kind> L x y" (configuration:
"config <slot>") as makeAtlasPayloads.py's text payloads do: a geometry
chunk of one vertex per character, a one-pixel-high PNG texture, a
configuration entry "text". payload_text() gives the text, so the tests
know what each stub holds.

Commands:
    makeAtlas.py fixtures DIR     the test fixtures (listed in FIXTURES)
    makeAtlas.py geom DEPTH FILE  one geometry TOC of that depth, every stub
                                  stored
    makeAtlas.py collision DIR    small terrains whose leaves carry collision
                                  data (seeds of tools/fuzz/atlasCollisionFuzz)
Python standard library only.
"""
import struct
import sys
from pathlib import Path

import makeAtlasPayloads

FOURCC = 0x534C5441
MASTER = 0x50535441
SENTINELS = {
    "Geom": (0x68636761, 0x74636761, True),
    "Tex": (0x48786554, 0x54786554, False),
    "Config": (0x48676643, 0x54676643, True),
}
DEFAULT_BOUNDS = (-100.0, -100.0, -100.0, 100.0, 100.0, 100.0)


def level_base(level):
    return (4 ** level - 1) // 3


def node_index(level, x, y):
    return level_base(level) + x * 2 ** level + y


def nodes(depth):
    """(level, x, y) of every stub of a quadtree of that depth, in index order."""
    out = [None] * level_base(depth)
    for level in range(depth):
        for x in range(2 ** level):
            for y in range(2 ** level):
                out[node_index(level, x, y)] = (level, x, y)
    return out


# --- frames and payloads ---------------------------------------------------------

def payload_text(kind, node):
    if kind == "Config":
        return b"config %d" % node
    return b"%s %d %d %d" % (((b"geom" if kind == "Geom" else b"tex"),) + tuple(node))


def payload(kind, text, previous=0, version=140):
    """The real payload of a chunk of that kind carrying text."""
    if kind == "Geom":
        return makeAtlasPayloads.text_geom_payload(text, version, DEFAULT_BOUNDS, previous)
    if kind == "Tex":
        return makeAtlasPayloads.text_tex_payload(text)
    return makeAtlasPayloads.text_config_payload(text, previous)


def frame(kind, body, length=None, head=None, tail=None):
    """A framed chunk; length, head and tail override the true values."""
    h, t, _ = SENTINELS[kind]
    return (struct.pack("<III", MASTER, len(body) if length is None else length,
                        h if head is None else head)
            + body + struct.pack("<I", t if tail is None else tail))


# --- TOCs ----------------------------------------------------------------------------

class Stub:
    def __init__(self, offset=0, length=0, writes=0, name=b"", bounds=DEFAULT_BOUNDS):
        self.offset, self.length, self.writes = offset, length, writes
        self.name, self.bounds = name, bounds


def stub_record(kind, stub, version=140):
    out = struct.pack("<III", stub.offset, stub.length, stub.writes)
    if kind == "Config":
        out += stub.name[:128].ljust(128, b"\0")
    elif kind == "Geom":
        if version > 100:
            out += struct.pack("<6f", *stub.bounds) + b"\xd0"
        else:
            out += struct.pack("<II", 0xAAAAAAAA, 0x55555555)
    return out


def toc_body(kind, depth, stubs, version=140, goal=1500, count=None):
    out = struct.pack("<I", goal) if kind == "Geom" else b""
    out += struct.pack("<III", depth, len(stubs) if count is None else count, version)
    for stub in stubs:
        out += stub_record(kind, stub, version)
    return out


def header(tocs):
    """tocs: (type name as bytes, body bytes) pairs."""
    out = struct.pack("<IB", FOURCC, len(tocs))
    for name, body in tocs:
        out += bytes([len(name)]) + name + body
    return out


class AtlasWriter:
    """Lays out a file: the header first (its size known from the TOCs'
    shapes), then the frames appended after it, with the stubs pointing at
    them."""

    def __init__(self):
        self.tocs = []  # (kind, depth, stubs, version, goal)

    def add(self, kind, depth, count=None, version=140, goal=1500):
        count = level_base(depth) if count is None else count
        stubs = [Stub() for _ in range(count)]
        self.tocs.append([kind, depth, stubs, version, goal])
        return stubs

    def header_bytes(self):
        return header([(kind.encode(), toc_body(kind, depth, stubs, version, goal))
                       for kind, depth, stubs, version, goal in self.tocs])

    def build(self, chunks):
        """chunks: (stub, framed bytes) in file order; fills the stubs."""
        pos = len(self.header_bytes())
        tail = b""
        for stub, framed in chunks:
            stub.offset, stub.length = pos, len(framed)
            pos += len(framed)
            tail += framed
        return self.header_bytes() + tail


def stored_toc(kind, depth, version=140, writer=None):
    """A writer with one TOC of that kind whose every stub holds its chunk."""
    writer = writer or AtlasWriter()
    count = level_base(depth) if kind != "Config" else depth
    stubs = writer.add(kind, depth if kind != "Config" else 0, count=count, version=version)
    chunks = []
    for i, stub in enumerate(stubs):
        node = i if kind == "Config" else nodes(depth)[i]
        if kind == "Config":
            stub.name = b"slot%d" % i
        chunks.append((stub, frame(kind, payload(kind, payload_text(kind, node), version=version))))
    return writer, chunks


# --- fixtures ----------------------------------------------------------------------------

def fixture_three(path):
    """Geom depth 3, Tex depth 2, Config of 2 slots, every stub stored."""
    writer, chunks = stored_toc("Geom", 3)
    writer, more = stored_toc("Tex", 2, writer=writer)
    chunks += more
    writer, more = stored_toc("Config", 2, writer=writer)
    chunks += more
    path.write_bytes(writer.build(chunks))


def fixture_v100(path):
    """A version-100 geometry TOC of depth 2 with stored chunks; beside it
    the same TOC's version-140 body as every writer writes it."""
    writer, chunks = stored_toc("Geom", 2, version=100)
    path.write_bytes(writer.build(chunks))
    kind, depth, stubs, _, goal = writer.tocs[0]
    Path(str(path) + ".v140").write_bytes(toc_body(kind, depth, stubs, 140, goal))


def fixture_unknown(path):
    """An unknown TOC type with its u32 length and bytes before a Tex TOC."""
    writer, chunks = stored_toc("Tex", 2)
    real = writer.build(chunks)
    skipped = b"Wobble" + struct.pack("<I", 7) + b"1234567"
    insert = bytes([len(b"Wobble")]) + skipped
    # The TOC count becomes 2 and every offset moves by the inserted bytes.
    for stub in writer.tocs[0][2]:
        stub.offset += len(insert)
    body = writer.header_bytes()[5:]
    path.write_bytes(struct.pack("<IB", FOURCC, 2) + insert + body + real[len(writer.header_bytes()):])


def fixture_bad_frames(path):
    """A Geom TOC of depth 2 whose five stubs are: good; a frame length one
    short of the stub's; a wrong head sentinel; a stub length past the end;
    a wrong tail sentinel."""
    writer = AtlasWriter()
    stubs = writer.add("Geom", 2)
    good = payload("Geom", payload_text("Geom", (0, 0, 0)))
    chunks = [
        (stubs[0], frame("Geom", good)),
        (stubs[1], frame("Geom", good, length=len(good) - 1)),
        (stubs[2], frame("Geom", good, head=0x12345678)),
        (stubs[3], frame("Geom", good)),
        (stubs[4], frame("Geom", good, tail=0)),
    ]
    data = bytearray(writer.build(chunks))
    stubs[3].length = 1 << 20  # lies: the frame is far shorter
    path.write_bytes(writer.header_bytes() + bytes(data[len(writer.header_bytes()):]))


def fixture_bad_tile(path):
    """A Tex TOC of depth 2, every stub stored; the chunk of (1 @ 1, 0) has a
    wrong head sentinel."""
    writer, chunks = stored_toc("Tex", 2)
    damaged = node_index(1, 1, 0)
    text = payload_text("Tex", (1, 1, 0))
    chunks[damaged] = (chunks[damaged][0], frame("Tex", payload("Tex", text), head=0x12345678))
    path.write_bytes(writer.build(chunks))


def fixture_shared_frame(path):
    """A Geom TOC of depth 3 whose 21 stubs all name one frame."""
    writer = AtlasWriter()
    stubs = writer.add("Geom", 3)
    data = writer.build([(stubs[0], frame("Geom", payload("Geom", payload_text("Geom", (0, 0, 0)))))])
    for stub in stubs[1:]:
        stub.offset, stub.length = stubs[0].offset, stubs[0].length
    path.write_bytes(writer.header_bytes() + data[len(writer.header_bytes()):])


def fixture_overlapping_frames(path):
    """A Tex TOC of depth 2 (stubs 0 and 1 stored) and a Geom TOC of depth 1
    whose root names a frame that starts inside the Tex root's frame."""
    writer = AtlasWriter()
    tex = writer.add("Tex", 2)
    geom = writer.add("Geom", 1)
    chunks = [(tex[i], frame("Tex", payload("Tex", payload_text("Tex", nodes(2)[i])))) for i in range(2)]
    data = writer.build(chunks)
    geom[0].offset, geom[0].length = tex[0].offset + 8, tex[0].length
    path.write_bytes(writer.header_bytes() + data[len(writer.header_bytes()):])


def fixture_big_config(path, entries):
    """A Config TOC of one slot "schema" whose chunk holds that many entries."""
    writer = AtlasWriter()
    stubs = writer.add("Config", 0, count=1)
    stubs[0].name = b"schema"
    body = makeAtlasPayloads.config_payload([("name%d" % i, "value%d" % i) for i in range(entries)])
    path.write_bytes(writer.build([(stubs[0], frame("Config", body))]))


def write_fixture(path, data):
    path.write_bytes(data)


def fixtures(folder):
    folder = Path(folder)
    folder.mkdir(parents=True, exist_ok=True)
    fixture_three(folder / "three.atlas")
    fixture_v100(folder / "v100.atlas")
    fixture_unknown(folder / "unknown.atlas")
    fixture_bad_frames(folder / "badFrames.atlas")
    fixture_bad_tile(folder / "badTile.atlas")
    fixture_shared_frame(folder / "sharedFrame.atlas")
    fixture_overlapping_frames(folder / "overlappingFrames.atlas")
    fixture_big_config(folder / "config1024.atlas", 1024)
    fixture_big_config(folder / "config1025.atlas", 1025)
    write_fixture(folder / "badFourcc.atlas", b"ATLZ" + (folder / "three.atlas").read_bytes()[4:])
    three = (folder / "three.atlas").read_bytes()
    write_fixture(folder / "shortToc.atlas", three[:5 + 5 + 16 + 3 * 37])
    write_fixture(folder / "shortName.atlas", struct.pack("<IB", FOURCC, 1) + b"\x06Ge")
    write_fixture(folder / "wrongCount.atlas",
                  header([(b"Geom", toc_body("Geom", 3, [Stub()] * 20))]))
    write_fixture(folder / "deepTree.atlas",
                  header([(b"Tex", toc_body("Tex", 16, [], count=level_base(16)))]))
    write_fixture(folder / "hugeCount.atlas",
                  header([(b"Config", toc_body("Config", 0, [], count=0x10000000))]))
    write_fixture(folder / "unknownPastEnd.atlas",
                  struct.pack("<IB", FOURCC, 1) + b"\x03Foo" + struct.pack("<I", 1000) + b"xy")
    write_fixture(folder / "longName.atlas",
                  header([(b"Config", toc_body("Config", 0, [Stub(name=b"n" * 128)]))]))
    write_fixture(folder / "badGeomSentinel.atlas",
                  header([(b"Geom", toc_body("Geom", 1, [Stub()])[:-1] + b"\xd1")]))


# --- collision terrains ----------------------------------------------------------------

def mesh_at(dx, dy, scale, version, collision):
    """The payload fixture mesh (0..20 square) scaled and moved by (dx, dy);
    its collision data holds as it is, heights being unchanged."""
    vertices, indices = makeAtlasPayloads.fixture_mesh()
    for v in vertices:
        x, y, z = v['pos']
        v['pos'] = (dx + scale * x, dy + scale * y, z)
    bounds = (dx, dy, 0.0, dx + 20.0 * scale, dy + 20.0 * scale, 4.0)
    data = makeAtlasPayloads.fixture_collision(indices) if collision else None
    return makeAtlasPayloads.mesh_payload(version, vertices, indices, 3, bounds, data), bounds


def collision_terrain(depth, version=140, missing=()):
    """A geometry TOC of depth 1 or 2 over 0..40: the leaves (the 20 x 20
    quadrants, or the whole square at depth 1) carry collision data, the
    root of a deeper tree does not; stubs in missing store nothing."""
    writer = AtlasWriter()
    stubs = writer.add("Geom", depth, version=version)
    chunks = []
    for i, (level, x, y) in enumerate(nodes(depth)):
        leaf = level == depth - 1
        scale = 2.0 if level == 0 else 1.0
        body, bounds = mesh_at(20.0 * x, 20.0 * y, scale, version, leaf and version >= 120)
        stubs[i].bounds = bounds
        if i not in missing:
            chunks.append((stubs[i], frame("Geom", body)))
    return writer.build(chunks)


def collision_terrains(folder):
    folder = Path(folder)
    folder.mkdir(parents=True, exist_ok=True)
    write_fixture(folder / "one.atlas", collision_terrain(1))
    write_fixture(folder / "four.atlas", collision_terrain(2))
    write_fixture(folder / "four120.atlas", collision_terrain(2, version=120))
    write_fixture(folder / "noCollision.atlas", collision_terrain(2, version=110))
    write_fixture(folder / "leafMissing.atlas", collision_terrain(2, missing=(3,)))


def main(argv):
    if len(argv) == 3 and argv[1] == "fixtures":
        fixtures(argv[2])
    elif len(argv) == 3 and argv[1] == "collision":
        collision_terrains(argv[2])
    elif len(argv) == 4 and argv[1] == "geom":
        writer, chunks = stored_toc("Geom", int(argv[2]))
        Path(argv[3]).write_bytes(writer.build(chunks))
    else:
        sys.stderr.write(__doc__)
        return 2
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
