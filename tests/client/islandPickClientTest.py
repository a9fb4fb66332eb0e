#!/usr/bin/env python3
"""Clicks on the lobby's islands as a player makes them: the real client
started the way ./run.sh starts it (tools/launchClient.py with the stand-in
servers), on a private Xvfb screen of 1024 x 768, with the game's own
pictures and the islands' shapes (tools/makeIslandShapes.py).

The mod islandpicktest puts the panels over the island away and tells, for
each territory 1 to 6 of the home island and then of the world map's zone,
where its joint is drawn on the screen (the camera as the map opens it);
the test clicks ten pixels below it (off a figure standing there) through
the X server once the mod reports the cursor there (the mouse is locked to
the window in the lobby: the canvas's cursor moves as far as the pointer
does from the window's centre, and the test moves until it is on target).
Each click must pick its own territory: the
client logs "Material (ID: <id>)." for it, and the map selects it (on the
home island only the open territories 1, 2 and 4 can be selected; a closed
one keeps the selection it had).

Usage: islandPickClientTest.py PATH-TO-THAUMARCHS PATH-TO-DSOC"""
import os
import re
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.normpath(os.path.join(HERE, "..", ".."))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(SOURCE, "tools"))
from launchClientTest import check_nothing_left, fail, read  # noqa: E402
from lobbyClientTest import ClientRun, Pointer, checks_of, test_both_sizes, told, type_login  # noqa: E402

SIZE = (1024, 768)
# The world tab's button: 46 x 46 at 65, 12.
WORLD_TAB = (65 + 23, 12 + 23)
# The stand-in's home island: territories 3, 5 and 6 are closed.
HOME_OPEN = (1, 2, 4)


def numbers(line):
    return [int(word) for word in line.split()[4:]]


def player(console, stop):
    """Types the login, then clicks each territory the mod names and the
    world tab when the mod asks for it, each once the mod reports the
    cursor on it."""
    from xinput import XInput
    x = XInput()
    pointer = Pointer(x, console, stop, SIZE)
    if not type_login(x, console, stop, SIZE):
        return
    for name in ("home", "world"):
        for key in range(1, 7):
            line = told(console, "check target %s %d " % (name, key), stop)
            if not line:
                return
            values = numbers(line)
            if len(values) != 4:
                return
            # Ten pixels below the joint: off the figure that may stand there.
            target = (values[0], values[1] + 10)
            if not pointer.click(target):
                return
            # Eight pixels right: the mod knows the click is in.
            if not pointer.put((target[0] + 8, target[1])):
                return
        if name == "home":
            if not told(console, "check world tab ", stop) or not pointer.click(WORLD_TAB):
                return


def run(root, client, size, limit):
    session = ClientRun(root, "islandpicktest", size, limit)
    session.play(client, player, (session.console, ), 300)
    checks = session.checks()
    console = read(session.console).replace("\r", "").splitlines()
    problems = []
    table = []
    for name in ("home", "world"):
        # The materials the clicks of this map picked, in order: the log
        # between this map's first target and the next map's.
        start = next((i for i, line in enumerate(console)
                      if line.startswith("check target %s 1 " % name)), None)
        if start is None:
            fail("the mod did not tell the %s map's targets; it logged %s" % (name, checks),
                 *session.every_log)
        selected = None
        for key in range(1, 7):
            target = next((i for i, line in enumerate(console)
                           if line.startswith("check target %s %d " % (name, key))), None)
            done = next((i for i, line in enumerate(console)
                         if line.startswith("check picked %s %d " % (name, key))), None)
            if target is None or done is None:
                fail("the mod did not tell the %s map's territory %d; it logged %s"
                     % (name, key, checks), *session.every_log)
            picked = [int(m.group(1)) for line in console[target:done]
                      for m in [re.match(r"Material \(ID: (-?\d+)\)\.", line)] if m]
            now = int(console[done].split()[-1])
            table.append("%s %d at %s: picked %s, selected %d" % (
                name, key, " ".join(console[target].split()[4:6]), picked, now))
            if picked != [key]:
                problems.append("%s map: a click on territory %d picked %s" % (name, key, picked))
            can_select = name == "world" or key in HOME_OPEN
            expected = key if can_select else selected
            if now != expected:
                problems.append("%s map: after the click on territory %d the map selects %d, not %s"
                                % (name, key, now, expected))
            selected = now
    print("\n".join(table))
    check_nothing_left(root, "the run", session.every_log, limit.scaled(15))
    return problems


def main(client, dsoc):
    test_both_sizes("islandPickClientTest.", "islandpicktest", client, dsoc, run,
                    "island pick client ok: each territory of both islands is picked where drawn",
                    "ISLAND_PICK_TEST_KEEP", sizes=(SIZE,),
                    tools=("makeArt.py", "makeIslandShapes.py", "makeSoldier.py", "makeHeroShapes.py"))


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    main(sys.argv[1], sys.argv[2])
