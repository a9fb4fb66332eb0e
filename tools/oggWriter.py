"""Ogg pages written byte by byte from the container's description, and read
back into packets.

A page: "OggS", version 0, header type (1 continued packet, 2 first page of a
stream, 4 last page), granule position (64-bit), serial number, page
sequence number, CRC (32 bits, polynomial 0x04C11DB7, no reflection, initial
value 0, computed with the CRC field zeroed), the number of segments, the
lacing values (a packet is cut into 255-byte segments and ends with a
segment shorter than 255, possibly empty), then the segments' bytes. All
numbers little-endian.

    page(serial, sequence, granule, packets, flags=0) -> bytes
    read_pages(data) -> [Page]
    packets_of(data) -> {serial: [(packet, granule or -1)]}

Used by the video tests (tests/audio/makeTheoraFiles.py)."""
import struct
from collections import namedtuple

BEGIN, CONTINUED, END = 2, 1, 4


def _crc_table():
    table = []
    for i in range(256):
        r = i << 24
        for _ in range(8):
            r = ((r << 1) ^ 0x04C11DB7) if r & 0x80000000 else (r << 1)
        table.append(r & 0xFFFFFFFF)
    return table


_TABLE = _crc_table()


def ogg_crc(data):
    crc = 0
    for byte in data:
        crc = ((crc << 8) & 0xFFFFFFFF) ^ _TABLE[((crc >> 24) & 0xFF) ^ byte]
    return crc


def lacing(length):
    return [255] * (length // 255) + [length % 255]


def page(serial, sequence, granule, packets, flags=0):
    """One page holding whole packets."""
    segments = []
    for packet in packets:
        segments += lacing(len(packet))
    if len(segments) > 255:
        raise ValueError("packets too long for one page")
    header = b"OggS" + bytes([0, flags]) + struct.pack("<qII", granule, serial, sequence)
    header += b"\0\0\0\0" + bytes([len(segments)]) + bytes(segments)
    body = b"".join(packets)
    crc = ogg_crc(header + body)
    return header[:22] + struct.pack("<I", crc) + header[26:] + body


Page = namedtuple("Page", "flags granule serial sequence segments body")


def read_pages(data):
    pages, at = [], 0
    while at + 27 <= len(data):
        if data[at:at + 4] != b"OggS":
            raise ValueError("no page at %d" % at)
        flags = data[at + 5]
        granule, serial, sequence = struct.unpack_from("<qII", data, at + 6)
        count = data[at + 26]
        segments = list(data[at + 27:at + 27 + count])
        start = at + 27 + count
        body = data[start:start + sum(segments)]
        pages.append(Page(flags, granule, serial, sequence, segments, body))
        at = start + sum(segments)
    return pages


def packets_of(data):
    """Each stream's packets, with the page's granule on the last packet
    that ends on a page (-1 on the others)."""
    streams, partial = {}, {}
    for p in read_pages(data):
        out = streams.setdefault(p.serial, [])
        current = partial.get(p.serial, b"")
        at, ended = 0, []
        for value in p.segments:
            current += p.body[at:at + value]
            at += value
            if value < 255:
                ended.append(current)
                current = b""
        partial[p.serial] = current
        for i, packet in enumerate(ended):
            out.append((packet, p.granule if i == len(ended) - 1 else -1))
    return streams
