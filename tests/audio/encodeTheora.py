"""Encodes a small real Theora video with libtheoraenc (through ctypes) and
pages it with tools/oggWriter.py, for the test of the video texture's
library decoder.

The video: 80 x 64 frames, the 64 x 48 picture at (8, 16) from the top
left (no room below it, so that an offset counted from the bottom would
show), 10 fps, 5 frames, quality 63. The picture's top half is red on the left and blue on the
right, its bottom half green on the left and white on the right; around it
black. The encoder is given the picture's rows top first, as the format's
current interface takes them.

Usage: encodeTheora.py OUT.ogv  (exit 3 when libtheoraenc cannot be loaded)"""
import ctypes
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools"))
from oggWriter import BEGIN, END, page  # noqa: E402

WIDTH, HEIGHT, PIC = 80, 64, (64, 48, 8, 16)
# Y, U, V (BT.601 studio range) of the four quarters and the border.
RED, BLUE, GREEN, WHITE, BLACK = (81, 90, 240), (41, 240, 110), (145, 54, 34), (235, 128, 128), (16, 128, 128)


class Info(ctypes.Structure):
    _fields_ = [("version_major", ctypes.c_ubyte), ("version_minor", ctypes.c_ubyte),
                ("version_subminor", ctypes.c_ubyte)] + \
               [(n, ctypes.c_uint32) for n in ("frame_width", "frame_height", "pic_width",
                                               "pic_height", "pic_x", "pic_y", "fps_numerator",
                                               "fps_denominator", "aspect_numerator",
                                               "aspect_denominator")] + \
               [(n, ctypes.c_int) for n in ("colorspace", "pixel_fmt", "target_bitrate",
                                            "quality", "keyframe_granule_shift")]


class Comment(ctypes.Structure):
    _fields_ = [("user_comments", ctypes.c_void_p), ("comment_lengths", ctypes.c_void_p),
                ("comments", ctypes.c_int), ("vendor", ctypes.c_char_p)]


class Packet(ctypes.Structure):
    _fields_ = [("packet", ctypes.POINTER(ctypes.c_ubyte)), ("bytes", ctypes.c_long),
                ("b_o_s", ctypes.c_long), ("e_o_s", ctypes.c_long),
                ("granulepos", ctypes.c_int64), ("packetno", ctypes.c_int64)]


class Plane(ctypes.Structure):
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("stride", ctypes.c_int),
                ("data", ctypes.POINTER(ctypes.c_ubyte))]


def colour(x, y):
    px, py = x - PIC[2], y - PIC[3]
    if not (0 <= px < PIC[0] and 0 <= py < PIC[1]):
        return BLACK
    top, left = py < PIC[1] // 2, px < PIC[0] // 2
    return (RED if left else BLUE) if top else (GREEN if left else WHITE)


def planes():
    y = bytes(colour(x, r)[0] for r in range(HEIGHT) for x in range(WIDTH))
    u = bytes(colour(2 * x, 2 * r)[1] for r in range(HEIGHT // 2) for x in range(WIDTH // 2))
    v = bytes(colour(2 * x, 2 * r)[2] for r in range(HEIGHT // 2) for x in range(WIDTH // 2))
    return y, u, v


def packet_bytes(p):
    return ctypes.string_at(p.packet, p.bytes)


def main(out):
    try:
        # The encoder stands on the decoder library's comment functions.
        dec = ctypes.CDLL("libtheoradec.so.1", mode=ctypes.RTLD_GLOBAL)
        lib = ctypes.CDLL("libtheoraenc.so.1")
    except OSError:
        sys.exit(3)
    lib.th_encode_alloc.restype = ctypes.c_void_p
    lib.th_encode_alloc.argtypes = [ctypes.POINTER(Info)]
    for name in ("th_encode_flushheader", "th_encode_ycbcr_in", "th_encode_packetout"):
        getattr(lib, name).argtypes = [ctypes.c_void_p, ctypes.c_void_p, ctypes.c_void_p]
    lib.th_encode_ycbcr_in.argtypes = [ctypes.c_void_p, ctypes.c_void_p]
    lib.th_encode_packetout.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_void_p]
    lib.th_encode_free.argtypes = [ctypes.c_void_p]

    info = Info()
    dec.th_info_init(ctypes.byref(info))
    info.frame_width, info.frame_height = WIDTH, HEIGHT
    info.pic_width, info.pic_height, info.pic_x, info.pic_y = PIC
    info.fps_numerator, info.fps_denominator = 10, 1
    info.aspect_numerator = info.aspect_denominator = 1
    info.pixel_fmt, info.quality, info.keyframe_granule_shift = 0, 63, 6
    encoder = lib.th_encode_alloc(ctypes.byref(info))
    comment = Comment()
    dec.th_comment_init(ctypes.byref(comment))

    packet = Packet()
    headers = []
    while lib.th_encode_flushheader(encoder, ctypes.byref(comment), ctypes.byref(packet)) > 0:
        headers.append(packet_bytes(packet))
    pages = [page(1, 0, 0, headers[:1], BEGIN), page(1, 1, 0, headers[1:])]

    y, u, v = planes()
    buffers = [ctypes.create_string_buffer(data, len(data)) for data in (y, u, v)]
    image = (Plane * 3)()
    for i, (w, h) in enumerate(((WIDTH, HEIGHT), (WIDTH // 2, HEIGHT // 2), (WIDTH // 2, HEIGHT // 2))):
        image[i].width, image[i].height, image[i].stride = w, h, w
        image[i].data = ctypes.cast(buffers[i], ctypes.POINTER(ctypes.c_ubyte))
    frames = 5
    for n in range(frames):
        lib.th_encode_ycbcr_in(encoder, image)
        last = 1 if n == frames - 1 else 0
        while lib.th_encode_packetout(encoder, last, ctypes.byref(packet)) > 0:
            pages.append(page(1, len(pages), packet.granulepos, [packet_bytes(packet)],
                              END if packet.e_o_s else 0))
    lib.th_encode_free(encoder)
    with open(out, "wb") as f:
        f.write(b"".join(pages))


if __name__ == "__main__":
    main(sys.argv[1])
