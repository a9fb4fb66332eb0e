#!/usr/bin/env python3
"""The home island as a player reaches it: the real client started the way
./run.sh starts it (tools/launchClient.py with the stand-in servers), on a
private Xvfb screen of 800 x 600, with the game's own pictures
(tools/makeArt.py) and the island's shapes (tools/makeIslandShapes.py). The
stand-in game server sends the home island: six territories, 3, 5 and 6
closed, the hero entering on 1.

A login is typed; the lobby opens on the home island's tab; the mod shoots
the island and tells where the joints of territories 1, 2 and 3 lie on the
screen. In that shot territory 3 is grey where its joint lies (red, green
and blue within 12 of each other) and territory 1, the selected one, orange
(red above blue by 40). The hero stands on territory 1: its blue head (the account's looks) just
above the joint, its purple body at it. The test clicks territory 2 through the X server
(the mouse is locked to the window there: the canvas's cursor starts in the
middle and moves as far as the pointer does); the mod sees the island select
it and shoots again: territory 2 is orange now. The stand-in game server saw
the request for territory 2's information (type 36, kind 6). Last the mod
shows the hero's 3D view ("Thaumarch3dView"): in its shot the figure (its
body and head, unlike the sky beside them) and the light stone of the
pedestal under its feet lie where the mod projected them, and the view's
bottom rows show the sky without bands. The island's
ground beside territory 2's joint is shaped, grassy ground (its brightness
spread, green pixels) and the sea shows round the island.

Usage: islandClientTest.py PATH-TO-THAUMARCHS PATH-TO-DSOC"""
import os
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.normpath(os.path.join(HERE, "..", ".."))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(SOURCE, "tools"))
from launchClientTest import check_nothing_left, fail, read  # noqa: E402
from lobbyClientTest import PASSWORD, USER, ClientRun, Pointer, checks_of, test_both_sizes  # noqa: E402
from shotPixels import island_looks, read_png  # noqa: E402

SIZE = (800, 600)


def joints(console):
    """Territory key -> (x, y) of its joint on the screen, as the mod told."""
    found = {}
    for line in checks_of(console):
        parts = line.split()
        if len(parts) == 5 and parts[:2] == ["check", "joint"]:
            found[int(parts[2])] = (int(parts[3]), int(parts[4]))
    return found


def player(console, stop):
    """Types the login once the title screen shows, then clicks territory 2
    once the mod told where it lies."""
    from xinput import XInput
    x = XInput()
    centre = (SIZE[0] // 2, SIZE[1] // 2)

    def told(prefix):
        while not stop.is_set():
            if any(line.startswith(prefix) for line in checks_of(console)):
                return True
            time.sleep(0.1)
        return False

    x.move(*centre)
    if not told("check title"):
        return
    x.move(*centre)
    x.type_text(USER + "\t" + PASSWORD + "\n")
    x.move(*centre)
    if not told("check joint 3"):
        return
    target = joints(console).get(2)
    if not target:
        return
    Pointer(x, console, stop, SIZE).click(target)


def points(console, name):
    """The screen points a "check <name> x y [x y ...]" line of the mod told."""
    for line in checks_of(console):
        parts = line.split()
        if len(parts) >= 4 and parts[:2] == ["check", name]:
            numbers = [int(v) for v in parts[2:]]
            return list(zip(numbers[0::2], numbers[1::2]))
    return []


def blue(pixel):
    """The hero's head in the blue pattern of the account's looks."""
    r, g, b = pixel[:3]
    return b >= 200 and r <= 60 and g <= 60


def purple(pixel):
    """The hero's body (thaumarch_body.png, lit)."""
    r, g, b = pixel[:3]
    return b > g + 80 and r > g + 20 and b > r


def stone(pixel):
    """The pedestal (pedestal.png, lit): light, warm."""
    r, g, b = pixel[:3]
    return r >= 90 and r >= b and g >= b and abs(r - g) <= 40


def any_near(rows, x, y, test, reach):
    return any(test(rows[y + dy][x + dx]) for dy in range(-reach, reach + 1)
               for dx in range(-reach, reach + 1)
               if 0 <= y + dy < len(rows) and 0 <= x + dx < len(rows[0]))


def grey(pixel):
    r, g, b = pixel[:3]
    return abs(r - g) <= 12 and abs(g - b) <= 12 and abs(r - b) <= 12


def orange(pixel):
    return pixel[0] > pixel[2] + 40


def smooth_bottom(hero):
    """The hero view's bottom rows, between the side panel and the chat
    window, show the sky's lower half: colours that change smoothly from
    row to row, never bands (the zenith's blue alternating in rows with
    the haze, where the sky's texture is sampled across its seam)."""
    problems = []
    for x in range(240, 421, 10):
        for y in range(SIZE[1] - 80, SIZE[1] - 3):
            above, below = hero[y][x][:3], hero[y + 1][x][:3]
            if max(abs(a - b) for a, b in zip(above, below)) > 24:
                problems.append("the hero view's bottom is banded at %d, %d: %s over %s"
                                % (x, y, above, below))
                break
    return problems[:3]


def check(root, session):
    checks = session.checks()
    if "check clicked 2" not in checks:
        fail("the mod logged %s" % checks, *session.every_log)
    places = joints(session.console)
    problems = []
    island = read_png(os.path.join(session.shots, "island.png"))
    clicked = read_png(os.path.join(session.shots, "clicked.png"))
    for key, rows, wanted, test in ((3, island, "grey", grey), (1, island, "orange", orange),
                                    (2, clicked, "orange", orange)):
        x, y = places[key]
        # Beside the joint: the cursor's arrow points there after the click.
        pixel = rows[y - 3][x - 5]
        if not test(pixel):
            problems.append("territory %d shows %s at %d, %d, not %s" % (key, pixel, x, y, wanted))
    # Territory 2, untinted in the first shot: its ground between its
    # joint and territory 1 (left of the chat window) is grass over hills;
    # the sea lies round the island.
    x, y = places[2]
    problems += island_looks(island, (x - 100, y - 50, x + 30, y - 5), "the home island")
    # The hero stands on territory 1: its blue head just above the joint,
    # its purple body at it (the cursor's arrow points at the joint itself).
    x, y = places[1]
    head = [island[y - dy][x + dx] for dy in range(2, 13) for dx in range(-3, 4)]
    if not any(blue(p) for p in head):
        problems.append("no blue hero head above territory 1's joint at %d, %d" % (x, y))
    body = [island[y + dy][x + dx] for dy in range(-3, 2) for dx in range(-3, 0)]
    if not any(purple(p) for p in body):
        problems.append("no purple hero body at territory 1's joint at %d, %d" % (x, y))
    # The hero's 3D view: the figure and, under its feet, the pedestal.
    hero = read_png(os.path.join(session.shots, "hero.png"))
    figure = points(session.console, "figure")
    pedestal = points(session.console, "pedestal")
    if len(figure) != 2 or len(pedestal) != 1:
        problems.append("the mod told no figure and pedestal places: %s" % checks)
    else:
        # The figure's body and head stand out of the sky beside them and
        # are not the pedestal's stone.
        for fx, fy in figure:
            pixel, sky = hero[fy][fx][:3], hero[fy][fx + 80][:3]
            if max(abs(a - b) for a, b in zip(pixel, sky)) < 40 or stone(pixel):
                problems.append("the hero view shows no figure at %d, %d: %s (sky %s)" %
                                (fx, fy, pixel, sky))
        # The pedestal is wider than the figure standing on its middle.
        if not any_near(hero, pedestal[0][0], pedestal[0][1], stone, 25):
            problems.append("the hero view shows no pedestal at %d, %d: %s" %
                            (pedestal[0][0], pedestal[0][1], hero[pedestal[0][1]][pedestal[0][0]]))
    problems += smooth_bottom(hero)
    game_log = read(os.path.join(root, "state", "logs", "gameserver.log"))
    if "FRAME 36 0600000002" not in game_log:
        problems.append("the game server saw no request for territory 2's information")
    check_nothing_left(root, "the island run", session.every_log, session.limit.scaled(15))
    return problems


def run(root, client, size, limit):
    session = ClientRun(root, "islandtest", size, limit)
    session.play(client, player, (session.console,), 240)
    return check(root, session)


def main(client, dsoc):
    test_both_sizes("islandClientTest.", "islandtest", client, dsoc, run,
                    "island client ok: territory 3 grey, 1 orange with the hero, a click on 2 selects "
                    "it, the hero's 3D view shows the figure on its pedestal",
                    "ISLAND_TEST_KEEP", sizes=(SIZE,), tools=("makeArt.py", "makeIslandShapes.py", "makeSoldier.py",
                                                      "makeHeroShapes.py"))


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    main(sys.argv[1], sys.argv[2])
