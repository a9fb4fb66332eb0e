#!/usr/bin/env python3
"""DXT1 and DXT5 DDS files encoded from 8-bit RGBA pixels, for the scripts
that draw the client's pictures: a block-compressed picture is read and
uploaded as it is stored, with no decoding, in a quarter (DXT5) or an eighth
(DXT1) of the memory of its RGBA pixels.

dds(width, height, rgba) gives the file's bytes: DXT1 when every pixel is
opaque, else DXT5. rgba holds the rows top to bottom, 4 bytes a pixel.

Each 4 x 4 block's colours are fitted along their principal axis, the fit
refined once by least squares, and the block's mean colour tried as one
colour made exactly of the end points' 2:1 mix (a smooth gradient's blocks
are nearly one colour each: their steps stay a third of the 5:6:5 end
points' own). The closest of those to the
block's pixels is stored. Pixels without alpha do not count for the
colour. The alpha of DXT5 spans the block's lowest to its highest alpha in
eight steps.

Usage: tools/ddsWriter.py IN.rgba WIDTH HEIGHT OUT.dds
"""
import struct
import sys

# Header flags: caps, height, width, pixel format and linear size; the pixel
# format names a four-character code; caps: a texture.
HEADER_FLAGS = 0x1007 | 0x80000
FOURCC_FLAG = 0x4
CAPS_TEXTURE = 0x1000


def expand5(value):
    return (value << 3) | (value >> 2)


def expand6(value):
    return (value << 2) | (value >> 4)


def _mix_table(bits, expand):
    """For each 8-bit level, the end point pair (a, b) whose mix
    (2 a + b) / 3 comes closest to it."""
    values = [(code, expand(code)) for code in range(1 << bits)]
    table = []
    for level in range(256):
        near = [(code, value) for code, value in values if abs(value - level) <= 40]
        best = min(((abs((2 * va + vb) / 3 - level), a, b) for a, va in near for b, vb in near))
        table.append((best[1], best[2]))
    return table


MIX5 = _mix_table(5, expand5)
MIX6 = _mix_table(6, expand6)


def pack565(r, g, b):
    """Nearest 5:6:5 code of a colour of floats in 0..255."""
    def clamp(value, top):
        return max(0, min(top, int(round(value))))
    return (clamp(r * 31 / 255, 31) << 11) | (clamp(g * 63 / 255, 63) << 5) | clamp(b * 31 / 255, 31)


def unpack565(code):
    return (expand5(code >> 11), expand6((code >> 5) & 0x3F), expand5(code & 0x1F))


def palette(c0, c1):
    """The four colours of a four-colour block, times 3 (whole numbers)."""
    a, b = unpack565(c0), unpack565(c1)
    return [tuple(3 * x for x in a), tuple(3 * y for y in b),
            tuple(2 * x + y for x, y in zip(a, b)), tuple(x + 2 * y for x, y in zip(a, b))]


def assign(colours, c0, c1):
    """Each colour's nearest palette index, and the summed squared error
    (times 9)."""
    entries = palette(c0, c1)
    indices, total = [], 0
    for r, g, b in colours:
        r, g, b = 3 * r, 3 * g, 3 * b
        best, error = 0, None
        for index, (pr, pg, pb) in enumerate(entries):
            d = (pr - r) * (pr - r) + (pg - g) * (pg - g) + (pb - b) * (pb - b)
            if error is None or d < error:
                best, error = index, d
        indices.append(best)
        total += error
    return indices, total


def principal_axis(colours, mean):
    cov = [[0.0] * 3 for _ in range(3)]
    for colour in colours:
        d = [c - m for c, m in zip(colour, mean)]
        for i in range(3):
            for j in range(3):
                cov[i][j] += d[i] * d[j]
    axis = [1.0, 1.0, 1.0]
    for _ in range(8):
        axis = [sum(cov[i][j] * axis[j] for j in range(3)) for i in range(3)]
        length = max(abs(x) for x in axis)
        if length == 0:
            return [1.0, 1.0, 1.0]
        axis = [x / length for x in axis]
    return axis


def least_squares(colours, indices, c0, c1):
    """End points refitted to the colours for the given indices."""
    weights = {0: (1.0, 0.0), 1: (0.0, 1.0), 2: (2 / 3, 1 / 3), 3: (1 / 3, 2 / 3)}
    aa = ab = bb = 0.0
    ax = [0.0] * 3
    bx = [0.0] * 3
    for colour, index in zip(colours, indices):
        wa, wb = weights[index]
        aa += wa * wa
        ab += wa * wb
        bb += wb * wb
        for ch in range(3):
            ax[ch] += wa * colour[ch]
            bx[ch] += wb * colour[ch]
    det = aa * bb - ab * ab
    if abs(det) < 1e-9:
        return c0, c1
    a = [(bb * ax[ch] - ab * bx[ch]) / det for ch in range(3)]
    b = [(aa * bx[ch] - ab * ax[ch]) / det for ch in range(3)]
    return pack565(*a), pack565(*b)


def one_colour(colour):
    """End points whose 2:1 mix is the colour, channel by channel."""
    r, g, b = (max(0, min(255, int(round(c)))) for c in colour)
    (r0, r1), (g0, g1), (b0, b1) = MIX5[r], MIX6[g], MIX5[b]
    return (r0 << 11) | (g0 << 5) | b0, (r1 << 11) | (g1 << 5) | b1


def colour_block(colours):
    """The 8 bytes of a four-colour block for the colours (at most 16; the
    pixels without one get index 0)."""
    if not colours:
        return 0, 0, []
    mean = [sum(c[ch] for c in colours) / len(colours) for ch in range(3)]
    candidates = [one_colour(mean)]
    if any(c != colours[0] for c in colours):
        axis = principal_axis(colours, mean)
        ts = [sum((c[ch] - mean[ch]) * axis[ch] for ch in range(3)) for c in colours]
        norm = sum(x * x for x in axis)
        low = [mean[ch] + min(ts) * axis[ch] / norm for ch in range(3)]
        high = [mean[ch] + max(ts) * axis[ch] / norm for ch in range(3)]
        fit = (pack565(*high), pack565(*low))
        candidates.append(fit)
        candidates.append(least_squares(colours, assign(colours, *fit)[0], *fit))
    best = None
    for c0, c1 in candidates:
        indices, error = assign(colours, c0, c1)
        if best is None or error < best[0]:
            best = (error, c0, c1, indices)
    return best[1:]


def order(c0, c1, indices):
    """Four-colour mode needs c0 > c1: swapped end points swap the indices;
    equal ones make every index 0 (the same colour in either mode)."""
    if c0 == c1:
        return c0, c1, [0] * len(indices)
    if c0 < c1:
        return c1, c0, [(1, 0, 3, 2)[i] for i in indices]
    return c0, c1, indices


def alpha_block(alphas):
    """The 8 bytes of a DXT5 alpha block: the lowest and highest alpha and
    six steps between."""
    a0, a1 = max(alphas), min(alphas)
    if a0 == a1:
        return bytes([a0, a1]) + bytes(6)
    steps = [a0, a1] + [((7 - i) * a0 + i * a1) / 7 for i in range(1, 7)]
    bits = 0
    for n, alpha in enumerate(alphas):
        index = min(range(8), key=lambda i: abs(steps[i] - alpha))
        bits |= index << (3 * n)
    return bytes([a0, a1]) + bits.to_bytes(6, "little")


def encode_block(pixels, with_alpha):
    """One block of 16 (r, g, b, a) pixels: 8 bytes of DXT1 or 16 of DXT5."""
    if with_alpha:
        shown = [n for n, p in enumerate(pixels) if p[3] > 0]
    else:
        shown = list(range(16))
    colours = [pixels[n][:3] for n in shown]
    c0, c1, fitted = colour_block(colours)
    indices = [0] * 16
    for n, index in zip(shown, fitted):
        indices[n] = index
    c0, c1, indices = order(c0, c1, indices)
    bits = 0
    for n, index in enumerate(indices):
        bits |= index << (2 * n)
    colour = struct.pack("<HHI", c0, c1, bits)
    return alpha_block([p[3] for p in pixels]) + colour if with_alpha else colour


def blocks(width, height, rgba, with_alpha):
    """The blocks row by row; pixels past the edge repeat the last row and
    column. Blocks alike are encoded once."""
    done = {}
    out = bytearray()
    stride = width * 4
    for by in range(0, height, 4):
        rows = [min(by + y, height - 1) * stride for y in range(4)]
        for bx in range(0, width, 4):
            columns = [min(bx + x, width - 1) * 4 for x in range(4)]
            key = b"".join(rgba[row + col:row + col + 4] for row in rows for col in columns)
            block = done.get(key)
            if block is None:
                pixels = [tuple(key[n * 4:n * 4 + 4]) for n in range(16)]
                block = done[key] = encode_block(pixels, with_alpha)
            out += block
    return bytes(out)


def header(width, height, fourcc, size):
    pixel_format = struct.pack("<II4sI4I", 32, FOURCC_FLAG, fourcc, 0, 0, 0, 0, 0)
    return (b"DDS " + struct.pack("<7I", 124, HEADER_FLAGS, height, width, size, 0, 0) +
            bytes(44) + pixel_format + struct.pack("<5I", CAPS_TEXTURE, 0, 0, 0, 0))


def dds(width, height, rgba):
    if len(rgba) != width * height * 4 or width == 0 or height == 0:
        raise ValueError("ddsWriter: %d bytes are not %d x %d RGBA pixels" %
                         (len(rgba), width, height))
    with_alpha = any(alpha != 255 for alpha in rgba[3::4])
    data = blocks(width, height, rgba, with_alpha)
    return header(width, height, b"DXT5" if with_alpha else b"DXT1", len(data)) + data


def main(argv):
    if len(argv) != 5:
        sys.exit(__doc__)
    with open(argv[1], "rb") as f:
        rgba = f.read()
    with open(argv[4], "wb") as f:
        f.write(dds(int(argv[2]), int(argv[3]), rgba))


if __name__ == "__main__":
    main(sys.argv)
