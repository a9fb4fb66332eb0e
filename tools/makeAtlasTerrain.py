#!/usr/bin/env python3
"""The streamed terrain test terrain, written byte by byte, and readings of it.

  makeAtlasTerrain.py write ROOT      writes ROOT/vexa/data/terrains/atlasTest/:
                                      unique.atlas, blender.atlas, detail.png,
                                      blend0.png .. blend3.png
  makeAtlasTerrain.py variants DIR    writes the schema variants of the
                                      terrain object's tests into DIR (see
                                      VARIANTS)
  makeAtlasTerrain.py heights FILE    reads "x y" lines on stdin and prints the
                                      height of the file's leaf geometry there
                                      (object space), one line each
  makeAtlasTerrain.py lod FILE        reads camera lines on stdin and prints the
                                      chunks a fresh level-of-detail walk queues

The terrain is 256 x 256 units: height(x, y) = 20 + 8 sin(x / 23) cos(y / 31)
+ 0.05 x. Geometry TOC of depth 3: chunk (L, x, y) covers object x from
x * 256 / 2^L and y from y * 256 / 2^L with a 17 x 17 vertex grid (texture
coordinate s = x / 256, t = y / 256) and a depth-3 collision quadtree.

"unique": one texture TOC of depth 4, 128-texel RGB tiles (a 1024-texel
image); tile (d, x, y) holds texel rows (t) from 128 x and columns (s) from
128 y. The colour is one of four by quadrant: s < 0.5 and t < 0.5 red,
s >= 0.5 and t < 0.5 green, s < 0.5 and t >= 0.5 blue, the rest yellow.

"blender": an opacity TOC (slot 0, depth 3, 64-texel RGBA tiles: the weight
of the quadrant's source image is 255, the others 0), a shadow TOC (slot 1,
depth 2, 64-texel white tiles), virtual size 1024 and four 16 x 16 source
images of the quadrant colours.
"""
import math
import struct
import sys
import zlib
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import makeAtlas  # noqa: E402
import makeAtlasPayloads as payloads  # noqa: E402

SIZE = 256.0
GEOM_DEPTH = 3
GRID = 16
COLLISION_DEPTH = 3
QUADRANTS = [(200, 40, 40), (40, 180, 40), (40, 60, 200), (220, 200, 40)]
FOLDER = "vexa/data/terrains/atlasTest"


def height(x, y):
    return 20.0 + 8.0 * math.sin(x / 23.0) * math.cos(y / 31.0) + 0.05 * x


def normal(x, y):
    dx = 8.0 / 23.0 * math.cos(x / 23.0) * math.cos(y / 31.0) + 0.05
    dy = -8.0 / 31.0 * math.sin(x / 23.0) * math.sin(y / 31.0)
    length = math.sqrt(dx * dx + dy * dy + 1.0)
    return (-dx / length, -dy / length, 1.0 / length)


def f32(value):
    return struct.unpack("<f", struct.pack("<f", value))[0]


# --- geometry ------------------------------------------------------------------------

def chunk_mesh(level, x, y):
    side = SIZE / 2 ** level
    x0, y0 = x * side, y * side
    vertices = []
    for j in range(GRID + 1):
        for i in range(GRID + 1):
            px, py = x0 + i * side / GRID, y0 + j * side / GRID
            tex = (px / SIZE, py / SIZE)
            # The morph targets are offsets: none here.
            vertices.append({"pos": (px, py, height(px, py)), "tex": tex, "texMorph": (0.0, 0.0),
                             "posMorph": (0.0, 0.0, 0.0), "normal": normal(px, py)})
    indices = []
    for j in range(GRID):
        for i in range(GRID):
            a = j * (GRID + 1) + i
            # Clockwise seen from above: the side the terrain's pass draws.
            indices += [a, a + GRID + 2, a + 1, a, a + GRID + 1, a + GRID + 2]
    return vertices, indices


def bounds_of(vertices):
    xs = [f32(v["pos"][0]) for v in vertices]
    ys = [f32(v["pos"][1]) for v in vertices]
    zs = [f32(v["pos"][2]) for v in vertices]
    return (min(xs), min(ys), min(zs), max(xs), max(ys), max(zs))


def collision(vertices, indices, bounds):
    """The collision quadtree: cell (cx, cy) lists every triangle whose box
    seen from above touches the cell; nodes hold the lowest and highest z."""
    n = 2 ** (COLLISION_DEPTH - 1)
    low_x, low_y, _, high_x, high_y, _ = bounds
    width, depth = (high_x - low_x) / n, (high_y - low_y) / n
    cells = {}
    for cx in range(n):
        for cy in range(n):
            x0, x1 = low_x + cx * width, low_x + (cx + 1) * width
            y0, y1 = low_y + cy * depth, low_y + (cy + 1) * depth
            listed, zs = [], []
            for t in range(0, len(indices), 3):
                ps = [vertices[indices[t + k]]["pos"] for k in range(3)]
                if (min(p[0] for p in ps) <= x1 and max(p[0] for p in ps) >= x0 and
                        min(p[1] for p in ps) <= y1 and max(p[1] for p in ps) >= y0):
                    listed.append(t)
                    zs += [p[2] for p in ps]
            cells[(cx, cy)] = (listed, (min(zs), max(zs)))
    nodes = [None] * makeAtlas.level_base(COLLISION_DEPTH)
    for level in range(COLLISION_DEPTH - 1, -1, -1):
        span = n >> level
        for x in range(2 ** level):
            for y in range(2 ** level):
                zs = [cells[(cx, cy)][1] for cx in range(x * span, (x + 1) * span)
                      for cy in range(y * span, (y + 1) * span)]
                nodes[makeAtlas.node_index(level, x, y)] = (min(z[0] for z in zs),
                                                            max(z[1] for z in zs))
    table, lists = [], []
    for cx in range(n):
        for cy in range(n):
            table.append(len(lists))
            lists += cells[(cx, cy)][0] + [0xFFFF]
    out = struct.pack("<BI", 0xDF, COLLISION_DEPTH)
    out += b"".join(struct.pack("<ff", lo, hi) for lo, hi in nodes)
    out += struct.pack("<I", len(table)) + struct.pack("<%dH" % len(table), *table)
    out += struct.pack("<I", len(lists)) + struct.pack("<%dH" % len(lists), *lists)
    return out


GEOMETRY_CACHE = {}


def add_geometry(writer, chunks):
    stubs = writer.add("Geom", GEOM_DEPTH)
    for index, (level, x, y) in enumerate(makeAtlas.nodes(GEOM_DEPTH)):
        if index not in GEOMETRY_CACHE:
            vertices, indices = chunk_mesh(level, x, y)
            bounds = bounds_of(vertices)
            body = payloads.mesh_payload(140, vertices, indices, 0, bounds,
                                         collision(vertices, indices, bounds))
            GEOMETRY_CACHE[index] = (bounds, makeAtlas.frame("Geom", body))
        stubs[index].bounds, framed = GEOMETRY_CACHE[index]
        chunks.append((stubs[index], framed))


# --- texture ---------------------------------------------------------------------------

def png_bytes(width, height_, pixel, alpha=False):
    channels = 4 if alpha else 3
    rows = b"".join(b"\x00" + b"".join(bytes(pixel(c, r)[:channels]) for c in range(width))
                    for r in range(height_))
    header = struct.pack(">IIBBBBB", width, height_, 8, 6 if alpha else 2, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + payloads.png_chunk(b"IHDR", header)
            + payloads.png_chunk(b"IDAT", zlib.compress(rows, 9)) + payloads.png_chunk(b"IEND", b""))


def quadrant(s, t):
    return (1 if s >= 0.5 else 0) + (2 if t >= 0.5 else 0)


def add_texture(writer, chunks, depth, tile, pixel, alpha=False):
    """A texture TOC whose level-d image is tile x 2^d texels wide and whose
    texel (row, column) of level d is pixel(s, t) at the texel's centre."""
    stubs = writer.add("Tex", depth)
    for index, (level, x, y) in enumerate(makeAtlas.nodes(depth)):
        width = tile * 2 ** level

        def texel(c, r, x=x, y=y, width=width):
            return pixel((y * tile + c + 0.5) / width, (x * tile + r + 0.5) / width)
        chunks.append((stubs[index],
                       makeAtlas.frame("Tex", payloads.tex_payload(1, png_bytes(tile, tile, texel, alpha)))))


def add_config(writer, chunks, entries, name=b"schema"):
    stubs = writer.add("Config", 0, count=1)
    stubs[0].name = name
    chunks.append((stubs[0], makeAtlas.frame("Config", payloads.config_payload(entries))))


def unique_atlas(entries=(("type", "unique"),), texture=True, geometry=True, name=b"schema"):
    writer, chunks = makeAtlas.AtlasWriter(), []
    if geometry:
        add_geometry(writer, chunks)
    if texture:
        add_texture(writer, chunks, 4, 128, lambda s, t: QUADRANTS[quadrant(s, t)])
    add_config(writer, chunks, list(entries), name)
    return writer.build(chunks)


def blender_entries(images=4):
    entries = [("type", "blender"), ("opacityMapSlot", "0"), ("shadowMapSlot", "1"),
               ("virtualTexSize", "1024"), ("sourceImageCount", str(images))]
    return entries + [("sourceImage%d" % i, "%s/blend%d.png" % (FOLDER, i)) for i in range(images)]


def blender_atlas(entries=None):
    writer, chunks = makeAtlas.AtlasWriter(), []
    add_geometry(writer, chunks)

    def weights(s, t):
        w = [0, 0, 0, 0]
        w[quadrant(s, t)] = 255
        return tuple(w)
    add_texture(writer, chunks, 3, 64, weights, alpha=True)
    add_texture(writer, chunks, 2, 64, lambda s, t: (255, 255, 255))
    add_config(writer, chunks, blender_entries() if entries is None else entries)
    return writer.build(chunks)


def without(entries, *names):
    return [e for e in entries if e[0] not in names]


def replaced(entries, name, value):
    return [(n, value if n == name else v) for n, v in entries]


# The schema variants: file name -> bytes (made on demand).
VARIANTS = {
    "noSchema.atlas": lambda: unique_atlas(name=b"other"),
    "noType.atlas": lambda: unique_atlas(entries=(("kind", "unique"),)),
    "unknownType.atlas": lambda: unique_atlas(entries=(("type", "marble"),)),
    "uniqueNoTex.atlas": lambda: unique_atlas(texture=False),
    "noGeometry.atlas": lambda: unique_atlas(geometry=False),
    "blenderNoSlots.atlas": lambda: blender_atlas(without(blender_entries(), "shadowMapSlot")),
    "blenderBadSlot.atlas": lambda: blender_atlas(replaced(blender_entries(), "shadowMapSlot", "5")),
    "blenderZeroSize.atlas": lambda: blender_atlas(replaced(blender_entries(), "virtualTexSize", "0")),
    "blenderNoCount.atlas": lambda: blender_atlas(without(blender_entries(), "sourceImageCount")),
    "blenderMissingImage.atlas": lambda: blender_atlas(
        without(replaced(blender_entries(), "sourceImageCount", "2"), "sourceImage1")),
}


def variants(folder):
    folder = Path(folder)
    folder.mkdir(parents=True, exist_ok=True)
    for name, make in VARIANTS.items():
        (folder / name).write_bytes(make())


def write(root):
    folder = Path(root) / FOLDER
    folder.mkdir(parents=True, exist_ok=True)
    (folder / "unique.atlas").write_bytes(unique_atlas())
    (folder / "blender.atlas").write_bytes(blender_atlas())
    (folder / "detail.png").write_bytes(
        png_bytes(16, 16, lambda c, r: (128 + 8 * ((c + r) % 2),) * 3))
    for i, colour in enumerate(QUADRANTS):
        (folder / ("blend%d.png" % i)).write_bytes(png_bytes(16, 16, lambda c, r, k=colour: k))


# --- readings of a written file -----------------------------------------------------------

def read_geometry(path):
    """{(level, x, y): (bounds, vertices, indices)} of the file's first
    geometry TOC, parsed from the bytes."""
    data = Path(path).read_bytes()
    fourcc, count = struct.unpack_from("<IB", data, 0)
    assert fourcc == makeAtlas.FOURCC
    pos = 5
    name_length = data[pos]
    name = data[pos + 1:pos + 1 + name_length]
    assert name == b"Geom", name
    pos += 1 + name_length
    _, depth, stub_count, version = struct.unpack_from("<IIII", data, pos)
    pos += 16
    chunks = {}
    for index in range(stub_count):
        offset, length, _ = struct.unpack_from("<III", data, pos)
        bounds = struct.unpack_from("<6f", data, pos + 12)
        pos += 37
        level, x, y = makeAtlas.nodes(depth)[index]
        body = data[offset + 12:offset + length - 4]
        p = 4 + 24
        index_count, _ = struct.unpack_from("<II", body, p)
        p += 8
        indices = struct.unpack_from("<%dH" % index_count, body, p)
        p += 2 * index_count
        (vertex_count,) = struct.unpack_from("<I", body, p)
        p += 4
        vertices = [struct.unpack_from("<3f", body, p + 52 * k) for k in range(vertex_count)]
        chunks[(level, x, y)] = (bounds, vertices, indices)
    return depth, chunks


def surface_height(depth, chunks, x, y):
    """The height of the leaf triangle under (x, y), None outside."""
    leaf = depth - 1
    best = None
    for (level, cx, cy), (bounds, vertices, indices) in chunks.items():
        if level != leaf or not (bounds[0] <= x <= bounds[3] and bounds[1] <= y <= bounds[4]):
            continue
        for t in range(0, len(indices), 3):
            a, b, c = (vertices[indices[t + k]] for k in range(3))
            det = (b[1] - c[1]) * (a[0] - c[0]) + (c[0] - b[0]) * (a[1] - c[1])
            if det == 0:
                continue
            w0 = ((b[1] - c[1]) * (x - c[0]) + (c[0] - b[0]) * (y - c[1])) / det
            w1 = ((c[1] - a[1]) * (x - c[0]) + (a[0] - c[0]) * (y - c[1])) / det
            w2 = 1.0 - w0 - w1
            if min(w0, w1, w2) >= -1e-6:
                z = w0 * a[2] + w1 * b[2] + w2 * c[2]
                best = z if best is None else max(best, z)
    return best


# --- the level-of-detail oracle -------------------------------------------------------

def lod_queue(depth, chunks, camera, matrix, frustum, far, lod_scale=50.0):
    """The stubs (level, x, y) a fresh instance table queues in one frame when
    every chunk is resident, from the walk's formulas: a stub splits when its
    distance asks for a value above its level's range and its children exist;
    the frustum (planes through the camera and the near rectangle's corners,
    as the culler builds them) and the far distance cull."""
    left, right, bottom, top, near = frustum

    def mul(p):
        m = matrix
        return (m[0] * p[0] + m[1] * p[1] + m[2] * p[2] + m[3],
                m[4] * p[0] + m[5] * p[1] + m[6] * p[2] + m[7],
                m[8] * p[0] + m[9] * p[1] + m[10] * p[2] + m[11])
    cam = (matrix[3], matrix[7], matrix[11])
    k = 1000.0
    tl, bl = mul((left * k, near * k, top * k)), mul((left * k, near * k, bottom * k))
    tr, br = mul((right * k, near * k, top * k)), mul((right * k, near * k, bottom * k))

    def plane(p1, p2, p3):
        u = [p1[i] - p2[i] for i in range(3)]
        v = [p3[i] - p2[i] for i in range(3)]
        n = (u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0])
        length = math.sqrt(sum(c * c for c in n))
        n = tuple(c / length for c in n)
        return n + (-sum(n[i] * p2[i] for i in range(3)),)
    planes = [plane(cam, tl, bl), plane(cam, br, tr), plane(cam, tr, tl), plane(cam, bl, br)]

    def box_dist(b):
        d = 0.0
        for i in range(3):
            c = camera[i]
            g = b[i] - c if c < b[i] else (c - b[i + 3] if c > b[i + 3] else 0.0)
            d += g * g
        return math.sqrt(d)

    def outside(b):
        for p in planes:
            far_corner = [b[i + 3] if p[i] > 0 else b[i] for i in range(3)]
            if sum(p[i] * far_corner[i] for i in range(3)) + p[3] + 1.0 <= 0:
                return True
        return box_dist(b) >= far

    def compute_lod(b):
        r = max(box_dist(b) / lod_scale, 0.00001)
        return max(0, min(65535, depth * 256 - int(r * 256) - 1))

    queued = []
    stack = [(0, 0, 0)]
    while stack:
        level, x, y = stack.pop()
        bounds = chunks[(level, x, y)][0]
        if outside(bounds):
            continue
        if level + 1 < depth and compute_lod(bounds) >= (level + 1) * 256:
            stack += [(level + 1, 2 * x + i, 2 * y + j) for i in (0, 1) for j in (0, 1)]
        else:
            queued.append((level, x, y))
    return sorted(queued)


def main(argv):
    if len(argv) == 3 and argv[1] == "write":
        write(argv[2])
    elif len(argv) == 3 and argv[1] == "variants":
        variants(argv[2])
    elif len(argv) == 3 and argv[1] == "heights":
        depth, chunks = read_geometry(argv[2])
        for line in sys.stdin:
            x, y = (float(v) for v in line.split())
            z = surface_height(depth, chunks, x, y)
            print("none" if z is None else repr(z))
    elif len(argv) == 3 and argv[1] == "lod":
        depth, chunks = read_geometry(argv[2])
        # Each line: camera x y z, 16 matrix elements, left right bottom top near, far.
        for line in sys.stdin:
            v = [float(f) for f in line.split()]
            queued = lod_queue(depth, chunks, v[0:3], v[3:19], v[19:24], v[24])
            print(" ".join("%d,%d,%d" % q for q in queued))
    else:
        sys.stderr.write(__doc__)
        return 2
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
