"""Pixels of the client's screenshots for the test mods' checkShot.py:
read_png(path) gives the rows of an 8-bit RGB or RGBA PNG as lists of
(red, green, blue) tuples, top row first; png_complete(path) tells whether
the client has finished writing the file (it exists from the moment the
client starts writing it); dominant_pixels(rows, channel) and centre(points)
find a plainly coloured thing and its middle."""
import struct
import zlib

# A PNG's last chunk: IEND, empty, with its CRC.
PNG_END = b"\x00\x00\x00\x00IEND\xaeB`\x82"


def png_complete(path):
    try:
        with open(path, "rb") as f:
            if f.read(8) != b"\x89PNG\r\n\x1a\n":
                return False
            f.seek(-12, 2)
            return f.read() == PNG_END
    except OSError:
        return False


def read_png(path):
    with open(path, "rb") as f:
        data = f.read()
    assert data[:8] == b"\x89PNG\r\n\x1a\n"
    at, idat = 8, b""
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour_type = struct.unpack(">IIBB", body[:10])
        elif kind == b"IDAT":
            idat += body
        at += 12 + length
    assert depth == 8 and colour_type in (2, 6)
    channels = 3 if colour_type == 2 else 4
    raw = zlib.decompress(idat)
    stride = width * channels
    rows, previous = [], bytearray(stride)
    for y in range(height):
        kind, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for x in range(stride):
            a = line[x - channels] if x >= channels else 0
            b = previous[x]
            c = previous[x - channels] if x >= channels else 0
            if kind == 1:
                line[x] = (line[x] + a) & 255
            elif kind == 2:
                line[x] = (line[x] + b) & 255
            elif kind == 3:
                line[x] = (line[x] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[x] = (line[x] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append([tuple(line[x:x + 3]) for x in range(0, stride, channels)])
        previous = line
    return rows


def dominant_pixels(rows, channel, floor=60):
    """The (x, y) of the pixels where channel (0 red, 1 green, 2 blue)
    dominates clearly: above floor and above twice each other channel."""
    found = []
    for y, row in enumerate(rows):
        for x, pixel in enumerate(row):
            others = max(pixel[c] for c in range(3) if c != channel)
            if pixel[channel] > floor and pixel[channel] > 2 * others:
                found.append((x, y))
    return found


def centre(points):
    """The mean (x, y) of a non-empty list of points."""
    return (sum(p[0] for p in points) / len(points), sum(p[1] for p in points) / len(points))


def ground_texture(rows, box):
    """How the ground in a box (left, top, right, bottom) of a shot looks:
    the spread (standard deviation) of its pixels' brightness and the share
    of its pixels that are green (grass). A flat, evenly lit slab of one
    colour spreads by a few levels at most and has no green."""
    left, top, right, bottom = box
    pixels = [rows[y][x] for y in range(max(top, 0), min(bottom, len(rows)))
              for x in range(max(left, 0), min(right, len(rows[0])))]
    if not pixels:
        return 0.0, 0.0
    light = [sum(p[:3]) / 3.0 for p in pixels]
    mean = sum(light) / len(light)
    spread = (sum((v - mean) ** 2 for v in light) / len(light)) ** 0.5
    green = sum(1 for r, g, b in (p[:3] for p in pixels) if g > r + 15 and g > b + 15)
    return spread, green / len(pixels)


def water_share(rows):
    """The share of a shot's pixels in the sea's colour (the island's water:
    a deep blue-green, greener than the sky's blues)."""
    count = sum(1 for row in rows for r, g, b in (p[:3] for p in row)
                if g > r + 55 and b > g + 25 and b < 200)
    return count / float(len(rows) * len(rows[0]))


def island_looks(rows, box, where):
    """The problems of an island shot: the ground in the box (an untinted
    territory's) shows no shaped, grassy ground, or no sea shows."""
    problems = []
    spread, green = ground_texture(rows, box)
    if spread < 8 or green < 0.3:
        problems.append("the ground of %s at %s is flat: brightness spread %.1f, %.0f%% green"
                        % (where, box, spread, 100 * green))
    sea = water_share(rows)
    if sea < 0.05:
        problems.append("%s shows no sea: %.1f%% of the shot in the water's colour" % (where, 100 * sea))
    return problems
