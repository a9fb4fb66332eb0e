#!/usr/bin/env python3
"""The visibility graph's answers against a reference of its formulas.

    visGraphOracle.py PROBE [SEED]

Builds fixture maps (a square, an L-shaped room, a room with two holes, a
generated map of 300 nodes and a grid of equal path lengths), writes each
as the script that builds it, and asks the probe (tools/visGraphProbe) the
same seeded questions that this reference answers: inside tests, segment
crossings (crossed or not, the nearest crossing, how many, the crossed
edge's nodes), nearest nodes, searches between nodes and paths. The reference computes in single
precision, operation by operation in the order of the formulas, and runs
the search literally: a stable sort of the whole open list after every
step. Booleans, counts and node lists must be equal, points within 1e-4.
Prints the seed; exits 1 on the first map with a difference.
"""
import math
import os
import random
import shutil
import struct
import subprocess
import sys
import tempfile

_F32 = struct.Struct("f")
FLT_MAX = 3.4028234663852886e38
FAR = 100000.0


def f(x):
    """x rounded to single precision."""
    try:
        return _F32.unpack(_F32.pack(x))[0]
    except OverflowError:
        return math.copysign(math.inf, x)


F001 = f(0.01)


def sub3(p, q):
    return (f(p[0] - q[0]), f(p[1] - q[1]), f(p[2] - q[2]))


def add3(p, q):
    return (f(p[0] + q[0]), f(p[1] + q[1]), f(p[2] + q[2]))


def sq3(p, q):
    d = sub3(p, q)
    return f(f(f(d[0] * d[0]) + f(d[1] * d[1])) + f(d[2] * d[2]))


def unit(v):
    length = f(math.sqrt(f(f(f(v[0] * v[0]) + f(v[1] * v[1])) + f(v[2] * v[2]))))
    if not length > 0:
        return (0.0, 0.0, 0.0)
    return (f(v[0] / length), f(v[1] / length), f(v[2] / length))


def crossing(s, t, a, b):
    """The crossing of s -> t with edge a -> b in x and y, or None."""
    if t == s or s == a or s == b or t == a or t == b or a == b:
        return None
    den = f(f(f(a[1] - b[1]) * f(t[0] - s[0])) - f(f(a[0] - b[0]) * f(t[1] - s[1])))
    if abs(den) < F001:
        return None
    sy, sx = f(s[1] - b[1]), f(s[0] - b[0])
    u = f(f(f(sy * f(a[0] - b[0])) - f(sx * f(a[1] - b[1]))) / den)
    v = f(f(f(sy * f(t[0] - s[0])) - f(sx * f(t[1] - s[1]))) / den)
    if not (0 < u < 1 and 0 < v < 1):
        return None
    x = f(s[0] + f(u * f(t[0] - s[0])))
    y = f(s[1] + f(u * f(t[1] - s[1])))
    if x == 0 and y == 0:
        return None
    return (x, y)


class Graph:
    """The graph as the script builds it, with the reference queries."""

    def __init__(self, width, height, tool_w, tool_h):
        self.width, self.height = width, height
        self.tool = (tool_w, tool_h)
        self.pos, self.normal, self.links = [], [], []
        self.edges = []  # (A, B, normal)
        self.lines = ['new VisGraph(VisibilityGraph) { toolMapSize = "%d %d"; };' % self.tool]

    def add_node(self, tx, ty):
        w, h = f(self.width), f(self.height)
        x = f(f(f(tx) * f(w / f(self.tool[0]))) - f(w / 2))
        y = f(f(f(ty) * f(h / f(self.tool[1]))) - f(h / 2))
        self.lines.append("$vgn%d = VisibilityGraph.addNode(%d, %d);" % (len(self.pos), tx, ty))
        self.pos.append((x, y, 0.0))
        self.normal.append((0.0, 0.0, 0.0))
        self.links.append([])
        return len(self.pos) - 1

    def add_boundary(self, a, b):
        self.lines.append("VisibilityGraph.addBoundary(%d, %d);" % (a, b))
        pa, pb = self.pos[a], self.pos[b]
        self.edges.append((a, b, unit((f(pa[1] - pb[1]), f(pb[0] - pa[0]), 0.0))))

    def add_loop(self, nodes):
        for k in range(len(nodes)):
            self.add_boundary(nodes[k], nodes[(k + 1) % len(nodes)])

    def refused_boundary(self, a, b):
        """A line the graph must refuse (the reference ignores it)."""
        self.lines.append("VisibilityGraph.addBoundary(%d, %d);" % (a, b))

    def calc_normals(self):
        self.lines.append("VisibilityGraph.calcNormals();")
        for i in range(len(self.pos)):
            n = (0.0, 0.0, 0.0)
            for a, b, normal in self.edges:
                if a == i or b == i:
                    n = add3(n, normal)
            self.normal[i] = unit(n)

    def link(self, i, j):
        self.lines.append("$vgn%d.addEdge(%d);" % (i, j))
        self.links[i].append(j)

    def script(self):
        return "\n".join(self.lines) + "\n"

    # --- queries ---
    def crossings(self, s, t):
        for a, b, _ in self.edges:
            c = crossing(s, t, self.pos[a], self.pos[b])
            if c is not None:
                yield a, b, c

    def inside(self, p):
        return sum(1 for _ in self.crossings(p, (p[0], 100000.0, 0.0))) % 2 == 1

    def intersects(self, s, t):
        return any(True for _ in self.crossings(s, t))

    def closest(self, s, t):
        best, found = FAR, (0.0, 0.0, 0.0)
        for _, _, (x, y) in self.crossings(s, t):
            if abs(x) < F001 and abs(y) < F001:
                continue
            c = (x, y, 0.0)
            d = f(math.sqrt(sq3(s, c)))
            if d < best:
                best, found = d, c
        return found

    def crossed_edge(self, s, t):
        best, found = FAR, None
        for a, b, (x, y) in self.crossings(s, t):
            dx, dy = f(s[0] - x), f(s[1] - y)
            d = f(f(dx * dx) + f(dy * dy))
            if d < best:
                best, found = d, (a, b)
        return found

    def crossed_node(self, s, d):
        edge = self.crossed_edge(s, d)
        if edge is None:
            return None

        def horizontal(i):
            dx, dy = f(d[0] - self.pos[i][0]), f(d[1] - self.pos[i][1])
            return f(f(dx * dx) + f(dy * dy))

        a, b = edge
        return a if horizontal(a) < horizontal(b) else b

    def offset(self, i):
        return add3(self.pos[i], self.normal[i])

    def nearest(self, p, must_see):
        best, found = FAR, None
        for i in range(len(self.pos)):
            off = self.offset(i)
            d = sq3(p, off)
            if d < best and not (must_see and self.intersects(p, off)):
                best, found = d, i
        return found

    def search(self, source, target):
        n = len(self.pos)
        dist, visited, prev = [FLT_MAX] * n, [False] * n, [None] * n
        dist[source] = 0.0
        open_list = sorted(range(n), key=lambda i: dist[i])  # stable
        current = source
        while open_list:
            for j in self.links[current]:
                if visited[j]:
                    continue
                d = f(dist[current] + f(math.sqrt(sq3(self.pos[j], self.pos[current]))))
                if d < dist[j]:
                    dist[j], prev[j] = d, current
            visited[current] = True
            current = open_list.pop(0)
            open_list.sort(key=lambda i: dist[i])
        path, i = [], target
        while i is not None:
            path.append(i)
            i = prev[i]
        return path

    def cost(self, path):
        total = 0.0
        for k in range(len(path) - 1):
            total = f(total + sq3(self.pos[path[k]], self.pos[path[k + 1]]))
        return total

    def path(self, d, p):
        nd, np_, ne = self.nearest(d, True), self.nearest(p, True), self.crossed_node(p, d)
        if nd is None:
            return []
        if np_ is not None and ne is not None:
            path1 = self.search(np_, nd)
            cost1 = f(self.cost(path1) + sq3(p, self.pos[np_]))
            path2 = self.search(ne, nd)
            cost2 = f(self.cost(path2) + sq3(p, self.pos[ne]))
            return path2 if cost2 <= cost1 else path1
        if np_ is not None or ne is not None:
            return self.search(np_ if np_ is not None else ne, nd)
        return []

    def link_visible(self, max_distance=None):
        """Links every pair of nodes that see each other (within reach)."""
        for i in range(len(self.pos)):
            for j in range(len(self.pos)):
                if i == j:
                    continue
                if max_distance and sq3(self.pos[i], self.pos[j]) > max_distance ** 2:
                    continue
                if not self.intersects(self.pos[i], self.pos[j]):
                    self.link(i, j)


# --- the fixture maps ------------------------------------------------------------------------


def square_map():
    g = Graph(1000, 1000, 1000, 1000)
    nodes = [g.add_node(*p) for p in [(200, 200), (800, 200), (800, 800), (200, 800)]]
    g.add_loop(nodes)
    g.refused_boundary(0, 4)
    g.refused_boundary(-1, 2)
    g.calc_normals()
    g.link_visible()
    return g


def l_room():
    g = Graph(1024, 768, 800, 600)
    corners = [(100, 100), (700, 100), (700, 300), (350, 300), (350, 500), (100, 500)]
    g.add_loop([g.add_node(*p) for p in corners])
    g.calc_normals()
    g.link_visible()
    return g


def two_holes():
    g = Graph(1000, 1000, 1000, 1000)
    g.add_loop([g.add_node(*p) for p in [(100, 100), (900, 100), (900, 900), (100, 900)]])
    # The first hole's right edge runs through the world origin.
    g.add_loop([g.add_node(*p) for p in [(400, 400), (400, 600), (500, 600), (500, 400)]])
    g.add_loop([g.add_node(*p) for p in [(650, 250), (650, 750), (750, 750), (750, 250)]])
    g.calc_normals()
    g.link_visible()
    g.add_node(150, 850)  # linked to nothing: no search reaches it
    return g


def generated_map(rng):
    """An outer wall and 74 square holes on a jittered grid: 300 nodes."""
    g = Graph(2000, 2000, 2000, 2000)
    g.add_loop([g.add_node(*p) for p in [(20, 20), (1980, 20), (1980, 1980), (20, 1980)]])
    holes = 0
    for row in range(9):
        for col in range(9):
            if holes == 74 or (row + col) % 11 == 5:
                continue
            x = 120 + col * 210 + rng.randrange(-30, 31)
            y = 120 + row * 210 + rng.randrange(-30, 31)
            s = rng.randrange(40, 90)
            g.add_loop([g.add_node(*p) for p in [(x, y), (x, y + s), (x + s, y + s), (x + s, y)]])
            holes += 1
    assert len(g.pos) == 300, len(g.pos)
    g.calc_normals()
    g.link_visible(max_distance=330.0)
    return g


def equal_grid():
    """A lattice of 8 x 8 nodes 100 apart, four links each: paths of equal
    length everywhere, so the search's order among equal distances decides."""
    g = Graph(1000, 1000, 1000, 1000)
    ids = [[g.add_node(150 + 100 * c, 150 + 100 * r) for c in range(8)] for r in range(8)]
    rim = [ids[0][c] for c in range(8)] + [ids[r][7] for r in range(1, 8)]
    rim += [ids[7][c] for c in range(6, -1, -1)] + [ids[r][0] for r in range(6, 0, -1)]
    g.add_loop(rim)
    g.calc_normals()
    for r in range(8):
        for c in range(8):
            for dr, dc in ((0, 1), (1, 0), (0, -1), (-1, 0)):
                if 0 <= r + dr < 8 and 0 <= c + dc < 8:
                    g.link(ids[r][c], ids[r + dr][c + dc])
    return g


# --- questions ---------------------------------------------------------------------------------


def fmt(v):
    return "%.9g" % v


def point(rng, g, spread=1.1):
    w, h = g.width * spread / 2, g.height * spread / 2
    z = f(rng.uniform(0, 5)) if rng.random() < 0.3 else 0.0
    return (f(rng.uniform(-w, w)), f(rng.uniform(-h, h)), z)


def special_segments(rng, g):
    """Vertex cases and segments nearly parallel to an edge."""
    out = []
    for a, b, _ in g.edges[:40]:
        pa, pb = g.pos[a], g.pos[b]
        out.append((pa, (f(pa[0] + 37), f(pa[1] + 23), 0.0)))  # starts on a vertex
        out.append(((f(pa[0] - 41), f(pa[1] - 29), 0.0), pa))  # ends on a vertex
        out.append(((f(pa[0] - 10), f(pa[1] - 10), 0.0), (f(pa[0] + 10), f(pa[1] + 10), 0.0)))
        d = (f(pb[0] - pa[0]), f(pb[1] - pa[1]))
        length = math.hypot(*d)
        if length == 0:
            continue
        for eps in (0.0, 1e-5, 0.004, 0.02):
            # Crossing product about eps * length^2 / length: denominators
            # either side of 0.01.
            nx, ny = -d[1] / length, d[0] / length
            s = (f(pa[0] + 0.3 * d[0] - 3 * nx), f(pa[1] + 0.3 * d[1] - 3 * ny), 0.0)
            t = (f(s[0] + d[0] * 0.5 + nx * eps * 0.5), f(s[1] + d[1] * 0.5 + ny * eps * 0.5), 0.0)
            out.append((s, t))
    return out


def questions(rng, g, count, paths):
    """(line for the probe, expected answer) pairs."""
    qs = []

    def seg(s, t):
        edge = g.crossed_edge(s, t) or (-1, -1)
        c = g.closest(s, t)
        qs.append(("seg %s %s" % (" ".join(map(fmt, s)), " ".join(map(fmt, t))),
                   ("seg", int(g.intersects(s, t)), c, sum(1 for _ in g.crossings(s, t)), edge)))

    def inside(p):
        qs.append(("in %s" % " ".join(map(fmt, p)), ("in", int(g.inside(p)))))

    for i, p in enumerate(g.pos):
        inside((p[0], f(p[1] - 50), 0.0))  # straight below a vertex
        inside(p)
    for s, t in special_segments(rng, g):
        seg(s, t)
    for _ in range(count):
        inside(point(rng, g))
        seg(point(rng, g), point(rng, g))
        p = point(rng, g)
        must = rng.random() < 0.7
        near = g.nearest(p, must)
        qs.append(("near %s %d" % (" ".join(map(fmt, p)), int(must)), ("near", -1 if near is None else near)))
    for _ in range(paths // 2):
        i, j = rng.randrange(len(g.pos)), rng.randrange(len(g.pos))
        qs.append(("search %d %d" % (i, j), ("nodes", g.search(i, j))))
    for _ in range(paths):
        d, p = point(rng, g, 0.9), point(rng, g, 0.9)
        qs.append(("path %s %s" % (" ".join(map(fmt, d)), " ".join(map(fmt, p))), ("nodes", g.path(d, p))))
    return qs


def parse(kind, text):
    v = text.split()
    if kind == "in":
        return ("in", int(v[0]))
    if kind == "seg":
        return ("seg", int(v[0]), tuple(float(x) for x in v[1:4]), int(v[4]), (int(v[5]), int(v[6])))
    if kind == "near":
        return ("near", int(v[0]))
    return ("nodes", [int(x) for x in v])


def same(expected, actual):
    if expected[0] == "seg":
        return (expected[1] == actual[1] and expected[3:] == actual[3:]
                and all(abs(x - y) <= 1e-4 for x, y in zip(expected[2], actual[2])))
    return tuple(expected) == tuple(actual)


def ask(probe, folder, name, g, lines):
    script = os.path.join(folder, name + ".cs")
    with open(script, "w") as out:
        out.write(g.script())
    run = subprocess.run([probe, str(g.width), str(g.height), script], input="".join(l + "\n" for l in lines),
                         capture_output=True, text=True, timeout=1800)
    if run.returncode != 0:
        sys.exit("%s: the probe failed (%d): %s" % (name, run.returncode, run.stderr[-2000:]))
    out = run.stdout.splitlines()
    answers = [l[1:].strip() if l.startswith("=") else None for l in out if l.startswith("=")]
    logs = [l[5:] for l in out if l.startswith("log: ")]
    if len(answers) != len(lines):
        sys.exit("%s: %d answers to %d questions" % (name, len(answers), len(lines)))
    return answers, logs


def check_map(probe, folder, name, g, qs):
    answers, logs = ask(probe, folder, name, g, [q for q, _ in qs])
    for (q, expected), text in zip(qs, answers):
        actual = parse(expected[0], text)
        if not same(expected, actual):
            sys.exit("%s: %s\n  reference %r\n  graph     %r" % (name, q, expected, actual))
    print("%s: %d nodes, %d edges, %d answers agree" % (name, len(g.pos), len(g.edges), len(qs)))
    return logs


def check_edges(probe, folder):
    """The search's limits, each on its own."""
    g = square_map()
    off = g.offset(0)
    cases = [
        # within and beyond sqrt(100000) = 316.2 of a node's offset position
        ("near %s 0" % " ".join(map(fmt, (f(off[0] - 316.2), off[1], 0.0))), "0"),
        ("near %s 0" % " ".join(map(fmt, (f(off[0] - 316.3), off[1], 0.0))), "-1"),
        # a destination with no node in reach: no path
        ("path -900 -900 0 0 0 0", ""),
        ("path -250 -250 0 0 0 0", ""),
    ]
    answers, logs = ask(probe, folder, "edges", g, [q for q, _ in cases])
    for (q, expected), actual in zip(cases, answers):
        if actual != expected:
            sys.exit("edges: %s gave %r, not %r" % (q, actual, expected))
    if sum("no destination node found" in l for l in logs) != 1:
        sys.exit("edges: the destination without a node was not reported once")
    if sum("no source node found" in l for l in logs) != 1:
        sys.exit("edges: the start without a node was not reported once")
    if sum("refused" in l and "addBoundary" in l for l in logs) != 2:
        sys.exit("edges: the two bad boundary indexes were not refused with an error")
    h = two_holes()
    lonely = len(h.pos) - 1
    answers, _ = ask(probe, folder, "unreachable", h, ["search 0 %d" % lonely, "search 0 5"])
    if answers[0] != str(lonely) or answers[0] != " ".join(map(str, h.search(0, lonely))):
        sys.exit("unreachable: %r, not the target alone" % answers[0])
    if answers[1] != " ".join(map(str, h.search(0, 5))):
        sys.exit("unreachable: search 0 5 gave %r" % answers[1])
    print("edges: the reach limit, no destination, no source, an unreachable target and refused indexes")


def main():
    if len(sys.argv) not in (2, 3):
        sys.exit(__doc__)
    probe = sys.argv[1]
    seed = int(sys.argv[2]) if len(sys.argv) == 3 else 20261216
    print("seed %d" % seed)
    rng = random.Random(seed)
    folder = tempfile.mkdtemp(prefix="visgraph-oracle-")
    try:
        # (map, random questions of each kind, path pairs): 10,000 points
        # and segments, 2,000 paths.
        maps = [("square", square_map(), 800, 300), ("lroom", l_room(), 800, 400),
                ("holes", two_holes(), 800, 500), ("generated", generated_map(rng), 600, 300),
                ("grid", equal_grid(), 400, 500)]
        for name, g, count, paths in maps:
            check_map(probe, folder, name, g, questions(rng, g, count, paths))
        check_edges(probe, folder)
    finally:
        shutil.rmtree(folder)


if __name__ == "__main__":
    main()
