#!/usr/bin/env python3
"""Writes ".dts" shape files (versions 19 to 24, and with write_old the
plain layout of versions 18 and below) byte by byte.

A shape is described with plain dictionaries (see Shape below); write()
lays it out as the reader takes it apart:

  offset 0   U32 version word: bits 0-7 the file version, bits 16-31 the
             exporter version
  offset 4   S32 W: stream area size in 32-bit words
  offset 8   S32 A: word at which the 16-bit stream begins
  offset 12  S32 B: word at which the 8-bit stream begins
  offset 16  the stream area: the 32-bit stream (words 0..A-1), the 16-bit
             stream (words A..B-1), the 8-bit stream (words B..W-1)
  then       S32 sequence count and the sequence records
  then       the material list (binary form) with its per-material arrays

The three streams are filled in parallel in the reader's order; a guard
point appends a running counter to each stream (S32, S16, S8).

Standard library only. Used by tests/fixtures/shapes/makeShapes.py and by
the data root's own shapes.
"""
import math
import struct


class Streams:
    def __init__(self):
        self.s32 = bytearray()
        self.s16 = bytearray()
        self.s8 = bytearray()
        self.guards = [0, 0, 0]

    def w32(self, *values):
        for v in values:
            if isinstance(v, float):
                self.s32 += struct.pack('<f', v)
            elif v < 0:
                self.s32 += struct.pack('<i', v)
            else:
                self.s32 += struct.pack('<I', v)

    def f32(self, *values):
        for v in values:
            self.s32 += struct.pack('<f', float(v))

    def w16(self, *values):
        for v in values:
            self.s16 += struct.pack('<h' if v < 0 else '<H', v)

    def w8(self, *values):
        for v in values:
            self.s8 += struct.pack('<b' if v < 0 else '<B', v)

    def guard(self):
        g32, g16, g8 = self.guards
        self.s32 += struct.pack('<i', g32)
        self.s16 += struct.pack('<h', g16)
        self.s8 += struct.pack('<b', g8)
        self.guards = [(g32 + 1) & 0x7FFFFFFF, (g16 + 1) & 0x7FFF, (g8 + 1) & 0x7F]

    def area(self):
        """(W, A, B, bytes) of the stream area."""
        def pad(b):
            return bytes(b) + b'\0' * (-len(b) % 4)
        s16, s8 = pad(self.s16), pad(self.s8)
        a = len(self.s32) // 4
        b = a + len(s16) // 4
        w = b + len(s8) // 4
        return w, a, b, bytes(self.s32) + s16 + s8


def integer_set(words):
    out = struct.pack('<ii', 0, len(words))
    for w in words:
        out += struct.pack('<I', w)
    return out


def bits(members):
    """Integer-set words with the given bit numbers set."""
    words = [0] * 6
    for m in members:
        words[m // 32] |= 1 << (m % 32)
    while words and words[-1] == 0:
        words.pop()
    return words


def sequence(seq, v):
    s = seq.get
    out = struct.pack('<i', s('name', 0))
    if v >= 22:
        out += struct.pack('<I', s('flags', 0))
    out += struct.pack('<if', s('numKeyframes', 2), s('duration', 1.0))
    if v < 22:
        f = s('flags', 0)
        out += bytes([1 if f & 8 else 0, 1 if f & 0x10 else 0, 1 if f & 0x20 else 0])
    out += struct.pack('<iii', s('priority', 0), s('firstGroundFrame', 0), s('numGroundFrames', 0))
    if v > 21:
        out += struct.pack('<iiiii', s('baseRotation', 0), s('baseTranslation', 0),
                           s('baseScale', 0), s('baseObjectState', 0), s('baseDecalState', 0))
    else:
        out += struct.pack('<iii', s('baseRotation', 0), s('baseObjectState', 0),
                           s('baseDecalState', 0))
    out += struct.pack('<iif', s('firstTrigger', 0), s('numTriggers', 0), s('toolBegin', 0.0))
    sets = s('sets', {})
    order = ['rotation'] + (['translation', 'scale'] if v > 21 else []) + \
            ['decal', 'ifl', 'vis', 'frame', 'matFrame']
    for name in order:
        out += sets[name] if isinstance(sets.get(name), bytes) else integer_set(sets.get(name, []))
    return out


def material_list(materials, v):
    """The binary list (version byte 1, count, names as length-prefixed
    strings) and the per-material arrays the shape version carries."""
    out = struct.pack('<BI', 1, len(materials))
    for m in materials:
        name = m['name'].encode()
        out += struct.pack('<B', len(name)) + name
    count = len(materials)
    if v > 1:
        out += b''.join(struct.pack('<I', m.get('flags', 3)) for m in materials)
    if v > 4:
        for key, default in (('reflectance', None), ('bump', -1), ('detail', -1)):
            out += b''.join(struct.pack('<i', m.get(key, i if default is None else default))
                            for i, m in enumerate(materials))
    if v >= 12:
        out += b''.join(struct.pack('<f', m.get('detailScale', 1.0)) for m in materials)
    if v > 20:
        out += b''.join(struct.pack('<f', m.get('reflection', 1.0)) for m in materials)
    assert count == len(materials)
    return out


def f32(x):
    """x rounded to single precision."""
    return struct.unpack('<f', struct.pack('<f', x))[0]


def normal_table():
    """The 256 unit normals an encoded-normal byte names: rows 0, 1 and 255
    are fixed; row i of the others has z = 1 - (2i + 1) / 256 and the azimuth
    i times the golden angle pi (3 - sqrt 5) (a spherical Fibonacci set),
    rounded to single precision."""
    golden = math.pi * (3.0 - math.sqrt(5.0))
    rows = []
    for i in range(256):
        z = 1.0 - (2.0 * i + 1.0) / 256.0
        r = math.sqrt(1.0 - z * z)
        rows.append((f32(r * math.cos(golden * i)), f32(r * math.sin(golden * i)), f32(z)))
    rows[0] = (f32(0.565061), f32(-0.270644), f32(-0.779396))
    rows[1] = (f32(-0.309804), f32(-0.731114), f32(0.607860))
    rows[255] = (f32(0.194979), f32(-0.059120), f32(0.979024))
    return rows


NORMAL_TABLE = normal_table()


def encode_normal(n):
    """The row with the largest dot product (the first of equals)."""
    best, index = -1e31, 0
    for i, row in enumerate(NORMAL_TABLE):
        dot = f32(f32(f32(n[0] * row[0]) + f32(n[1] * row[1])) + f32(n[2] * row[2]))
        if dot > best:
            best, index = dot, i
    return index


def normals(st, values, count, v, encode=False):
    """Own normals (3 F32 each) and, from version 22, one encoded byte each
    (0 unless encode)."""
    values = values or [(0, 0, 1)] * count
    for n in values:
        st.f32(*n)
    if v >= 22:
        st.w8(*([encode_normal(n) for n in values] if encode else [0] * count))


def strips_to_lists(m):
    """The mesh with its primitives as the reader keeps them: a standard
    mesh or skin draws triangle lists, one per run of equal material words
    (kind bits aside), strips walked (a, b, c), c replacing a and b in turn,
    triangles with a repeated index dropped; a sorted mesh (kind 3) keeps
    every list and every strip of at least 3 indices as it is."""
    prims, out_prims, out = m.get('primitives', []), [], []
    idx = m.get('indices', [])
    key = None
    first_output = []  # output primitives before each input one
    for start, count, word in prims:
        first_output.append(len(out_prims))
        run = idx[start:start + count]
        is_list = word & 0xC0000000 == 0
        if m.get('kind', 0) == 3:
            if is_list or count >= 3:
                out_prims.append((len(out), count, word))
                out += run
            continue
        if key is None or word & 0x3FFFFFFF != key:
            key = word & 0x3FFFFFFF
            out_prims.append([len(out), 0, key])
        if is_list:
            tris = [tuple(run[i:i + 3]) for i in range(0, count - count % 3, 3)]
        else:
            tris, a, b, replace_a = [], None, None, True
            if count >= 3:
                a, b = run[0], run[1]
                for c in run[2:]:
                    if len({a, b, c}) == 3:
                        tris.append((a, b, c))
                    if replace_a:
                        a = c
                    else:
                        b = c
                    replace_a = not replace_a
        for t in tris:
            out += t
            out_prims[-1][1] += 3
    first_output.append(len(out_prims))
    result = dict(m, primitives=[tuple(p) for p in out_prims], indices=out)
    if 'clusters' in m:  # their primitive ranges name the kept primitives
        result['clusters'] = [(first_output[c[0]], first_output[c[1]]) + tuple(c[2:])
                              for c in m['clusters']]
    return result


def primitives(st, m):
    prims = m.get('primitives', [])
    st.w32(len(prims))
    for start, count, word in prims:
        st.w16(start, count)
        st.w32(word)
    indices = m.get('indices', [])
    st.w32(len(indices))
    st.w16(*indices)


def standard_mesh(st, m, v):
    st.guard()
    own = m.get('parent', -1) < 0
    st.w32(m.get('numFrames', 1), m.get('numMatFrames', 1), m.get('parent', -1))
    st.f32(*m.get('bounds', (-1, -1, -1, 1, 1, 1)))
    st.f32(*m.get('center', (0, 0, 0)))
    st.w32(int(m.get('radius', 2)))
    verts = m.get('verts', [])
    st.w32(m.get('numVerts', len(verts)))
    if own:
        for p in verts:
            st.f32(*p)
    tverts = m.get('tverts', [])
    st.w32(m.get('numTVerts', len(tverts)))
    if own:
        for t in tverts:
            st.f32(*t)
        normals(st, m.get('normals'), len(verts), v, m.get('encode', False))
    primitives(st, m)
    merge = m.get('merge', [])
    st.w32(len(merge))
    st.w16(*merge)
    # The type word: the mesh flags with the kind in the low bits.
    st.w32(m.get('vertsPerFrame', len(verts)), m.get('flags', 0) | m.get('kind', 0))
    st.guard()


def skin_mesh(st, m, v):
    standard_mesh(st, m, v)
    own = m.get('parent', -1) < 0
    init = m.get('initVerts', m.get('verts', []))
    st.w32(len(init))
    if own:
        for p in init:
            st.f32(*p)
        normals(st, m.get('initNormals'), len(init), v, m.get('encode', False))
    transforms = m.get('initTransforms', [])
    st.w32(len(transforms))
    if own:
        for t in transforms:
            st.f32(*t)
    weights = m.get('weights', [])  # (vertex, bone, weight)
    st.w32(len(weights))
    if own:
        st.w32(*[w[0] for w in weights])
        st.w32(*[w[1] for w in weights])
        st.f32(*[w[2] for w in weights])
    nodes = m.get('nodeIndices', [])
    st.w32(len(nodes))
    if own:
        st.w32(*nodes)
    st.guard()


def decal_mesh(st, m, v):
    if v < 20:
        st.guard()
        st.w32(*([0] * 15))
    primitives(st, m)
    if v < 20:
        st.w32(0, 0, 0)
        st.guard()
    starts = m.get('startPrimitives', [])
    st.w32(len(starts))
    st.w32(*starts)
    if v >= 19:
        for _ in range(2):
            st.f32(*([0.0] * (4 * len(starts))))
    st.w32(m.get('materialIndex', 0))
    st.guard()


def sorted_mesh(st, m, v):
    standard_mesh(st, m, v)
    clusters = m.get('clusters', [])
    st.w32(len(clusters))
    for c in clusters:  # startPrimitive, endPrimitive, normal xyz, k, front, back
        st.w32(c[0], c[1])
        st.f32(*c[2:6])
        st.w32(c[6], c[7])
    for key in ('startCluster', 'firstVerts', 'frameNumVerts', 'firstTVerts'):
        values = m.get(key, [])
        st.w32(len(values), *values)
    st.w32(1 if m.get('alwaysWriteDepth') else 0)
    st.guard()


MESH_WRITERS = {0: standard_mesh, 1: skin_mesh, 2: decal_mesh, 3: sorted_mesh}


def mesh_record(m, v=24):
    """One mesh record alone (guards counted from 0), as the three streams:
    U32 byte lengths of the 32-, 16- and 8-bit streams, then their bytes."""
    st = Streams()
    MESH_WRITERS[m['kind']](st, m, v)
    return struct.pack('<III', len(st.s32), len(st.s16), len(st.s8)) + \
        bytes(st.s32) + bytes(st.s16) + bytes(st.s8)


# The six sides of a cube, four corners each, counter-clockwise seen from outside.
CUBE_SIDES = [
    [(1, -1, -1), (1, 1, -1), (1, 1, 1), (1, -1, 1)],
    [(-1, 1, -1), (-1, -1, -1), (-1, -1, 1), (-1, 1, 1)],
    [(1, 1, -1), (-1, 1, -1), (-1, 1, 1), (1, 1, 1)],
    [(-1, -1, -1), (1, -1, -1), (1, -1, 1), (-1, -1, 1)],
    [(-1, -1, 1), (1, -1, 1), (1, 1, 1), (-1, 1, 1)],
    [(-1, 1, -1), (1, 1, -1), (1, -1, -1), (-1, -1, -1)],
]


def cube_mesh(half, y_offset=0.0):
    """A standard mesh of a cube of half-size `half` centred on (0, y_offset,
    0): 24 vertices (four per side, not shared, each with its side's outward
    normal, so that lights shade the sides apart) and 12 triangles, wound
    clockwise seen from outside as front faces are. Each side maps the
    whole texture: its corners take (0, 1), (1, 1), (1, 0), (0, 0)."""
    verts, normals, tverts, indices = [], [], [], []
    for corners in CUBE_SIDES:
        base = len(verts)
        verts += [(x * half, y * half + y_offset, z * half) for x, y, z in corners]
        # The side's normal is the axis all its corners share.
        normals += [tuple(float(c) if all(p[i] == c for p in corners) else 0.0
                          for i, c in enumerate(corners[0]))] * 4
        tverts += [(0, 1), (1, 1), (1, 0), (0, 0)]
        indices += [base, base + 2, base + 1, base, base + 3, base + 2]
    return {'kind': 0, 'verts': verts, 'tverts': tverts, 'normals': normals,
            'primitives': [(0, len(indices), 0)], 'indices': indices,
            'bounds': (-half, -half + y_offset, -half, half, half + y_offset, half),
            'radius': half * 2 + abs(y_offset)}


def billboard_detail(name, size, equator, polar=0, polar_angle=0, detail=0, picture=64,
                     poles=False):
    """A detail record drawn as a billboard: subshape -1, its picture
    parameters packed in the object detail word (bits 0-6 equator steps,
    7-12 polar steps, 13-18 polar angle in pi/128, 19-22 the detail the
    pictures show, 23-30 their size in pixels, 31 the poles)."""
    packed = (equator & 0x7F) | (polar & 0x3F) << 7 | (polar_angle & 0x3F) << 13 | \
        (detail & 0xF) << 19 | (picture & 0xFF) << 23 | (0x80000000 if poles else 0)
    return (name, -1, packed, float(size), 0.0, -1.0)


def write(shape):
    """The bytes of a shape file. shape keys (all optional): version,
    exporter, nodes [(name, parent)], objects [(name, numMeshes, startMesh,
    node)], decals [(name, numMeshes, startMesh, object)], ifls [(name,
    slot)], subshapes [(firstNode, firstObject, firstDecal, numNodes,
    numObjects, numDecals)], details [(name, subshape, objectDetail, size,
    avgError, maxError)], objectStates [(vis, frame, matFrame)],
    decalStates, triggers [(state, pos)], meshes [dict with 'kind'],
    defaultRotations [(x, y, z, w) S16], defaultTranslations [(x, y, z)],
    names, sequences [dict], materials [dict], key arrays, counts
    (overrides that make malformed files)."""
    g = shape.get
    v = g('version', 24)
    st = Streams()
    nodes, objects, decals = g('nodes', []), g('objects', []), g('decals', [])
    ifls, subs, details = g('ifls', []), g('subshapes', []), g('details', [])
    meshes, names = g('meshes', []), g('names', [])
    rots, trans = g('nodeRotations', []), g('nodeTranslations', [])
    counts = g('counts', {})
    c = lambda key, value: counts.get(key, value)
    st.w32(c('nodes', len(nodes)), c('objects', len(objects)), c('decals', len(decals)),
           c('subshapes', len(subs)), c('ifls', len(ifls)))
    if v > 21:
        st.w32(c('rotations', len(rots)), c('translations', len(trans)),
               len(g('uniformScales', [])), len(g('alignedScales', [])),
               len(g('arbitraryScaleFactors', [])))
    else:
        st.w32(c('nodeStates', len(nodes) + len(rots)))
    if v > 23:
        st.w32(len(g('groundTranslations', [])))
    st.w32(len(g('objectStates', [])), len(g('decalStates', [])), len(g('triggers', [])),
           c('details', len(details)), c('meshes', len(meshes)))
    if v < 23:
        st.w32(0)  # old-style skins
    st.w32(c('names', len(names)), g('smallestVisibleSize', 0), g('smallestVisibleDL', 0))
    st.guard()
    st.f32(g('radius', 2.0), g('tubeRadius', 1.0), *g('center', (0, 0, 0)))
    st.f32(*g('bounds', (-1, -1, -1, 1, 1, 1)))
    st.guard()
    for name, parent in nodes:
        st.w32(name, parent, 0, 0, 0)
    st.guard()
    for name, num, start, node in objects:
        st.w32(name, num, start, node, 0, 0)
    st.guard()
    for name, num, start, obj in decals:
        st.w32(name, num, start, obj, 0)
    st.guard()
    for name, slot in ifls:
        st.w32(name, slot, 0, 0, 0)
    st.guard()
    for column in range(3):
        st.w32(*[s[column] for s in subs])
    st.guard()
    for column in range(3, 6):
        st.w32(*[s[column] for s in subs])
    st.guard()
    for r in g('defaultRotations', [(0, 0, 0, 32767)] * len(nodes)):
        st.w16(*r)
    for t in g('defaultTranslations', [(i, 0, 0) for i in range(len(nodes))]):
        st.f32(*t)
    for t in trans:
        st.f32(*t)
    for r in rots:
        st.w16(*r)
    st.guard()
    if v > 21:
        st.f32(*g('uniformScales', []))
        for a in g('alignedScales', []):
            st.f32(*a)
        for a in g('arbitraryScaleFactors', []):
            st.f32(*a)
        for a in g('arbitraryScaleRotations', [(0, 0, 0, 32767)] * len(g('arbitraryScaleFactors', []))):
            st.w16(*a)
        st.guard()
    if v > 23:
        for t in g('groundTranslations', []):
            st.f32(*t)
        for r in g('groundRotations', []):
            st.w16(*r)
        st.guard()
    for vis, frame, mat in g('objectStates', []):
        st.f32(vis)
        st.w32(frame, mat)
    st.guard()
    st.w32(*g('decalStates', []))
    st.guard()
    for state, pos in g('triggers', []):
        st.w32(state)
        st.f32(pos)
    st.guard()
    for name, sub, od, size, avg, mx in details:
        st.w32(name, sub, od)
        st.f32(size, avg, mx)
        st.w32(0)
    st.guard()
    for m in meshes:
        st.w32(m['kind'])
        if m['kind'] in MESH_WRITERS:
            MESH_WRITERS[m['kind']](st, m, v)
    st.guard()
    for n in names:
        st.w8(*n.encode(), 0)
    st.guard()
    if v < 23:
        st.w32(*([0] * len(details)))
        st.w32(*([0] * len(details)))
        st.guard()
        st.guard()
    w, a, b, area = st.area()
    w, a, b = g('header', (w, a, b))
    out = struct.pack('<Iiii', v | (g('exporter', 0) << 16), w, a, b) + area
    seqs = g('sequences', [])
    out += struct.pack('<i', len(seqs))
    for s in seqs:
        out += sequence(s, v)
    out += material_list(g('materials', []), v)
    return out


def old_sequence(seq, v):
    """A sequence record of a file of version 18 and below: versions 16 and
    below name the first and end keyframe of the keyframe table and store
    no bases, and two more integer sets."""
    s = seq.get
    out = struct.pack('<i', s('name', 0))
    if v > 16:
        out += struct.pack('<i', s('numKeyframes', 2))
    else:
        first = s('firstKeyframe', 0)
        out += struct.pack('<ii', first, first + s('numKeyframes', 2))
    out += struct.pack('<f', s('duration', 1.0))
    f = s('flags', 0)
    out += bytes([1 if f & 8 else 0, 1 if f & 0x10 else 0, 1 if f & 0x20 else 0])
    out += struct.pack('<iii', s('priority', 0), s('firstGroundFrame', 0), s('numGroundFrames', 0))
    if v > 16:
        out += struct.pack('<iii', s('baseRotation', 0), s('baseObjectState', 0),
                           s('baseDecalState', 0))
    if v >= 9:
        out += struct.pack('<ii', s('firstTrigger', 0), s('numTriggers', 0))
    if v >= 8:
        out += struct.pack('<f', s('toolBegin', 0.0))
    sets = s('sets', {})
    order = ['rotation'] + (['dropped'] if v < 17 else []) + (['decal'] if v > 10 else []) + \
        (['ifl'] if v > 5 else []) + ['vis', 'frame', 'matFrame'] + (['dropped'] if v < 17 else [])
    for name in order:
        out += integer_set(sets.get(name, []))
    return out


def old_mesh(m, v):
    """An old mesh record (without its kind word): counts before their
    arrays, primitives and indices as S16 (versions 17 and below S32)."""
    kind = m['kind']
    verts, tverts = m.get('verts', []), m.get('tverts', [])
    norms = m.get('normals') or [(0, 0, 1)] * len(verts)
    out = struct.pack('<ii', m.get('numFrames', 1), m.get('numMatFrames', 1))
    out += struct.pack('<i', len(verts)) + b''.join(struct.pack('<3f', *p) for p in verts)
    out += struct.pack('<i', len(tverts)) + b''.join(struct.pack('<2f', *t) for t in tverts)
    out += struct.pack('<i', m.get('numNormals', len(norms)))
    out += b''.join(struct.pack('<3f', *n) for n in norms)
    small = '<h' if v > 17 else '<i'
    prims = m.get('primitives', [])
    out += struct.pack('<i', len(prims))
    for start, count, word in prims:
        out += struct.pack(small, start) + struct.pack(small, count) + struct.pack('<I', word)
    indices = m.get('indices', [])
    out += struct.pack('<i', len(indices)) + b''.join(struct.pack(small, i) for i in indices)
    out += struct.pack('<iI', m.get('vertsPerFrame', len(verts)), m.get('flags', 0))
    counted = lambda fmt, values: struct.pack('<i', len(values)) + \
        b''.join(struct.pack(fmt, *(x if isinstance(x, tuple) else (x,))) for x in values)
    if kind == 1:
        init = m.get('initVerts', verts)
        out += counted('<3f', init)
        out += counted('<3f', m.get('initNormals') or [(0, 0, 1)] * len(init))
        out += counted('<16f', m.get('initTransforms', []))
        weights = m.get('weights', [])
        out += counted('<i', [w[0] for w in weights]) + counted('<i', [w[1] for w in weights])
        out += counted('<i', m.get('nodeIndices', []))
        out += counted('<f', [w[2] for w in weights])
    elif kind == 3:
        out += struct.pack('<i', len(m.get('clusters', [])))
        for c in m.get('clusters', []):
            out += struct.pack('<ii4fii', *c)
        for key in ('startCluster', 'firstVerts', 'frameNumVerts', 'firstTVerts'):
            out += counted('<i', m.get(key, []))
        out += bytes([1 if m.get('alwaysWriteDepth') else 0])
    elif kind == 2:
        out += counted('<i', m.get('startPrimitives', []))
        if v > 16:
            out += counted('<i', [1, 2]) + counted('<i', [3])  # dropped by readers
        out += struct.pack('<i', m.get('materialIndex', 0))
    return out


def write_old(shape):
    """The bytes of a shape file of version 18 and below (default 18), from
    the description write() takes, plus: keyframes [(node state, object
    state, decal state)] (below 17), meshIndices (below 16; default one per
    mesh), skins [mesh dicts of kind 1] with firstSkins (one per detail), no
    material list when materials is None. nodeRotations and
    nodeTranslations are the keys after the default pose's states."""
    g = shape.get
    v = g('version', 18)
    nodes, objects, decals = g('nodes', []), g('objects', []), g('decals', [])
    subs, details, meshes = g('subshapes', []), g('details', []), g('meshes', [])
    counted = lambda fmt, values: struct.pack('<i', len(values)) + \
        b''.join(struct.pack(fmt, *(x if isinstance(x, tuple) else (x,))) for x in values)
    out = struct.pack('<I', v | (g('exporter', 0) << 16))
    out += struct.pack('<2f', g('radius', 2.0), g('tubeRadius', 1.0))
    out += struct.pack('<3f', *g('center', (0, 0, 0)))
    out += struct.pack('<6f', *g('bounds', (-1, -1, -1, 1, 1, 1)))
    out += struct.pack('<i', len(nodes))
    for name, parent in nodes:
        out += struct.pack('<ii', name, parent) + (b'\0' if v < 17 else b'')
    out += counted('<4i', objects) + counted('<4i', decals) + counted('<2i', g('ifls', []))
    out += struct.pack('<i', len(subs))
    out += b''.join(struct.pack('<i', s[0]) for s in subs) + struct.pack('<i', 0)
    out += b''.join(struct.pack('<i', s[1]) for s in subs) + struct.pack('<i', 0)
    out += b''.join(struct.pack('<i', s[2]) for s in subs)
    if v < 16:
        out += counted('<i', g('meshIndices', list(range(len(meshes)))))
    if v < 17:
        out += counted('<3i', g('keyframes', []))
    rots = g('defaultRotations', [(0, 0, 0, 32767)] * len(nodes)) + g('nodeRotations', [])
    trans = g('defaultTranslations', [(i, 0, 0) for i in range(len(nodes))]) + \
        g('nodeTranslations', [])
    out += struct.pack('<i', len(rots))
    for r, t in zip(rots, trans):
        out += struct.pack('<4h3f', *r, *t)
    out += counted('<fii', g('objectStates', [])) + counted('<i', g('decalStates', []))
    out += counted('<If', g('triggers', []))
    out += counted('<iiif', [d[:4] for d in details])
    seqs = g('sequences', [])
    out += struct.pack('<i', len(seqs)) + b''.join(old_sequence(s, v) for s in seqs)
    out += struct.pack('<i', len(meshes))
    for m in meshes:
        out += struct.pack('<i', m['kind']) + (old_mesh(m, v) if m['kind'] != 4 else b'')
    names = g('names', [])
    out += struct.pack('<i', len(names))
    for n in names:
        out += struct.pack('<i', len(n.encode())) + n.encode()
    materials = g('materials', [])
    out += struct.pack('<i', 0 if materials is None else 1)
    if materials is not None:
        out += material_list(materials, v)
    skins = g('skins', [])
    out += struct.pack('<i', len(skins)) + b''.join(old_mesh(m, v) for m in skins)
    if skins:
        out += struct.pack('<i', 0) + b''.join(struct.pack('<i', f) for f in g('firstSkins'))
    return out


if __name__ == '__main__':
    import sys
    # A one-node box-less shape: the smallest file the reader accepts.
    sys.stdout.buffer.write(write({'nodes': [(0, -1)], 'names': ['root'],
                                   'subshapes': [(0, 0, 0, 1, 0, 0)]}))
