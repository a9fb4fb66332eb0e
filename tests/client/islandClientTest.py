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
(red above blue by 40). The test clicks territory 2 through the X server
(the mouse is locked to the window there: the canvas's cursor starts in the
middle and moves as far as the pointer does); the mod sees the island select
it and shoots again: territory 2 is orange now. The stand-in game server saw
the request for territory 2's information (type 36, kind 6).

Usage: islandClientTest.py PATH-TO-THAUMARCHS PATH-TO-DSOC"""
import os
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.normpath(os.path.join(HERE, "..", ".."))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(SOURCE, "tools"))
from launchClientTest import check_nothing_left, fail, read  # noqa: E402
from lobbyClientTest import PASSWORD, USER, ClientRun, checks_of, test_both_sizes  # noqa: E402
from shotPixels import read_png  # noqa: E402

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
    time.sleep(0.5)
    x.move(*centre)
    x.type_text(USER + "\t" + PASSWORD + "\n")
    x.move(*centre)
    if not told("check joint 3"):
        return
    target = joints(console).get(2)
    if not target:
        return
    time.sleep(1.0)
    x.move(*centre)
    x.pause(0.3)
    x.move(*target)
    x.pause(0.3)
    x.click()


def grey(pixel):
    r, g, b = pixel[:3]
    return abs(r - g) <= 12 and abs(g - b) <= 12 and abs(r - b) <= 12


def orange(pixel):
    return pixel[0] > pixel[2] + 40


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
    game_log = read(os.path.join(root, "state", "logs", "gameserver.log"))
    if "FRAME 36 0600000002" not in game_log:
        problems.append("the game server saw no request for territory 2's information")
    check_nothing_left(root, "the island run", session.every_log)
    return problems


def run(root, client, size):
    session = ClientRun(root, "islandtest", size)
    session.play(client, player, (session.console,), 240)
    return check(root, session)


def main(client, dsoc):
    test_both_sizes("islandClientTest.", "islandtest", client, dsoc, run,
                    "island client ok: territory 3 grey, 1 orange, a click on 2 selects it",
                    "ISLAND_TEST_KEEP", sizes=(SIZE,), tools=("makeArt.py", "makeIslandShapes.py"))


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    main(sys.argv[1], sys.argv[2])
