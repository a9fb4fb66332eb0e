#!/usr/bin/env python3
"""A bit writer laid out as the engine's bit streams are: every field goes
lowest bit first and bits fill each byte from its lowest bit. A float written
in n bits is int(v * (2^n - 1)), a signed one int((v + 1) / 2 * (2^n - 1)); a
normal vector in n bits is its heading atan2(x, y) / pi as a signed
(n + 1)-bit float, then its pitch atan2(z, |xy|) / (pi / 2) as a signed
n-bit float. A text that its code cannot shorten is a cleared flag, 8 bits
of length and the raw bytes. The golden-bit fixtures of the tests use it."""
import math
import struct


class Bits:
    def __init__(self):
        self.value, self.count = 0, 0

    def put(self, value, width):
        self.value |= (value & ((1 << width) - 1)) << self.count
        self.count += width

    def flag(self, on):
        self.put(1 if on else 0, 1)
        return on

    def f32(self, value):
        self.put(struct.unpack('<I', struct.pack('<f', value))[0], 32)

    def u32(self, value):
        self.put(value, 32)

    def unit(self, value, width):
        self.put(int(min(max(value, 0.0), 1.0) * ((1 << width) - 1)), width)

    def signed(self, value, width):
        self.unit((min(max(value, -1.0), 1.0) + 1.0) * 0.5, width)

    def normal(self, x, y, z, width):
        self.signed(math.atan2(x, y) / math.pi, width + 1)
        self.signed(math.atan2(z, math.sqrt(x * x + y * y)) / (math.pi / 2), width)

    def raw_text(self, text):
        data = text.encode('latin-1')
        self.flag(False)
        self.put(len(data), 8)
        for byte in data:
            self.put(byte, 8)

    def datablock(self, block_id):
        self.put(block_id - 3, 17)

    def data(self):
        return self.value.to_bytes((self.count + 7) // 8, 'little')

    def save(self, path):
        with open(path, 'wb') as out:
            out.write(self.data())
