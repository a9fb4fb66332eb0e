#!/usr/bin/env python3
"""Writes the path-finding script of the mission Glade into a data root:

  vexa/data/missions/glade_paths.cs   builds the visibility graph
                                      "VisibilityGraph": the map's edge, a
                                      square 200 units out from the middle,
                                      and a wall across the middle, 20 units
                                      thick, from y = -60 to y = 60; links
                                      between every two nodes that see each
                                      other

The game server sends this text as the match data's path-finding data; the
host runs it (Match::evaluateVisGraphData). The drawing it names is the
mission area (512 x 512, the default) at one pixel a unit, so world x and y
are the tool's minus 256.

Usage: makeGladePaths.py ROOT. Standard library only; the same run writes
the same bytes."""
import os
import sys

TOOL = 512
# The map's edge, counter-clockwise; the wall, clockwise (a hole).
EDGE = [(-200, -200), (200, -200), (200, 200), (-200, 200)]
WALL = [(-10, -60), (-10, 60), (10, 60), (10, -60)]


def cross(s, t, a, b):
    """Whether s -> t crosses a -> b strictly inside both (exact for the
    integer corners here)."""
    def side(p, q, r):
        return (q[0] - p[0]) * (r[1] - p[1]) - (q[1] - p[1]) * (r[0] - p[0])
    d1, d2 = side(a, b, s), side(a, b, t)
    d3, d4 = side(s, t, a), side(s, t, b)
    return d1 * d2 < 0 and d3 * d4 < 0


def blocked(s, t, loops):
    for loop in loops:
        for k in range(len(loop)):
            if cross(s, t, loop[k], loop[(k + 1) % len(loop)]):
                return True
    # Through the wall from corner to opposite corner.
    mx, my = (s[0] + t[0]) / 2, (s[1] + t[1]) / 2
    return WALL[0][0] < mx < WALL[2][0] and WALL[0][1] < my < WALL[2][1]


def script():
    nodes = EDGE + WALL
    lines = ["// The mission Glade's visibility graph (tools/makeGladePaths.py).",
             'new VisGraph(VisibilityGraph) { toolMapSize = "%d %d"; };' % (TOOL, TOOL)]
    for k, (x, y) in enumerate(nodes):
        lines.append("$GladeNode%d = VisibilityGraph.addNode(%d, %d);" % (k, x + TOOL // 2, y + TOOL // 2))
    for first, loop in ((0, EDGE), (len(EDGE), WALL)):
        for k in range(len(loop)):
            lines.append("VisibilityGraph.addBoundary(%d, %d);" % (first + k, first + (k + 1) % len(loop)))
    lines.append("VisibilityGraph.calcNormals();")
    for i, a in enumerate(nodes):
        for j, b in enumerate(nodes):
            if i != j and not blocked(a, b, (EDGE, WALL)):
                lines.append("$GladeNode%d.addEdge(%d);" % (i, j))
    return "\n".join(lines) + "\n"


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    folder = os.path.join(sys.argv[1], "vexa", "data", "missions")
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "glade_paths.cs"), "w") as out:
        out.write(script())


if __name__ == "__main__":
    main()
