#!/usr/bin/env python3
"""A plain reference of the terraformer's register operations, for tests.

It replays a list of terraformer script calls on its own registers, in double
precision (single-precision rounding only where a float's rounding picks a
point or a phase), and prints one register.

Commands:
    terraformerReference.py run SIZE OUTPUT CALL [CALL...]
        SIZE     the block size the calls start with (setTerrainInfo may change it)
        OUTPUT   "values:R" prints register R's values row by row, one row a
                 line; "words:R" prints the bytes saveHeightField writes for R
                 as hex
        CALL     "method|arg|arg|..." as the script calls it
    terraformerReference.py batch
        cases from standard input, one a line: SIZE, OUTPUT and the CALLs
        separated by tabs; one answer a line, a register's rows joined
    terraformerReference.py seed T [T...]
        generateSeed at virtual times T, one a line

Python standard library only.
"""
import math
import struct
import sys

TWO_PI = None  # set below from its single-precision value
M32 = 0xFFFFFFFF


def f32(x):
    """x rounded to single precision."""
    return struct.unpack("<f", struct.pack("<f", x))[0]


TWO_PI = f32(6.2831853)


def trunc(x):
    return int(x)  # toward zero, as a C conversion


# --- generators --------------------------------------------------------------------------

class Lcg:
    """Park-Miller: s = s * 16807 mod (2^31 - 1), as the engine's MRandomLCG."""

    M = 2147483647

    def __init__(self, seed):
        self.state = seed

    def raw(self):
        s = self.state
        if s > 127773:
            hi, lo = s // 127773, s % 127773
            s = lo * 16807 - hi * 2836
            if s <= 0:
                s += self.M
        else:
            p = (s * 16807) & M32
            if p >= 1 << 31:
                p -= 1 << 32
            s = int(math.fmod(p, self.M))
        self.state = s
        return s & M32

    def unit(self):
        u = f32(self.raw() / 2147483648.0)
        return u if u < 1.0 else f32(0.99999994)


class R250:
    def __init__(self, seed):
        source = Lcg(seed)
        self.buf = [source.raw() for _ in range(250)]
        for k in range(250):
            if source.raw() > 0x40000000:
                self.buf[k] |= 0x80000000
        mask, bit = M32, 0x80000000
        for k in range(32):
            self.buf[3 + 7 * k] = (self.buf[3 + 7 * k] & mask) | bit
            mask >>= 1
            bit >>= 1
        self.index = 0

    def raw(self):
        j = self.index
        other = j + 103 if j < 147 else j - 147
        self.buf[j] ^= self.buf[other]
        self.index = 0 if j == 249 else j + 1
        return self.buf[j] >> 1

    def unit(self):
        u = f32(self.raw() / 2147483648.0)
        return u if u < 1.0 else f32(0.99999994)


class Noise:
    def __init__(self):
        self.perm = None
        self.grad = None

    def seed(self, seed):
        rng = Lcg(seed)
        perm, grad = list(range(256)), []
        for _ in range(256):
            gx = 2.0 * rng.unit() - 1.0
            gy = 2.0 * rng.unit() - 1.0
            length = math.sqrt(gx * gx + gy * gy)
            if length > 0.0:
                gx, gy = gx / length, gy / length
            grad.append((gx, gy))
        for i in range(255, 0, -1):
            j = rng.raw() & 255
            perm[i], perm[j] = perm[j], perm[i]
        self.perm = perm + perm[:258]
        self.grad = grad + grad[:258]

    def noise(self, x, y, period):
        tx, ty = trunc(x), trunc(y)
        fx, fy = x - tx, y - ty
        x0, x1 = (tx & 255) % period, ((tx + 1) & 255) % period
        y0, y1 = (ty & 255) % period, ((ty + 1) & 255) % period

        def corner(cx, cy, dx, dy):
            g = self.grad[self.perm[self.perm[cx] + cy]]
            return g[0] * dx + g[1] * dy

        def s(t):
            return t * t * (3.0 - 2.0 * t)

        def lerp(t, a, b):
            return a + t * (b - a)

        sx, sy = s(fx), s(fy)
        bottom = lerp(sx, corner(x0, y0, fx, fy), corner(x1, y0, fx - 1, fy))
        top = lerp(sx, corner(x0, y1, fx, fy - 1), corner(x1, y1, fx - 1, fy - 1))
        return lerp(sy, bottom, top)

    def turb(self, x, y):
        return sum(abs(self.noise(x * f, y * f, f)) / f for f in (32, 16, 8, 4))


# --- curves -----------------------------------------------------------------------------

def parse_curve(text):
    return [float(w) for w in text.split(" ") if w]


def clamp_unit(v):
    return 0.0 if math.isnan(v) else min(max(v, 0.0), 1.0)


def curve_value(points, t):
    """A uniform Catmull-Rom spline through the points, mirrored at the ends."""
    n = len(points)
    if n < 2:
        return 0.0
    t = clamp_unit(t)
    if t >= 1.0:
        return clamp_unit(points[-1])
    s = t * (n - 1)
    i = int(math.floor(s))
    f = s - i
    p1, p2 = points[i], points[i + 1]
    p0 = 2 * p1 - p2 if i == 0 else points[i - 1]
    p3 = 2 * p2 - p1 if i + 1 == n - 1 else points[i + 2]
    v = 0.5 * (2 * p1 + (p2 - p0) * f + (2 * p0 - 5 * p1 + 4 * p2 - p3) * f * f
               + (3 * p1 - 3 * p2 + p3 - p0) * f * f * f)
    return clamp_unit(v)


# --- the terraformer ------------------------------------------------------------------------

DETAIL = {"very low": 1, "low": 2, "normal": 3, "high": 4, "very high": 5}
BLEND = {"add": 0, "subtract": 1, "max": 2, "min": 3, "multiply": 4}


class Reg:
    def __init__(self, size):
        self.size = size
        self.v = [0.0] * (size * size)

    def get(self, x, y):
        m = self.size - 1
        return self.v[(x & m) + (y & m) * self.size]

    def put(self, x, y, value):
        m = self.size - 1
        self.v[(x & m) + (y & m) * self.size] = value


class Terraformer:
    def __init__(self, block):
        self.regs = {}
        self.noise = Noise()
        self.shift = (0.0, 0.0)
        self.info(block, 8.0, 100.0, 300.0, 0.0)

    def info(self, block, spacing, min_height, height_range, water):
        self.size = 1
        while self.size < block:
            self.size *= 2
        self.mask = block - 1
        self.spacing, self.min_height = spacing, min_height
        self.height_range, self.water = height_range, water

    def reg(self, n):
        n = int(n)
        if n not in self.regs:
            self.regs[n] = Reg(self.size)
        return self.regs[n]

    def points(self):
        return [(x, y) for y in range(self.size) for x in range(self.size)]

    def grid(self, fn):
        """A fresh list of fn(x, y) over the current size."""
        return [(x, y, fn(x, y)) for x, y in self.points()]

    def store(self, dst, cells):
        for x, y, v in cells:
            dst.put(x, y, v)

    @staticmethod
    def range_of(r):
        return min(r.v), max(r.v)

    @staticmethod
    def norm(v, lo, hi):
        return (v - lo) / (hi - lo) if hi > lo else 0.0

    # noise
    def fbm(self, dst, interval, rough, octaves, seed):
        interval = 1 if interval <= 0 else min(interval, 128)
        h = min(max(1.0 - rough, 0.0), 1.0)
        octaves = min(max(octaves, 1), 5)
        self.noise.seed(seed)
        values = {p: 0.0 for p in self.points()}
        step = interval / self.size
        for o in range(octaves):
            amp = (2.0 ** o) ** -h
            for (x, y) in values:
                values[(x, y)] += amp * self.noise.noise(x * step, y * step, interval)
            step *= 2
            interval *= 2
        self.store(dst, [(x, y, v) for (x, y), v in values.items()])

    def rmf(self, dst, interval, rough, octaves, seed):
        interval = 1 if interval <= 0 else min(interval, 128)
        h = min(max(1.0 - rough, 0.0), 1.0)
        octaves = min(max(octaves, 1), 5)
        self.noise.seed(seed)
        step = interval / self.size
        value, weight = {}, {}
        for p in self.points():
            n = 1.0 - abs(self.noise.noise(p[0] * step, p[1] * step, interval))
            value[p] = weight[p] = n * (n + 0.1)
        for o in range(1, octaves):
            step *= 2
            interval *= 2
            amp = (2.0 ** o) ** -h
            for p in self.points():
                w = min(max(2.0 * weight[p], 0.0), 1.0)
                n = 1.0 - abs(self.noise.noise(p[0] * step, p[1] * step, interval))
                s = n * (n + 0.2) * w
                value[p] += amp * s
                weight[p] = s
        self.store(dst, [(x, y, (v - 1.0) * 0.5) for (x, y), v in value.items()])

    def sinus(self, dst, curve, seed):
        rng = R250(seed)
        self.noise.seed(seed)
        value = {p: 0.0 for p in self.points()}
        for i in range(0, 31, 2):
            amp = curve_value(curve, f32(i * f32(0.033333335)))
            p = f32(rng.unit() * TWO_PI)
            q = f32(rng.unit() * TWO_PI)
            g = f32(f32((i + 1) / self.size) * TWO_PI)
            u = (i + 2) / self.size
            for (x, y) in value:
                wave = math.cos(f32(q + f32(g * y))) + math.sin(f32(p + f32(g * x)))
                value[(x, y)] += amp * self.noise.noise(x * u, y * u, i + 2) * wave
        self.store(dst, [(x, y, v) for (x, y), v in value.items()])

    def canyon(self, dst, freq, rough, seed):
        self.noise.seed(seed)
        def at(x, y):
            u, v = x / self.size, y / self.size
            return math.cos(rough * 40.0 * self.noise.turb(u, v) + f32(f32(freq * u) * TWO_PI))
        self.store(dst, self.grid(at))

    # operations
    def scale(self, src, dst, new_min, new_max):
        lo, hi = self.range_of(src)
        self.store(dst, self.grid(lambda x, y: new_min + (new_max - new_min) * self.norm(src.get(x, y), lo, hi)))

    def smooth(self, src, dst, factor, iterations, kind):
        if iterations <= 0:
            self.store(dst, self.grid(src.get))
            return
        f = min(max(factor, 0.0), 1.0)
        lo, hi = self.range_of(src)
        threshold = lo + (hi - lo) * self.water if kind == "water" else 0.01 * (hi - lo)
        cur = Reg(self.size)
        self.store(cur, self.grid(src.get))
        for _ in range(iterations):
            def at(x, y, cur=cur):
                c = cur.get(x, y)
                edges = cur.get(x - 1, y) + cur.get(x + 1, y) + cur.get(x, y - 1) + cur.get(x, y + 1)
                corners = (cur.get(x - 1, y - 1) + cur.get(x + 1, y - 1) + cur.get(x - 1, y + 1)
                           + cur.get(x + 1, y + 1))
                chosen = True
                if kind == "water":
                    chosen = c <= threshold
                elif kind == "ridges":
                    chosen = abs((edges + corners) / 8.0 - c) > threshold
                return f / 6 * edges + f / 12 * corners + (1 - f) * c if chosen else c
            nxt = Reg(self.size)
            self.store(nxt, self.grid(at))
            cur = nxt
        self.store(dst, self.grid(cur.get))

    def filter(self, src, dst, curve):
        lo, hi = self.range_of(src)
        self.store(dst, self.grid(
            lambda x, y: curve_value(curve, self.norm(src.get(x, y), lo, hi)) * (hi - lo) + lo))

    def blend(self, a, b, dst, factor, op):
        la, ha = self.range_of(a)
        lb, hb = self.range_of(b)
        def at(x, y):
            va = self.size * factor * self.norm(a.get(x, y), la, ha)
            vb = self.size * (1 - factor) * self.norm(b.get(x, y), lb, hb)
            return [va + vb, va - vb, max(va, vb), min(va, vb), va * vb][op]
        self.store(dst, self.grid(at))

    def turbulence(self, src, dst, factor, radius):
        if factor == 0 or radius == 0:
            self.store(dst, self.grid(src.get))
            return
        def at(x, y):
            t = f32(self.noise.turb(x / self.size, y / self.size))
            angle = f32(f32(f32(20.0 * factor) * t))
            sx = trunc(f32(f32(radius * f32(math.sin(angle))) + x)) & self.mask
            sy = trunc(f32(f32(radius * f32(math.cos(angle))) + y)) & self.mask
            return src.get(sx, sy)
        self.store(dst, self.grid(at))

    DIAGONALS = ((-1, -1), (1, -1), (-1, 1), (1, 1))

    def erode_hydraulic(self, src, dst, iterations):
        if iterations <= 0:
            self.store(dst, self.grid(src.get))
            return
        work = Reg(self.size)
        self.store(work, self.grid(src.get))
        lo, hi = self.range_of(src)
        m = self.size - 1
        for _ in range(iterations):
            target = {}
            for x, y in self.points():
                best, t = 0.0, (x, y)
                for dx, dy in self.DIAGONALS:
                    drop = (work.get(x, y) - work.get(x + dx, y + dy)) * 1.4142135
                    if drop > best:
                        best, t = drop, ((x + dx) & m, (y + dy) & m)
                target[(x, y)] = t
            for x, y in self.points():
                tx, ty = target[(x, y)]
                d = work.get(x, y) - work.get(tx, ty)
                if d <= 0:
                    continue
                moved = d * (1 - self.norm(work.get(x, y), lo, hi)) * 0.1
                work.put(x, y, work.get(x, y) - moved)
                work.put(tx, ty, work.get(tx, ty) + moved)
        self.store(dst, self.grid(work.get))

    def erode_thermal(self, src, dst, degrees, loss, iterations):
        if iterations <= 0:
            self.store(dst, self.grid(src.get))
            return
        keep = 1 - min(max(loss, 0.0), 100.0) * 0.01
        lo, hi = self.range_of(src)
        angle = min(max(degrees, 0.0), 89.0) * 0.017453292
        hr = self.height_range if self.height_range != 0 else 1.0
        talus = math.tan(angle) * self.spacing / hr * (hi - lo)
        work = Reg(self.size)
        self.store(work, self.grid(src.get))
        for _ in range(iterations):
            delta = Reg(self.size)
            for x, y in self.points():
                for dx, dy in self.DIAGONALS:
                    d = work.get(x + dx, y + dy) - work.get(x, y)
                    if d <= talus:
                        continue
                    a = (d - talus) * 0.1
                    delta.put(x + dx, y + dy, delta.get(x + dx, y + dy) - a)
                    delta.put(x, y, delta.get(x, y) + a * keep)
            work.v = [w + d for w, d in zip(work.v, delta.v)]
        self.store(dst, self.grid(work.get))

    # masks
    def apply_mask(self, dst, use, mask):
        if use:
            m = self.reg(mask)
            self.store(dst, self.grid(lambda x, y: dst.get(x, y) * m.get(x, y)))

    def mask_fbm(self, dst, interval, rough, seed, curve, use, mask):
        self.fbm(dst, interval, rough, 3, seed)
        self.scale(dst, dst, 0.0, 1.0)
        self.store(dst, self.grid(lambda x, y: curve_value(curve, dst.get(x, y))))
        self.apply_mask(dst, use, mask)

    def mask_height(self, src, dst, curve, use, mask):
        self.scale(src, dst, 0.0, 1.0)
        self.store(dst, self.grid(lambda x, y: curve_value(curve, dst.get(x, y))))
        self.apply_mask(dst, use, mask)

    def mask_slope(self, src, dst, curve, use, mask):
        lo, hi = self.range_of(src)
        k = self.height_range / (hi - lo) if hi > lo else 0.0
        def at(x, y):
            c, d = src.get(x, y), 0.0
            for dy in (-1, 0, 1):
                for dx in (-1, 0, 1):
                    diff = abs(src.get(x + dx, y + dy) - c)
                    d = max(d, diff * 0.70711 if dx and dy else diff)
            e = (math.atan2(d * k, self.spacing) * 0.63661977) ** 1.5
            return curve_value(curve, e)
        self.store(dst, self.grid(at))
        self.apply_mask(dst, use, mask)

    def mask_water(self, src, dst, use, mask):
        self.scale(src, dst, 0.0, 1.0)
        self.store(dst, self.grid(lambda x, y: 0.0 if dst.get(x, y) > self.water else 1.0))
        self.apply_mask(dst, use, mask)

    def merge(self, numbers, dst):
        out = [0.0 if not numbers else 1.0] * (self.size * self.size)
        for n in numbers:
            r = self.reg(n)
            out = [o * r.get(x, y) for o, (x, y) in zip(out, self.points())]
        self.store(dst, [(x, y, o) for o, (x, y) in zip(out, self.points())])

    def words(self, r):
        lo, hi = self.range_of(r)
        out = []
        for y in range(self.size):
            for x in range(self.size):
                v = r.get(trunc(x + self.shift[0]) & self.mask, trunc(y + self.shift[1]) & self.mask)
                w = self.norm(v, lo, hi) * self.size * 32
                out.append(min(max(trunc(w), 0), 65535) if w > 0 else 0)
        return struct.pack("<%dH" % len(out), *out)

    # the script calls
    def call(self, text):
        name, *a = text.split("|")
        b = lambda s: s.lower() == "true" or (s.replace(".", "", 1).lstrip("-").isdigit() and float(s) != 0)
        r = self.reg
        i, f = int, float
        if name == "setTerrainInfo":
            self.info(i(a[0]), f(a[1]), f(a[2]), f(a[3]), f(a[4]))
        elif name == "setShift":
            self.shift = (f(a[0]), f(a[1]))
        elif name == "clearRegister":
            r(a[0]).v = [0.0] * len(r(a[0]).v)
        elif name in ("fBm", "rigidMultiFractal"):
            op = self.fbm if name == "fBm" else self.rmf
            op(r(a[0]), i(a[1]), f(a[2]), DETAIL.get(a[3].lower(), 3), i(a[4]))
        elif name == "sinus":
            self.sinus(r(a[0]), parse_curve(a[1]), i(a[2]))
        elif name == "canyon":
            self.canyon(r(a[0]), i(a[1]), f(a[2]), i(a[3]))
        elif name == "scale":
            self.scale(r(a[0]), r(a[1]), f(a[2]), f(a[3]))
        elif name in ("smooth", "smoothWater", "smoothRidges"):
            kind = {"smooth": "all", "smoothWater": "water", "smoothRidges": "ridges"}[name]
            self.smooth(r(a[0]), r(a[1]), f(a[2]), i(a[3]), kind)
        elif name == "filter":
            self.filter(r(a[0]), r(a[1]), parse_curve(a[2]))
        elif name == "blend":
            self.blend(r(a[0]), r(a[1]), r(a[2]), f(a[3]), BLEND.get(a[4].lower(), 0))
        elif name == "turbulence":
            self.turbulence(r(a[0]), r(a[1]), f(a[2]), f(a[3]))
        elif name == "erodeHydraulic":
            self.erode_hydraulic(r(a[0]), r(a[1]), i(a[2]))
        elif name == "erodeThermal":
            self.erode_thermal(r(a[0]), r(a[1]), f(a[2]), f(a[3]), i(a[4]))
        elif name == "maskFBm":
            self.mask_fbm(r(a[0]), i(a[1]), f(a[2]), i(a[3]), parse_curve(a[4]), b(a[5]), a[6])
        elif name == "maskHeight":
            self.mask_height(r(a[0]), r(a[1]), parse_curve(a[2]), b(a[3]), a[4])
        elif name == "maskSlope":
            self.mask_slope(r(a[0]), r(a[1]), parse_curve(a[2]), b(a[3]), a[4])
        elif name == "maskWater":
            self.mask_water(r(a[0]), r(a[1]), b(a[2]), a[3])
        elif name == "mergeMasks":
            self.merge([int(w) for w in a[0].split()], r(a[1]))
        else:
            raise SystemExit("unknown call " + name)


def generate_seed(t):
    n = ((t * 57 * 8192) ^ (t * 57)) & M32
    return ((n * ((n * n * 15731 + 789221) & M32) - 771171059) & M32) & 0x7FFFFFFF


def answer(size, output, calls):
    """One case: the calls replayed on a fresh terraformer, then its output."""
    tf = Terraformer(size)
    for text in calls:
        tf.call(text)
    kind, reg = output.split(":")
    r = tf.reg(reg)
    if kind == "words":
        return tf.words(r).hex()
    return "\n".join(" ".join("%.9g" % r.get(x, y) for x in range(tf.size)) for y in range(tf.size))


def main(argv):
    if argv[0] == "seed":
        for t in argv[1:]:
            print(generate_seed(int(t)))
    elif argv[0] == "batch":
        # One case a line: SIZE, OUTPUT and the calls, separated by tabs; the
        # answers in order, each on one line.
        for line in sys.stdin:
            size, output, *calls = line.rstrip("\n").split("\t")
            print(answer(int(size), output, calls).replace("\n", " "))
    else:
        print(answer(int(argv[1]), argv[2], argv[3:]))


if __name__ == "__main__":
    main(sys.argv[1:])
