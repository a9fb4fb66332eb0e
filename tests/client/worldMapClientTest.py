#!/usr/bin/env python3
"""The world map as a player reaches it: the real client started the way
./run.sh starts it (tools/launchClient.py with the stand-in servers), on a
private Xvfb screen of 800 x 600, with the game's own pictures
(tools/makeArt.py) and the islands' shapes (tools/makeIslandShapes.py). The
stand-in game server sends the world zone: territory 2 claimed by the blue
convergence "[SG]Stormguild", territory 3 contested with 330 of 600 seconds
left (the bar about half filled when shot).

A login is typed; once the lobby shows, the test clicks the world tab. In
the mod's first shot territory 2 is tinted blue where its
joint lies (blue above red by 20) and territory 1 is not; the capture bar's
outline is black and its white fill covers the elapsed share of the
outline's width (within 2 pixels). The test holds Alt through the X server:
the mod sees the flag shown and shoots; the flag's patch shows the
convergence's blue. Alt let go, the last shot has no blue patch there.
The island's ground round territory 1's joint is shaped, grassy ground (its
brightness spread, green pixels) and the sea shows round the island.

Usage: worldMapClientTest.py PATH-TO-THAUMARCHS PATH-TO-DSOC"""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.normpath(os.path.join(HERE, "..", ".."))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(SOURCE, "tools"))
sys.path.insert(0, os.path.join(SOURCE, "tools", "standInGameServer"))
from launchClientTest import check_nothing_left, fail  # noqa: E402
from lobbyClientTest import ClientRun, Pointer, test_both_sizes, told, type_login  # noqa: E402
from shotPixels import island_looks, read_png  # noqa: E402
from worldMapRecords import BLUE_CONVERGENCE  # noqa: E402

SIZE = (800, 600)
# The world tab's button: 46 x 46 at 65, 12.
WORLD_TAB = (65 + 23, 12 + 23)
BLUE = BLUE_CONVERGENCE[2]


def numbers(line, count):
    """The last count numbers of a check line."""
    return [int(word) for word in line.split()[-count:]]


def player(console, stop):
    """Types the login, opens the world tab, holds Alt until the mod shot
    the flag, then lets it go."""
    from xinput import XInput
    x = XInput()
    if not type_login(x, console, stop, SIZE):
        return
    if not told(console, "check lobby", stop):
        return
    if not Pointer(x, console, stop, SIZE).click(WORLD_TAB):
        return
    if not told(console, "check flag hidden", stop):
        return
    alt = x.code("Alt_L")
    x.xtest.XTestFakeKeyEvent(x.display, alt, 1, 0)
    x.pause(0.3)
    told(console, "check flag shown", stop)
    x.xtest.XTestFakeKeyEvent(x.display, alt, 0, 0)
    x.pause(0.3)


def bluish(pixel):
    return pixel[2] > pixel[0] + 20


def white(pixel):
    return all(channel >= 230 for channel in pixel[:3])


def dark(pixel):
    return all(channel <= 40 for channel in pixel[:3])


def near(pixel, colour, tolerance=12):
    return all(abs(a - b) <= tolerance for a, b in zip(pixel[:3], colour))


def patch_pixels(rows, flag):
    """How many pixels of the flag's colour patch (5, 4 .. 40, 22 of the
    flag) show the convergence's blue."""
    fx, fy = flag[:2]
    return sum(1 for y in range(fy + 4, fy + 22) for x in range(fx + 5, fx + 40)
               if 0 <= y < len(rows) and 0 <= x < len(rows[0]) and near(rows[y][x], BLUE))


def check(root, session):
    checks = session.checks()
    line = {prefix: next((c for c in reversed(checks) if c.startswith(prefix)), None)
            for prefix in ("check joint 1", "check joint 2", "check bar 3", "check flag shown",
                           "check released")}
    missing = [prefix for prefix, found in line.items() if not found or found.strip() == prefix]
    if missing:
        fail("the mod did not tell %s; it logged %s" % (missing, checks), *session.every_log)
    problems = []
    world = read_png(os.path.join(session.shots, "world.png"))
    for key, test, wanted in ((2, bluish, "blue"), (1, lambda p: not bluish(p), "untinted")):
        jx, jy = numbers(line["check joint %d" % key], 2)
        # Beside the joint, off the cursor's arrow.
        pixel = world[jy - 3][jx - 5]
        if not test(pixel):
            problems.append("territory %d shows %s at %d, %d, not %s" % (key, pixel, jx, jy, wanted))
    # Territory 1 is untinted: its ground round the joint is grass over
    # hills, and the sea lies round the island.
    jx, jy = numbers(line["check joint 1"], 2)
    problems += island_looks(world, (jx - 60, jy - 30, jx + 60, jy + 30), "the world map")

    bx, by, bw, bh, remaining, duration = numbers(line["check bar 3"], 6)
    if not dark(world[by][bx + bw // 2]):
        problems.append("the bar's outline at %d, %d is %s, not black" % (bx + bw // 2, by,
                                                                         world[by][bx + bw // 2]))
    row = world[by + bh // 2]
    filled = 0
    while bx + 1 + filled < len(row) and white(row[bx + 1 + filled]):
        filled += 1
    expected = bw * (duration - remaining) / duration
    if abs(filled - expected) > 2:
        problems.append("the bar fills %d of its %d pixels, not %.1f (%d of %d ms left)"
                        % (filled, bw, expected, remaining, duration))

    flag = numbers(line["check flag shown"], 5)
    alt = read_png(os.path.join(session.shots, "alt.png"))
    released = read_png(os.path.join(session.shots, "released.png"))
    shown = patch_pixels(alt, flag)
    if shown < 100:
        problems.append("with Alt held the flag at %s shows %d pixels of its blue" % (flag[:2], shown))
    left = patch_pixels(released, flag)
    if left > 10:
        problems.append("with Alt let go %d pixels of the flag's blue remain" % left)
    check_nothing_left(root, "the world map run", session.every_log,
                       session.limit.scaled(15))
    return problems


def run(root, client, size, limit):
    session = ClientRun(root, "worldmaptest", size, limit)
    session.play(client, player, (session.console,), 240)
    return check(root, session)


def main(client, dsoc):
    test_both_sizes("worldMapClientTest.", "worldmaptest", client, dsoc, run,
                    "world map client ok: the owned territory blue, the capture bar's share, "
                    "the flag with Alt", "WORLD_MAP_TEST_KEEP", sizes=(SIZE,),
                    tools=("makeArt.py", "makeIslandShapes.py"))


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    main(sys.argv[1], sys.argv[2])
