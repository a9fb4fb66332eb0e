#!/usr/bin/env bash
# Draws the mod's shapes in solid colours: "holder.dts", a 2-unit box with a
# node "mount0" at (1.5, 0, 0), textured red; "gun.dts", a 0.6-unit box with
# its "mountPoint" at its centre and a "muzzlePoint" at (0, 0.3, 0),
# textured green; "blast.dts", a 1.6-unit box textured blue with a 20 s
# "ambient" sequence (the explosion's shape and its animation, which sets
# how long it shows); each with its texture beside it. Then the flat
# terrain of the mod (every height 10 units, one material "Default").
# Usage: prepare.sh IMAGES-FOLDER
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
mkdir -p "$1"
python3 - "$1" "$here/../../../tools" <<'PY'
import os
import struct
import sys
import zlib

out, tools = sys.argv[1], sys.argv[2]
sys.path.insert(0, tools)
import dtsWriter  # noqa: E402

# Clockwise seen from outside, corners numbered by bits x, y, z.
BOX = [0, 1, 2, 1, 3, 2, 4, 6, 5, 5, 6, 7, 0, 4, 1, 1, 4, 5,
       2, 3, 6, 3, 7, 6, 0, 2, 4, 2, 6, 4, 1, 5, 3, 3, 5, 7]


def png(path, rgb):
    raw = b"".join(b"\x00" + bytes(rgb) * 4 for _ in range(4))
    chunk = lambda kind, body: (struct.pack(">I", len(body)) + kind + body +
                                struct.pack(">I", zlib.crc32(kind + body) & 0xffffffff))
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", 4, 4, 8, 2, 0, 0, 0)) +
                chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))


def box(half, texture, nodes, translations, sequence=None):
    verts = [(half if i & 1 else -half, half if i & 2 else -half, half if i & 4 else -half)
             for i in range(8)]
    names = [n for n in nodes] + ["body", "detail2"] + ([sequence] if sequence else [])
    sequences = ([{"name": len(names) - 1, "flags": 0x10, "numKeyframes": 1, "duration": 20.0}]
                 if sequence else [])
    return {
        "sequences": sequences,
        "names": names,
        "nodes": [(i, -1 if i == 0 else 0) for i in range(len(nodes))],
        "defaultTranslations": translations,
        "objects": [(len(nodes), 1, 0, 0)],
        "subshapes": [(0, 0, 0, len(nodes), 1, 0)],
        "details": [(len(nodes) + 1, 0, 0, 2.0, 0, -1)],
        "bounds": (-half, -half, -half, half, half, half),
        "radius": half * 1.8,
        "objectStates": [(1.0, 0, 0)],
        "meshes": [{"kind": 0, "verts": verts, "tverts": [(0, 0)] * 8, "primitives": [(0, 36, 0)],
                    "indices": BOX, "bounds": (-half,) * 3 + (half,) * 3, "radius": half * 1.8}],
        "materials": [{"name": texture + ".png"}],
    }


shapes = {
    "holder": (box(1.0, "holder", ["root", "mount0"], [(0, 0, 0), (1.5, 0, 0)]), (220, 30, 30)),
    "gun": (box(0.3, "gun", ["root", "mountPoint", "muzzlePoint"], [(0, 0, 0), (0, 0, 0), (0, 0.3, 0)]),
            (30, 220, 30)),
    "blast": (box(0.8, "blast", ["root"], [(0, 0, 0)], "ambient"), (30, 30, 220)),
}
for name, (shape, rgb) in shapes.items():
    with open(os.path.join(out, name + ".dts"), "wb") as f:
        f.write(dtsWriter.write(shape))
    png(os.path.join(out, name + ".png"), rgb)

names = [b"Default"] + [b""] * 7
with open(os.path.join(out, "flat.ter"), "wb") as f:
    f.write(bytes([3]))
    f.write(struct.pack("<H", 320) * 65536)
    f.write(bytes(65536))
    for name in names:
        f.write(bytes([len(name)]) + name)
    f.write(bytes([255]) * 65536)
    f.write(struct.pack("<I", 0) * 2)
PY
