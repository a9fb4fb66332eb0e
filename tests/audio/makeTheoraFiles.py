"""Writes the video tests' Ogg files into FOLDER, page by page with
tools/oggWriter.py:

  noBegin.ogv     a Theora identification header on a page that begins no stream
  vorbisOnly.ogv  an oggenc-made Vorbis track (0.5 s) alone, its packets paged anew
  theoraCut.ogv   a Theora identification header and nothing after it
  bothCut.ogv     Theora and Vorbis headers, cut before Theora's setup header
  bars.ogv        a stand-in video without sound: 12 frames at 10 fps
  noise.ogv       a stand-in video of one frame of noise
  withSound.ogv   a stand-in video of 20 frames at 10 fps with a 2 s Vorbis track
                  (sox, oggenc), pages interleaved by time

Every video's frame is 80 x 64 with a 64 x 48 picture at (8, 8). The Theora
headers are laid out as the format describes them (bits packed from the most
significant end); the setup header and the frame packets are the test
decoder's own: a frame packet is 0x00, a kind (0 four colour bars, 1 noise)
and a 32-bit seed.

Usage: makeTheoraFiles.py FOLDER"""
import os
import struct
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools"))
from oggWriter import BEGIN, END, packets_of, page  # noqa: E402

THEORA_SERIAL, VORBIS_SERIAL = 0x7E01, 0x7E02
FPS = 10
GRANULE_SHIFT = 6


class Bits:
    def __init__(self):
        self.value, self.count = 0, 0

    def put(self, value, bits):
        self.value = (self.value << bits) | (value & ((1 << bits) - 1))
        self.count += bits

    def bytes(self):
        pad = (-self.count) % 8
        return (self.value << pad).to_bytes((self.count + pad) // 8, "big")


def theora_identification(width=80, height=64, pic=(64, 48, 8, 8), fps=(FPS, 1)):
    b = Bits()
    for value, bits in ((3, 8), (2, 8), (1, 8), (width // 16, 16), (height // 16, 16),
                        (pic[0], 24), (pic[1], 24), (pic[2], 8), (pic[3], 8),
                        (fps[0], 32), (fps[1], 32), (1, 24), (1, 24), (0, 8), (0, 24),
                        (32, 6), (GRANULE_SHIFT, 5), (0, 2), (0, 3)):
        b.put(value, bits)
    return b"\x80theora" + b.bytes()


def theora_comment():
    vendor = b"stand-in"
    return b"\x81theora" + struct.pack("<I", len(vendor)) + vendor + struct.pack("<I", 0)


def theora_setup():
    return b"\x82theora" + b"stand-in setup"


def frame_packet(kind, seed):
    return bytes([0, kind]) + struct.pack("<I", seed)


def theora_pages(frames, kind=0):
    """Header pages and one page per frame, each with its time."""
    headers = [page(THEORA_SERIAL, 0, 0, [theora_identification()], BEGIN),
               page(THEORA_SERIAL, 1, 0, [theora_comment(), theora_setup()])]
    data = []
    for n in range(frames):
        flags = END if n == frames - 1 else 0
        data.append(((n + 1) / FPS, page(THEORA_SERIAL, 2 + n, n << GRANULE_SHIFT,
                                         [frame_packet(kind, 1000 + n)], flags)))
    return headers, data


def vorbis_pages(folder, seconds, name):
    """The Vorbis header pages and timed data pages of an oggenc file."""
    wav, ogg = os.path.join(folder, name + ".wav"), os.path.join(folder, name + ".ogg")
    subprocess.run(["sox", "-n", "-r", "22050", "-c", "1", "-b", "16", wav, "synth",
                    str(seconds), "sine", "440", "vol", "0.3"], check=True)
    subprocess.run(["oggenc", "-Q", "-q", "2", "-o", ogg, wav], check=True)
    with open(ogg, "rb") as f:
        streams = packets_of(f.read())
    (packets,) = streams.values()
    headers = [page(VORBIS_SERIAL, 0, 0, [packets[0][0]], BEGIN),
               page(VORBIS_SERIAL, 1, 0, [packets[1][0], packets[2][0]])]
    data, group, sequence = [], [], 2
    rest = packets[3:]
    for i, (packet, granule) in enumerate(rest):
        group.append(packet)
        last = i == len(rest) - 1
        if granule >= 0 or last:
            flags = END if last else 0
            data.append((max(granule, 0) / 22050.0,
                         page(VORBIS_SERIAL, sequence, granule, group, flags)))
            group, sequence = [], sequence + 1
    return headers, data


def write(folder, name, pages):
    with open(os.path.join(folder, name), "wb") as f:
        f.write(b"".join(pages))


def main(folder):
    t_headers, t_data = theora_pages(12)
    v_headers, v_data = vorbis_pages(folder, 0.5, "short")

    noBegin = page(THEORA_SERIAL, 0, 0, [theora_identification()])
    write(folder, "noBegin.ogv", [noBegin] + t_headers[1:] + [p for _, p in t_data])
    write(folder, "vorbisOnly.ogv", v_headers + [p for _, p in v_data])
    write(folder, "theoraCut.ogv", t_headers[:1])
    write(folder, "bothCut.ogv", [t_headers[0], v_headers[0],
                                  page(THEORA_SERIAL, 1, 0, [theora_comment()]),
                                  v_headers[1]])
    write(folder, "bars.ogv", t_headers + [p for _, p in t_data])
    n_headers, n_data = theora_pages(1, kind=1)
    write(folder, "noise.ogv", n_headers + [p for _, p in n_data])

    t_headers, t_data = theora_pages(20)
    v_headers, v_data = vorbis_pages(folder, 2.0, "track")
    timed = sorted(t_data + v_data, key=lambda item: item[0])
    write(folder, "withSound.ogv", t_headers[:1] + v_headers[:1] + t_headers[1:] +
          v_headers[1:] + [p for _, p in timed])


if __name__ == "__main__":
    main(sys.argv[1])
