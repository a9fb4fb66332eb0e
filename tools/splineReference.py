#!/usr/bin/env python3
"""Reference table of the island walkers' Catmull-Rom routes, in double
precision: for each route its segments' starts and lengths (1000 chords per
segment), its total length, and the point and unit direction at a few
distances (including one before the start and one past the end).

    python3 tools/splineReference.py > tests/fixtures/stormgild/utility/splineReference.txt

Output, one record per line:
    route <name> <x y z> ...           the route's points
    segment <index> <start> <length>
    total <length>
    at <distance> <px py pz> <dx dy dz>
"""
import math

ROUTES = {
    'line': [(0, 0, 0), (3, 4, 0)],
    'thirty': [(0, 0, 0), (15, 0, 0), (30, 0, 0)],
    'bend': [(0, 0, 0), (10, 0, 0), (10, 10, 2), (0, 20, 0), (-5, 25, 1)],
    'hill': [(-12.5, 7.25, 3), (4, -6, 9.5), (20, 1, 0)],
}


def sub(a, b):
    return tuple(x - y for x, y in zip(a, b))


def add(*vs):
    return tuple(sum(c) for c in zip(*vs))


def mul(v, s):
    return tuple(x * s for x in v)


def length(v):
    return math.sqrt(sum(x * x for x in v))


def tangents(points):
    n = len(points)
    result = [sub(points[1], points[0])]
    for i in range(1, n - 1):
        result.append(mul(sub(points[i + 1], points[i - 1]), 0.5))
    result.append(sub(points[n - 1], points[n - 2]))
    return result


def hermite(p0, t0, p1, t1, t):
    t = min(t, 1.0)
    t2, t3 = t * t, t * t * t
    return add(mul(p0, 2 * t3 - 3 * t2 + 1), mul(t0, t3 - 2 * t2 + t), mul(p1, -2 * t3 + 3 * t2),
               mul(t1, t3 - t2))


def direction(p0, t0, p1, t1, t):
    t2 = t * t
    d = add(mul(p0, 6 * t2 - 6 * t), mul(t0, 3 * t2 - 4 * t + 1), mul(p1, -6 * t2 + 6 * t), mul(t1, 3 * t2 - 2 * t))
    n = length(d)
    return mul(d, 1 / n) if n > 0 else d


def measure(points, tans):
    segments, total = [], 0.0
    for i in range(len(points) - 1):
        args = (points[i], tans[i], points[i + 1], tans[i + 1])
        samples = [hermite(*args, k / 1000) for k in range(1001)]
        seg = sum(length(sub(samples[k + 1], samples[k])) for k in range(1000))
        segments.append((total, seg))
        total += seg
    return segments, total


def locate(segments, d):
    for i, (start, seg) in enumerate(segments):
        if d <= start + seg:
            return i, (d - start) / seg
    return len(segments) - 1, 1.0


def main():
    for name, points in ROUTES.items():
        points = [tuple(float(c) for c in p) for p in points]
        tans = tangents(points)
        segments, total = measure(points, tans)
        print('route', name, ' '.join('%r %r %r' % p for p in points))
        for i, (start, seg) in enumerate(segments):
            print('segment %d %.9g %.9g' % (i, start, seg))
        print('total %.9g' % total)
        for d in (-1.0, 0.0, total * 0.25, total * 0.5, total * 0.8, total, total + 7):
            i, t = locate(segments, d)
            args = (points[i], tans[i], points[i + 1], tans[i + 1])
            p, v = hermite(*args, t), direction(*args, t)
            print('at %.9g %.9g %.9g %.9g %.9g %.9g %.9g' % ((d,) + p + v))


if __name__ == '__main__':
    main()
