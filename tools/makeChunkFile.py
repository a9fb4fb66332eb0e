#!/usr/bin/env python3
"""First-generation chunk files (".chu"), written and checked byte by byte
from the layout, independently of the client's reader and writer.

  makeChunkFile.py fixtures DIR   good and damaged files for the tests
  makeChunkFile.py seeds DIR      small files for the fuzz target's corpus
  makeChunkFile.py check FILE     reads FILE strictly; prints one line per
                                  chunk and "OK", or "ERROR ..." lines
  makeChunkFile.py terrain FILE D one good file of depth D (a gentle slope,
                                  leaf chunks 16 units): a terrain to look at

Layout (little-endian):
  header, 28 bytes: tag "CHU3", u16 400, u16 depth D, f32 base max error,
    f32 vertical scale, f32 leaf chunk size, u32 chunk count (4^D-1)/3,
    u32 collision depth C
  chunk records, 37 bytes each, in pre-order (a chunk, then its children's
    subtrees in order 0..3; child c of (L, x, y) is (L+1, 2x + (c & 1),
    2y + (c >> 1))): u32 0xDEADBEEF, u32 label (4^L-1)/3 + y*2^L + x,
    s32 neighbours (+x, -y, -x, +y; -1 outside), u8 level, s16 x, s16 y,
    s16 min height, s16 max height, u32 mesh record offset
  mesh record: u32 0xBEEF1234, u16 n, n x (s16 x, y, height, delta),
    u32 m, m x u16 index, u32 m/3, u8 collision flag, [collision block],
    u32 0xB1E2E3F4
  collision block: (4^C-1)/3 x (s16 min, s16 max) nodes, node (L, i, j) at
    (4^L-1)/3 + i*2^L + j; u32 0xB33FD34D; G*G u16 cell starts (cell (i, j)
    at i*G + j, G = 2^(C-1)); u32 list length; list u16, runs closed by
    0xFFFF
"""
import math
import os
import struct
import sys

CHUNK_SENTINEL = 0xDEADBEEF
MESH_SENTINEL = 0xBEEF1234
COLLISION_SENTINEL = 0xB33FD34D
POSTSCRIPT = 0xB1E2E3F4
LIST_END = 0xFFFF


def level_base(level):
    return (4 ** level - 1) // 3


def label_of(level, x, y):
    return level_base(level) + y * (1 << level) + x


def node_of(level, i, j):
    return level_base(level) + i * (1 << level) + j


def neighbours_of(level, x, y):
    n = 1 << level
    out = []
    for dx, dy in ((1, 0), (0, -1), (-1, 0), (0, 1)):
        nx, ny = x + dx, y + dy
        out.append(label_of(level, nx, ny) if 0 <= nx < n and 0 <= ny < n else -1)
    return out


def pre_order(depth, level=0, x=0, y=0):
    yield level, x, y
    if level + 1 < depth:
        for c in range(4):
            yield from pre_order(depth, level + 1, 2 * x + (c & 1), 2 * y + (c >> 1))


# --- writing --------------------------------------------------------------------------------


class Mesh:
    """A k x k grid of quads over the chunk, two triangles each, with heights
    from height(i, j) (raw units) at the (k+1)^2 grid points; clockwise seen
    from above (the side the terrain's pass draws) when asked."""

    def __init__(self, k, height, clockwise=False):
        self.verts = []
        for i in range(k + 1):
            for j in range(k + 1):
                q = lambda a: -16384 + a * 32768 // k
                self.verts.append([q(i), q(j), height(i, j), 0])
        self.indices = []
        for i in range(k):
            for j in range(k):
                a = i * (k + 1) + j
                b, c, d = a + k + 1, a + 1, a + k + 2
                self.indices += [a, c, b, c, d, b] if clockwise else [a, b, c, c, b, d]
        self.k = k

    def heights(self):
        return [v[2] for v in self.verts]


def collision_block(mesh, depth):
    """Nodes, cell starts and list: each triangle listed in every cell its
    horizontal bounds reach."""
    grid = 1 << (depth - 1)
    cells = [[] for _ in range(grid * grid)]
    ranges = [[32767, -32768] for _ in range(grid * grid)]
    for p in range(0, len(mesh.indices) - 2, 3):
        corners = [mesh.verts[mesh.indices[p + k]] for k in range(3)]
        to_cell = lambda q: (q + 16384) * grid / 32768.0
        lo = [to_cell(min(c[a] for c in corners)) for a in (0, 1)]
        hi = [to_cell(max(c[a] for c in corners)) for a in (0, 1)]
        for i in range(max(0, math.floor(lo[0])), min(grid, math.ceil(hi[0]))):
            for j in range(max(0, math.floor(lo[1])), min(grid, math.ceil(hi[1]))):
                cells[i * grid + j].append(p)
                r = ranges[i * grid + j]
                r[0] = min([r[0]] + [c[2] for c in corners])
                r[1] = max([r[1]] + [c[2] for c in corners])
    nodes = [None] * level_base(depth)
    for i in range(grid):
        for j in range(grid):
            nodes[node_of(depth - 1, i, j)] = ranges[i * grid + j]
    for level in range(depth - 2, -1, -1):
        for i in range(1 << level):
            for j in range(1 << level):
                kids = [nodes[node_of(level + 1, 2 * i + a, 2 * j + b)] for a in (0, 1) for b in (0, 1)]
                nodes[node_of(level, i, j)] = [min(k[0] for k in kids), max(k[1] for k in kids)]
    starts, entries = [], []
    for cell in cells:
        starts.append(len(entries))
        entries += cell + [LIST_END]
    return nodes, starts, entries


def mesh_record(mesh, collision, depth, damage=None):
    out = bytearray(struct.pack('<IH', MESH_SENTINEL, len(mesh.verts)))
    for v in mesh.verts:
        out += struct.pack('<4h', *v)
    indices = list(mesh.indices)
    if damage == 'bad_index':
        indices[4] = len(mesh.verts)
    if damage == 'no_indices':
        indices = []
    count = 0xFFFFFFF0 if damage == 'huge_indices' else len(indices)
    out += struct.pack('<I', count) + struct.pack('<%dH' % len(indices), *indices)
    out += struct.pack('<IB', len(indices) // 3, 2 if damage == 'bad_flag' else int(collision))
    if collision:
        nodes, starts, entries = collision_block(mesh, depth)
        if damage == 'bad_list':
            entries[0] = len(mesh.indices) - 2
        if damage == 'bad_start':
            starts[-1] = len(entries)
        if damage == 'open_list':
            entries = entries[:-1]
        for lo, hi in nodes:
            out += struct.pack('<2h', lo, hi)
        out += struct.pack('<I', COLLISION_SENTINEL if damage != 'bad_sent2' else 0)
        out += struct.pack('<%dH' % len(starts), *starts)
        out += struct.pack('<I', len(entries)) + struct.pack('<%dH' % len(entries), *entries)
    out += struct.pack('<I', 0 if damage == 'no_postscript' else POSTSCRIPT)
    if damage == 'bad_mesh_sentinel':
        out[0] ^= 0xFF
    return bytes(out)


def chunk_height(level, x, y, depth):
    """Heights of a chunk's grid point (i, j) of a 2 x 2 grid: a slope over the
    whole terrain, so that every chunk sits inside its parent's range."""
    size = 1 << (depth - 1 - level)  # leaves per chunk edge

    def height(i, j):
        gx = x * size + i * size / 2
        gy = y * size + j * size / 2
        return int(10 * gx + 3 * gy) - 20
    return height


def write_chu(path, depth, collision_depth=4, damage=None, count=None, vscale=0.5, leaf=16.0,
              clockwise=False):
    chunks = list(pre_order(depth))
    table = 28 + 37 * len(chunks)
    records = bytearray()
    entries = bytearray()
    for n, (level, x, y) in enumerate(chunks):
        leafy = level == depth - 1
        mesh = Mesh(2, chunk_height(level, x, y, depth), clockwise)
        offset = table + len(records)
        record_damage = damage if n == len(chunks) - 1 or depth == 1 else None
        records += mesh_record(mesh, leafy, min(max(collision_depth, 1), 4), record_damage)
        label = label_of(level, x, y)
        neighbours = neighbours_of(level, x, y)
        if damage == 'bad_label' and n == 2:
            label = len(chunks)
        if damage == 'twice_label' and n == 2:
            label = label_of(chunks[1][0], chunks[1][1], chunks[1][2])
        if damage == 'wild_neighbour' and n == 1:
            neighbours = [999, -5, -1, 0]
        sentinel = 0 if damage == 'bad_sentinel' and n == 1 else CHUNK_SENTINEL
        heights = mesh.heights()
        entries += struct.pack('<II4iBhhhhI', sentinel, label, *neighbours, level, x, y,
                               min(heights), max(heights), offset)
    header = struct.pack('<4sHHfffII', b'CHU3', 400, depth & 0xFFFF, 0.5, vscale, leaf,
                         len(chunks) if count is None else count, collision_depth)
    data = header + entries + records
    if damage == 'short_table':
        data = data[:28 + 37 * len(chunks) - 5]
    with open(path, 'wb') as f:
        f.write(data)


def write_fixtures(folder):
    os.makedirs(folder, exist_ok=True)
    p = lambda name: os.path.join(folder, name)
    write_chu(p('depth3.chu'), 3)
    write_chu(p('depth1.chu'), 1)
    write_chu(p('depth2.chu'), 2, collision_depth=2)
    write_chu(p('wild_neighbour.chu'), 2, damage='wild_neighbour')
    # Refused as a whole.
    write_chu(p('short_count.chu'), 3, count=20)
    write_chu(p('long_count.chu'), 2, count=6)
    write_chu(p('depth0.chu'), 1, count=0)
    with open(p('depth0.chu'), 'r+b') as f:
        f.seek(6)
        f.write(struct.pack('<H', 0))
    write_chu(p('depth16.chu'), 1, count=(4 ** 16 - 1) // 3)
    with open(p('depth16.chu'), 'r+b') as f:
        f.seek(6)
        f.write(struct.pack('<H', 16))
    write_chu(p('depth9_short.chu'), 1, count=(4 ** 9 - 1) // 3)
    with open(p('depth9_short.chu'), 'r+b') as f:
        f.seek(6)
        f.write(struct.pack('<H', 9))
    write_chu(p('collision0.chu'), 1, collision_depth=0)
    write_chu(p('collision9.chu'), 1, collision_depth=9)
    for damage in ('bad_sentinel', 'bad_label', 'twice_label', 'short_table'):
        write_chu(p(damage + '.chu'), 2, damage=damage)
    with open(p('short_header.chu'), 'wb') as f:
        f.write(b'CHU3' + struct.pack('<HH', 400, 1))
    # Header and tree good, the last chunk's mesh record damaged.
    for damage in ('bad_index', 'bad_list', 'bad_start', 'open_list', 'bad_mesh_sentinel',
                   'no_indices', 'huge_indices', 'bad_flag', 'bad_sent2', 'no_postscript'):
        write_chu(p('record_' + damage + '.chu'), 1, damage=damage)


def write_seeds(folder):
    os.makedirs(folder, exist_ok=True)
    write_chu(os.path.join(folder, 'depth1.chu'), 1)
    write_chu(os.path.join(folder, 'depth2.chu'), 2, collision_depth=2)
    write_chu(os.path.join(folder, 'depth2c4.chu'), 2)


# --- checking -------------------------------------------------------------------------------


class Reader:
    def __init__(self, data):
        self.data, self.at = data, 0

    def take(self, fmt):
        size = struct.calcsize('<' + fmt)
        if self.at + size > len(self.data):
            raise ValueError('cut short at %d' % self.at)
        values = struct.unpack_from('<' + fmt, self.data, self.at)
        self.at += size
        return values


def check_record(r, depth, collision_depth, level, errors, label):
    (sentinel, n) = r.take('IH')
    if sentinel != MESH_SENTINEL:
        errors.append('chunk %d: mesh sentinel %08x' % (label, sentinel))
    verts = [r.take('4h') for _ in range(n)]
    (m,) = r.take('I')
    indices = r.take('%dH' % m)
    (triangles, flag) = r.take('IB')
    if m == 0 or m % 3 or triangles != m // 3:
        errors.append('chunk %d: %d indices, %d triangles' % (label, m, triangles))
    if any(i >= n for i in indices):
        errors.append('chunk %d: index past %d vertices' % (label, n))
    for v in verts:
        if not (-16384 <= v[0] <= 16384 and -16384 <= v[1] <= 16384):
            errors.append('chunk %d: vertex %s outside the chunk' % (label, v))
            break
    if flag != (1 if level == depth - 1 else 0):
        errors.append('chunk %d: collision flag %d at level %d' % (label, flag, level))
    listed = 0
    if flag:
        count = level_base(collision_depth)
        nodes = [r.take('2h') for _ in range(count)]
        (sentinel,) = r.take('I')
        if sentinel != COLLISION_SENTINEL:
            errors.append('chunk %d: collision sentinel %08x' % (label, sentinel))
        grid = 1 << (collision_depth - 1)
        starts = r.take('%dH' % (grid * grid))
        (length,) = r.take('I')
        entries = r.take('%dH' % length)
        listed = check_collision(nodes, starts, entries, verts, indices, collision_depth, errors, label)
    (post,) = r.take('I')
    if post != POSTSCRIPT:
        errors.append('chunk %d: postscript %08x' % (label, post))
    return n, m, listed, verts


def check_collision(nodes, starts, entries, verts, indices, depth, errors, label):
    grid = 1 << (depth - 1)
    if not entries or entries[-1] != LIST_END:
        errors.append('chunk %d: list not closed' % label)
        return 0
    listed = set()
    for i in range(grid):
        for j in range(grid):
            at = starts[i * grid + j]
            lo, hi = 32767, -32768
            while entries[at] != LIST_END:
                e = entries[at]
                if e % 3 or e + 2 >= len(indices):
                    errors.append('chunk %d: list entry %d' % (label, e))
                    return 0
                corners = [verts[indices[e + k]] for k in range(3)]
                lo = min([lo] + [c[2] for c in corners])
                hi = max([hi] + [c[2] for c in corners])
                listed.add(e)
                at += 1
            if list(nodes[node_of(depth - 1, i, j)]) != [lo, hi]:
                errors.append('chunk %d: cell (%d, %d) range %s, its triangles %s'
                              % (label, i, j, nodes[node_of(depth - 1, i, j)], [lo, hi]))
    for level in range(depth - 1):
        for i in range(1 << level):
            for j in range(1 << level):
                kids = [nodes[node_of(level + 1, 2 * i + a, 2 * j + b)] for a in (0, 1) for b in (0, 1)]
                if list(nodes[node_of(level, i, j)]) != [min(k[0] for k in kids), max(k[1] for k in kids)]:
                    errors.append('chunk %d: node (%d, %d, %d) not its children\'s range'
                                  % (label, level, i, j))
    return len(listed)


def check(path):
    data = open(path, 'rb').read()
    errors = []
    r = Reader(data)
    tag, version, depth, _error, vscale, leaf, count, cdepth = r.take('4sHHfffII')
    if tag != b'CHU3' or version != 400:
        errors.append('tag %r version %d' % (tag, version))
    if count != level_base(depth):
        errors.append('count %d for depth %d' % (count, depth))
    print('header depth %d count %d collision %d vscale %g leaf %g' % (depth, count, cdepth, vscale, leaf))
    for n, (level, x, y) in enumerate(pre_order(depth)):
        sentinel, label, e, s, w, nn, lv, cx, cy, lo, hi, offset = r.take('II4iBhhhhI')
        want = (CHUNK_SENTINEL, label_of(level, x, y), neighbours_of(level, x, y), level, x, y)
        got = (sentinel, label, [e, s, w, nn], lv, cx, cy)
        if got != want:
            errors.append('record %d: %s, expected %s' % (n, got, want))
        if offset < 28 + 37 * count or offset >= len(data):
            errors.append('record %d: offset %d' % (n, offset))
            continue
        rr = Reader(data)
        rr.at = offset
        try:
            nv, m, listed, verts = check_record(rr, depth, cdepth, level, errors, label)
        except ValueError as err:
            errors.append('chunk %d: %s' % (label, err))
            continue
        heights = [v[2] for v in verts]
        if heights and (min(heights) != lo or max(heights) != hi):
            errors.append('chunk %d: range %d..%d, vertices %d..%d' % (label, lo, hi, min(heights), max(heights)))
        print('chunk %d level %d x %d y %d min %d max %d verts %d indices %d listed %d'
              % (label, level, x, y, lo, hi, nv, m, listed))
    for line in errors:
        print('ERROR ' + line)
    if not errors:
        print('OK')
    return 0 if not errors else 1


def main(argv):
    if len(argv) == 3 and argv[1] == 'fixtures':
        write_fixtures(argv[2])
        return 0
    if len(argv) == 3 and argv[1] == 'seeds':
        write_seeds(argv[2])
        return 0
    if len(argv) == 3 and argv[1] == 'check':
        return check(argv[2])
    if len(argv) == 4 and argv[1] == 'terrain' and argv[3].isdigit():
        write_chu(argv[2], int(argv[3]), clockwise=True)
        return 0
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == '__main__':
    sys.exit(main(sys.argv))
