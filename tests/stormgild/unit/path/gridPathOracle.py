#!/usr/bin/env python3
"""The grid path search's paths against a shortest-path reference.

    gridPathOracle.py PROBE [SEED]

Makes 1,000 seeded 64 x 64 grid pairs (a walkability grid with 10 to 40 %
of its cells blocked, a second grid with 5 %), picks a start and a goal
open in both, and asks the probe (tools/gridPathProbe) for the path. A
Dijkstra search over the same 8-neighbour costs (2 straight, 3 diagonal)
decides: when the goal cannot be reached the probe must find nothing;
otherwise its path must start at the start, end at the goal, step to a
neighbour each time over cells open in both grids, and cost at most 4/3 of
the shortest (the search's estimate 2 * (|dx| + |dy|) overestimates
diagonal ways by up to that much). The path must also be the very one of
a literal search written from the algorithm here: its open list a binary
heap with the same order for equal keys (binaryHeap.h). Prints the seed;
exits 1 on the first grid with a fault.
"""
import heapq
import random
import subprocess
import sys

SIZE = 64
GRIDS = 1000
LIMIT = 1 << 30
STEPS = [(dx, dy) for dy in (-1, 0, 1) for dx in (-1, 0, 1) if dx or dy]


def make_grid(rng, blocked):
    return [0 if rng.random() < blocked else 1 for _ in range(SIZE * SIZE)]


def shortest(open_cells, start, goal):
    """Cost of the cheapest way from start to goal, None when there is none."""
    far = 1 << 60
    dist = [far] * (SIZE * SIZE)
    s = start[1] * SIZE + start[0]
    g = goal[1] * SIZE + goal[0]
    dist[s] = 0
    queue = [(0, s)]
    while queue:
        d, k = heapq.heappop(queue)
        if d > dist[k]:
            continue
        if k == g:
            return d
        x, y = k % SIZE, k // SIZE
        for dx, dy in STEPS:
            nx, ny = x + dx, y + dy
            if 0 <= nx < SIZE and 0 <= ny < SIZE:
                n = ny * SIZE + nx
                nd = d + (3 if dx and dy else 2)
                if open_cells[n] and nd < dist[n]:
                    dist[n] = nd
                    heapq.heappush(queue, (nd, n))
    return None


class Heap:
    """(key, tag) min-heap: a push moves up while strictly below its parent;
    a pop moves the last entry down to the smaller child (the left one on a
    tie) while that is strictly below it; a changed key moves up, else down."""

    def __init__(self):
        self.entries, self.slot = [], {}

    def _place(self, i, entry):
        self.entries[i] = entry
        self.slot[entry[1]] = i

    def _up(self, i):
        entry = self.entries[i]
        while i > 0 and entry[0] < self.entries[(i - 1) // 2][0]:
            self._place(i, self.entries[(i - 1) // 2])
            i = (i - 1) // 2
        self._place(i, entry)
        return i

    def _down(self, i):
        entry, count = self.entries[i], len(self.entries)
        while 2 * i + 1 < count:
            c = 2 * i + 1
            if c + 1 < count and self.entries[c + 1][0] < self.entries[c][0]:
                c += 1
            if not self.entries[c][0] < entry[0]:
                break
            self._place(i, self.entries[c])
            i = c
        self._place(i, entry)

    def push(self, key, tag):
        self.entries.append((key, tag))
        self._up(len(self.entries) - 1)

    def pop(self):
        top, last = self.entries[0], self.entries.pop()
        del self.slot[top[1]]
        if self.entries:
            self._place(0, last)
            self._down(0)
        return top

    def update(self, tag, key):
        i = self.slot[tag]
        self.entries[i] = (key, tag)
        if self._up(i) == i:
            self._down(i)


def literal_search(open_cells, start, goal):
    """The grid search step by step: the path, or [] for none."""
    h = lambda x, y: 2 * (abs(x - goal[0]) + abs(y - goal[1]))
    g, came, state = {}, {}, {}
    s = start[1] * SIZE + start[0]
    g[s], state[s] = 0, "open"
    heap = Heap()
    heap.push(h(*start), s)
    while heap.entries:
        k = heap.pop()[1]
        x, y = k % SIZE, k // SIZE
        if (x, y) == goal:
            path = [(x, y)]
            while k != s:
                k = came[k]
                path.append((k % SIZE, k // SIZE))
            return path[::-1]
        state[k] = "closed"
        for dx, dy in STEPS:
            nx, ny = x + dx, y + dy
            n = ny * SIZE + nx
            if not (0 <= nx < SIZE and 0 <= ny < SIZE and open_cells[n]):
                continue
            ng = g[k] + (3 if dx and dy else 2)
            if n in state and ng >= g[n]:
                continue
            g[n], came[n] = ng, k
            if state.get(n) == "open":
                heap.update(n, ng + h(nx, ny))
            else:
                state[n] = "open"
                heap.push(ng + h(nx, ny), n)
    return []


def path_fault(open_cells, start, goal, path, best):
    """What is wrong with the probe's path, or None."""
    if best is None:
        return "found a path where none exists" if path else None
    if not path:
        return "found nothing; the shortest costs %d" % best
    if path[0] != start or path[-1] != goal:
        return "runs from %s to %s" % (path[0], path[-1])
    cost = 0
    for (ax, ay), (bx, by) in zip(path, path[1:]):
        if max(abs(bx - ax), abs(by - ay)) != 1:
            return "steps from %s to %s" % ((ax, ay), (bx, by))
        cost += 3 if ax != bx and ay != by else 2
    for x, y in path:
        if not open_cells[y * SIZE + x]:
            return "crosses the blocked cell %s" % ((x, y),)
    if 3 * cost > 4 * best:
        return "costs %d, more than 4/3 of the shortest %d" % (cost, best)
    return None


def parse_answer(line):
    if not line.startswith("="):
        raise ValueError("unexpected probe line %r" % line)
    numbers = [int(v) for v in line[1:].split()]
    return list(zip(numbers[0::2], numbers[1::2]))


def main():
    if len(sys.argv) not in (2, 3):
        print(__doc__)
        return 2
    seed = int(sys.argv[2]) if len(sys.argv) == 3 else 20261216
    print("seed %d" % seed)
    rng = random.Random(seed)
    cases, lines = [], []
    for _ in range(GRIDS):
        walk = make_grid(rng, rng.uniform(0.1, 0.4))
        second = make_grid(rng, 0.05)
        open_cells = [a and b for a, b in zip(walk, second)]
        free = [(k % SIZE, k // SIZE) for k, o in enumerate(open_cells) if o]
        start, goal = rng.choice(free), rng.choice(free)
        cases.append((open_cells, start, goal))
        lines.append("%d %d %d %d %d %d %d %s %s" % (SIZE, SIZE, start[0], start[1], goal[0], goal[1], LIMIT,
                                                   "".join(map(str, walk)), "".join(map(str, second))))
    run = subprocess.run([sys.argv[1]], input="".join(l + "\n" for l in lines), capture_output=True, text=True)
    answers = [l for l in run.stdout.splitlines() if l.startswith("=")]
    if run.returncode != 0 or len(answers) != len(cases):
        print("the probe failed (exit %d, %d answers)\n%s%s" % (run.returncode, len(answers), run.stdout[-2000:],
                                                              run.stderr[-2000:]))
        return 1
    found = 0
    for index, ((open_cells, start, goal), answer) in enumerate(zip(cases, answers)):
        path = parse_answer(answer)
        best = shortest(open_cells, start, goal)
        fault = path_fault(open_cells, start, goal, path, best)
        if not fault and path != literal_search(open_cells, start, goal):
            fault = "differs from the literal search's %s" % literal_search(open_cells, start, goal)
        if fault:
            print("grid %d, %s -> %s: the path %s" % (index, start, goal, fault))
            return 1
        found += bool(path)
    print("%d grids, %d paths found and checked" % (len(cases), found))
    return 0


if __name__ == "__main__":
    sys.exit(main())
