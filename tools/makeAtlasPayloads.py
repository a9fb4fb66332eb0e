#!/usr/bin/env python3
"""Writes the payloads of streamed terrain chunks byte by byte (little-endian),
for tests and fixtures: geometry payloads of every TOC version layout, with
and without collision data, texture payloads around an image file, and
configuration payloads. A payload is what goes between a chunk frame's head
and tail sentinels; frame() wraps one.

  makeAtlasPayloads.py geom VERSION [collision] OUT   the 3 x 3 fixture mesh
  makeAtlasPayloads.py tex FORMAT IMAGE OUT            format 0 JPEG, 1 PNG, 2 DDS
  makeAtlasPayloads.py config OUT NAME=VALUE ...       entries in list order
  makeAtlasPayloads.py fixtures DIR                    all test fixtures at once

The fixture mesh: vertex k of a 3 x 3 grid (x = k % 3, y = k // 3) lies at
(10x, 10y, x + y) with texture (x / 2, y / 2), texture morph (0.5, 0),
position morph (0, 0, k / 4) and, from version 140, normal (0, 0.6, 0.8);
each grid square (a = 3qy + qx) gives the triangles (a, a+1, a+4) and
(a, a+4, a+3); the last triangle is excluded from collision.
"""
import struct
import sys
import zlib

MASTER = 0x50535441
GEOM_HEAD, GEOM_TAIL = 0x68636761, 0x74636761
TEX_HEAD, TEX_TAIL = 0x48786554, 0x54786554
CONFIG_HEAD, CONFIG_TAIL = 0x48676643, 0x54676643
POST_COLLISION = 0xCEFEDEEF


def frame(head, tail, payload):
    """A framed chunk: master sentinel, payload length, head, payload, tail."""
    return struct.pack('<III', MASTER, len(payload), head) + payload + struct.pack('<I', tail)


def fixture_mesh():
    vertices = []
    for k in range(9):
        x, y = k % 3, k // 3
        vertices.append({'pos': (10.0 * x, 10.0 * y, float(x + y)), 'tex': (x / 2, y / 2),
                         'texMorph': (0.5, 0.0), 'posMorph': (0.0, 0.0, k / 4),
                         'normal': (0.0, 0.6, 0.8)})
    indices = []
    for qy in range(2):
        for qx in range(2):
            a = 3 * qy + qx
            indices += [a, a + 1, a + 4, a, a + 4, a + 3]
    return vertices, indices


def vertex_bytes(v, version):
    pos, tex, tm, pm = v['pos'], v['tex'], v['texMorph'], v['posMorph']
    if version < 130:
        floats = pos + tex + pm + tm
    elif version < 140:
        floats = pos + tex + tm + pm
    else:
        floats = pos + tex + tm + pm + v['normal']
    return struct.pack('<%df' % len(floats), *floats)


def fixture_collision(indices):
    """Depth 2: four cells, cell (x, y) lists the two triangles of grid square
    (x, y); nodes from the corners' heights."""
    n = 2
    nodes = [None] * 5
    table, lists = [], []
    for x in range(n):
        for y in range(n):
            square = y * 2 + x
            offsets = [square * 6, square * 6 + 3]
            table.append(len(lists))
            lists += offsets + [0xFFFF]
            nodes[1 + x * 2 + y] = (float(x + y), float(x + y + 2))
    nodes[0] = (min(lo for lo, _ in nodes[1:]), max(hi for _, hi in nodes[1:]))
    out = struct.pack('<BI', 0xDF, 2)
    out += b''.join(struct.pack('<ff', lo, hi) for lo, hi in nodes)
    out += struct.pack('<I', len(table)) + struct.pack('<%dH' % len(table), *table)
    out += struct.pack('<I', len(lists)) + struct.pack('<%dH' % len(lists), *lists)
    return out


def mesh_payload(version, vertices, indices, excluded, bounds, collision=None, previous_offset=0):
    """A geometry payload in the layout of a TOC version; collision is the
    collision part's bytes (None: the no-collision flag)."""
    bounds = struct.pack('<6f', *bounds)
    index_part = struct.pack('<II', len(indices), excluded) + struct.pack('<%dH' % len(indices), *indices)
    vertex_part = struct.pack('<I', len(vertices)) + b''.join(vertex_bytes(v, version)
                                                             for v in vertices)
    out = struct.pack('<I', previous_offset)
    if version < 120:
        out += index_part + vertex_part
        return out + (bounds if version > 100 else b'')
    out += bounds + index_part + vertex_part
    out += collision if collision is not None else struct.pack('<B', 0x0F)
    return out + struct.pack('<I', POST_COLLISION)


def geom_payload(version, collision=False, previous_offset=0):
    """The fixture mesh in the payload layout of a TOC version."""
    vertices, indices = fixture_mesh()
    return mesh_payload(version, vertices, indices, 3, (0, 0, 0, 20, 20, 4),
                        fixture_collision(indices) if collision else None, previous_offset)


# --- text payloads --------------------------------------------------------------------
# Real payloads that carry a short text, so that tests of the container can
# tell what a stub holds (tests/atlas/atlasTestSupport.h reads them the same
# way): a geometry chunk of one vertex per character (position x the
# character's code) and no triangles; a PNG texture one pixel high, one pixel
# per character (red the character's code); a configuration whose entry
# "text" is the text.

def text_geom_payload(text, version=140, bounds=(-100.0, -100.0, -100.0, 100.0, 100.0, 100.0),
                      previous_offset=0):
    vertices = [{'pos': (float(c), 0.0, 0.0), 'tex': (0.0, 0.0), 'texMorph': (0.0, 0.0),
                 'posMorph': (0.0, 0.0, 0.0), 'normal': (0.0, 0.0, 1.0)} for c in text]
    return mesh_payload(version, vertices, [], 0, bounds, None, previous_offset)


def png_chunk(kind, data):
    return (struct.pack('>I', len(data)) + kind + data
            + struct.pack('>I', zlib.crc32(kind + data) & 0xFFFFFFFF))


def text_png(text):
    """An 8-bit RGB PNG of len(text) x 1 pixels, red the characters."""
    row = b'\x00' + b''.join(bytes((c, 0, 0)) for c in text)
    return (b'\x89PNG\r\n\x1a\n'
            + png_chunk(b'IHDR', struct.pack('>IIBBBBB', len(text), 1, 8, 2, 0, 0, 0))
            + png_chunk(b'IDAT', zlib.compress(row)) + png_chunk(b'IEND', b''))


def text_tex_payload(text):
    return tex_payload(1, text_png(text))


def text_config_payload(text, previous_offset=0):
    return config_payload([('text', text.decode('latin-1'))], previous_offset)


def tex_payload(fmt, image_bytes):
    return struct.pack('<B', fmt) + image_bytes


def config_payload(entries, previous_offset=0):
    out = struct.pack('<II', previous_offset, len(entries))
    for name, value in entries:
        for text in (name, value):
            data = text.encode('latin-1')
            out += struct.pack('<I', len(data)) + data
    return out


def write_fixtures(folder):
    """Every fixture the payload tests read, by file name."""
    files = {}
    for version in (100, 120, 135, 140):
        files['geom_%d.bin' % version] = geom_payload(version)
        if version >= 120:
            files['geom_%d_collision.bin' % version] = geom_payload(version, collision=True)
    files['config_abc.bin'] = config_payload([('a', '1'), ('b', 'two'), ('c', 'drei')])
    files['config_type.bin'] = config_payload([('type', 'blender'), ('type', 'unique')])
    for name, data in files.items():
        with open('%s/%s' % (folder, name), 'wb') as f:
            f.write(data)


def main(argv):
    kind = argv[1]
    if kind == 'fixtures':
        write_fixtures(argv[2])
        return 0
    if kind == 'geom':
        version = int(argv[2])
        data = geom_payload(version, collision=len(argv) > 4 and argv[3] == 'collision')
    elif kind == 'tex':
        with open(argv[3], 'rb') as f:
            data = tex_payload(int(argv[2]), f.read())
    elif kind == 'config':
        data = config_payload([tuple(e.split('=', 1)) for e in argv[3:]])
        with open(argv[2], 'wb') as f:
            f.write(data)
        return 0
    else:
        print(__doc__)
        return 2
    with open(argv[-1], 'wb') as f:
        f.write(data)
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
