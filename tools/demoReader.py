#!/usr/bin/env python3
"""Reads a demo file (a game connection's recording) and checks its layout,
independently of the client's reader.

    demoReader.py FILE

The file, little-endian: U32 protocol version, U32 N, N bytes of start
block, then blocks to the end of the file, each a U16 header (type in the
high 4 bits, data size in the low 12) and its data. Type 0 is a received
packet (at most 1500 bytes), type 1 a send step (no data), type 2 a move
(64 bytes, so its header is 0x2040).

Prints one line,
    version V start N packets P sends S moves M others O
and exits 0; a file that breaks the layout gives a message on the
standard error stream and exit code 1.
"""
import struct
import sys

MAX_PACKET = 1500
MOVE_HEADER = 0x2040
MOVE_SIZE = 64


def fail(message):
    sys.stderr.write(f"demoReader: {message}\n")
    sys.exit(1)


def read_demo(data):
    if len(data) < 8:
        fail("the file is shorter than its header")
    version, start = struct.unpack_from("<II", data, 0)
    if start == 0 or start > len(data) - 8:
        fail(f"the start block's size {start} does not fit the file")
    counts = {0: 0, 1: 0, 2: 0}
    others = 0
    at = 8 + start
    if at == len(data):
        fail("no block follows the start block")
    while at < len(data):
        if at + 2 > len(data):
            fail(f"a block header is cut off at byte {at}")
        (header,) = struct.unpack_from("<H", data, at)
        kind, size = header >> 12, header & 0xFFF
        at += 2
        if at + size > len(data):
            fail(f"a block of {size} bytes is cut off at byte {at}")
        if kind == 0 and size > MAX_PACKET:
            fail(f"a packet of {size} bytes at byte {at}")
        if kind == 1 and size != 0:
            fail(f"a send step with {size} bytes of data at byte {at}")
        if kind == 2 and header != MOVE_HEADER:
            fail(f"a move block with header 0x{header:04x} at byte {at}")
        if kind == 2:
            sequence, times_sent = struct.unpack_from("<II", data, at + 48)
            if sequence or times_sent:
                fail(f"a move block with its sequence numbers set at byte {at}")
        if kind in counts:
            counts[kind] += 1
        else:
            others += 1
        at += size
    return version, start, counts, others


def main():
    if len(sys.argv) != 2:
        fail("usage: demoReader.py FILE")
    with open(sys.argv[1], "rb") as file:
        data = file.read()
    version, start, counts, others = read_demo(data)
    print(f"version {version} start {start} packets {counts[0]} sends {counts[1]} "
          f"moves {counts[2]} others {others}")


if __name__ == "__main__":
    main()
