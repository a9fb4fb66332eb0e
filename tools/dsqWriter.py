#!/usr/bin/env python3
"""Writes sequence files (".dsq") byte by byte:

  S32 version
  S32 N, then N name records (S32 length, that many bytes; 0: no name)
  S32 (not used), S32 object count
  version 16 and below: S32 K, then K keyframes (node state, object state,
    decal state: S32 each), through which the sequences find their keys
  key arrays: version 22 and above, each after its S32 count: rotations
    (4 x S16), translations (3 x F32), uniform scales (F32), aligned scales
    (3 x F32); one count, then arbitrary-scale rotations (4 x S16) and as
    many factors (3 x F32); one count, then ground translations (3 x F32)
    and as many ground rotations (4 x S16). Version 21 and below: one count,
    then per key a rotation followed by a translation.
  S32 (not used), S32 M, then M x (name record, sequence record without its
    name index)
  S32 T, then T triggers (U32 state, F32 position)

The sequence record is the shape file's (dtsWriter.sequence, below 19
dtsWriter.old_sequence) without its leading name index."""
import struct
import sys
import os

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import dtsWriter  # noqa: E402


def name_record(name):
    if name is None or name == '':
        return struct.pack('<i', 0)
    data = name.encode() if isinstance(name, str) else name
    return struct.pack('<i', len(data)) + data


def write(f):
    """f keys: version, nodes [names], objects (count), keyframes, rotations [(x, y, z,
    w)], translations [(x, y, z)], uniformScales, alignedScales,
    arbitraryRotations + arbitraryFactors, groundTranslations +
    groundRotations, sequences [dict with 'name' text and the record keys of
    dtsWriter.sequence], triggers [(state, pos)]."""
    g = f.get
    v = g('version', 24)
    out = struct.pack('<i', v)
    nodes = g('nodes', [])
    out += struct.pack('<i', len(nodes))
    for n in nodes:
        out += name_record(n)
    out += struct.pack('<ii', 0, g('objects', 1))
    if v <= 16:
        keyframes = g('keyframes', [])
        out += struct.pack('<i', len(keyframes)) + b''.join(struct.pack('<3i', *k) for k in keyframes)
    rots, trans = g('rotations', []), g('translations', [])
    if v >= 22:
        out += struct.pack('<i', len(rots)) + b''.join(struct.pack('<4h', *r) for r in rots)
        out += struct.pack('<i', len(trans)) + b''.join(struct.pack('<3f', *t) for t in trans)
        uniform = g('uniformScales', [])
        out += struct.pack('<i', len(uniform)) + b''.join(struct.pack('<f', s) for s in uniform)
        aligned = g('alignedScales', [])
        out += struct.pack('<i', len(aligned)) + b''.join(struct.pack('<3f', *s) for s in aligned)
        arb_r, arb_f = g('arbitraryRotations', []), g('arbitraryFactors', [])
        assert len(arb_r) == len(arb_f)
        out += struct.pack('<i', len(arb_r)) + b''.join(struct.pack('<4h', *r) for r in arb_r) + \
            b''.join(struct.pack('<3f', *s) for s in arb_f)
        gt, gr = g('groundTranslations', []), g('groundRotations', [])
        assert len(gt) == len(gr)
        out += struct.pack('<i', len(gt)) + b''.join(struct.pack('<3f', *t) for t in gt) + \
            b''.join(struct.pack('<4h', *r) for r in gr)
    else:
        assert len(rots) == len(trans)
        out += struct.pack('<i', len(rots))
        for r, t in zip(rots, trans):
            out += struct.pack('<4h', *r) + struct.pack('<3f', *t)
    seqs = g('sequences', [])
    out += struct.pack('<ii', 0, len(seqs))
    for s in seqs:
        record = dtsWriter.sequence if v > 18 else dtsWriter.old_sequence
        out += name_record(s.get('name')) + record(dict(s, name=0), v)[4:]
    if v >= 9:
        triggers = g('triggers', [])
        out += struct.pack('<i', len(triggers))
        for state, pos in triggers:
            out += struct.pack('<If', state, pos)
    return out
