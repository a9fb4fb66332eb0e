#!/usr/bin/env python3
"""The army headquarters as a player reaches it: the real client started the
way ./run.sh starts it (tools/launchClient.py with the stand-in servers and
its demonstration account), on a private Xvfb screen of 800 x 600 and then
of 1024 x 768, with the game's own pictures (tools/makeArt.py) and no
feature locks.

For each size: a login is typed through the X server; the test clicks the
army tab (the mod armyhqtest shoots the panes with the hero selected), then
the first squad of the army list (shot again), then the first offer's
purchase button and the box's yes button, where the mod says they are. The
stand-in's demonstration army answers the purchase; the mod shoots the
headquarters once the bought item is stored and quits. The shots are
checked by their pixels: the army list's entries, the stockpile's and the
market's rows and the squad's picture at the management frame's places
(the panes around the centred 800 x 600 area), and one stockpile row more
after the purchase. The market's tribute line shows the price taken off;
the stand-in saw the purchase request as it is laid out.

Usage: armyHqClientTest.py PATH-TO-THAUMARCHS PATH-TO-DSOC"""
import os
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.normpath(os.path.join(HERE, "..", ".."))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(SOURCE, "tools"))
from launchClientTest import check_nothing_left, fail, read  # noqa: E402
from lobbyClientTest import ClientRun, Pointer, colour, near, test_both_sizes  # noqa: E402
from shotPixels import read_png  # noqa: E402
import makeArmyHqArt  # noqa: E402

USER, PASSWORD = "Quartermaster", "any-Password!"
ARMY_TAB = (120 + 23, 12 + 23)
# The purchase of the demonstration market's offer (type 101, tribute):
# count 1, kind 11, item id, payment method 0.
PURCHASE = "FRAME 37 00000001" + "0b" + "00000065" + "00000000"


def aim(console, name, stop):
    """The point the mod named with "aim <name> X Y", or None on stop or
    once the mod has shot the bought item."""
    while not stop.is_set() and not os.path.exists(os.path.join(os.path.dirname(console),
                                                                "armyhqtest", "shots",
                                                                "bought.png")):
        for line in read(console).replace("\r", "").splitlines():
            if line.startswith("aim " + name + " "):
                x, y = line.split()[2:4]
                return int(float(x)), int(float(y))
        time.sleep(0.1)
    return None


def player(shots, console, size, stop):
    """Types the login, then clicks the army tab, the first squad, the
    purchase button and the box's yes button as the mod's shots appear."""
    from xinput import XInput
    x = XInput()
    width, height = size
    centre = (width // 2, height // 2)

    # A shot's file is there once the frame it shows has been drawn; the
    # click comes after it.
    def shot(name):
        while not stop.is_set() and not os.path.exists(os.path.join(shots, name + ".png")):
            time.sleep(0.1)
        return not stop.is_set()

    while not stop.is_set() and not os.path.exists(os.path.join(shots, "title.png")):
        x.move(*centre)
    if not shot("title"):
        return
    x.move(*centre)
    x.type_text(USER + "\t" + PASSWORD + "\n")
    x.move(*centre)
    if not shot("lobby"):
        return
    pointer = Pointer(x, console, stop, size)
    if not pointer.click(ARMY_TAB) or not shot("army"):
        return
    # The army tab lets the mouse go: from here the pointer is the cursor.
    x0, y0 = (width - 800) // 2, (height - 600) // 2
    if not pointer.click((x0 + 100 + 30, y0 + 57 + 12 + 30), locked=False) or not shot("squad"):
        return
    # The purchase button, then the yes of each box the purchase asks.
    names = ["purchase", "yes1", "yes2"]
    for name in names:
        point = aim(console, name, stop)
        if point is None or not pointer.click(point, locked=False):
            return


def check_panes(rows, size, squad):
    """What is wrong with a shot of the headquarters (nothing: an empty
    list): the panes at the management frame's places."""
    width, height = size
    x0, y0 = (width - 800) // 2, (height - 600) // 2
    problems = []

    def expect(name, point, hex_colour):
        px, py = point
        if not near(rows[py][px], colour(hex_colour), 10):
            problems.append("%s at %d, %d shows %s, not %s" % (name, px, py, rows[py][px],
                                                                hex_colour))

    # The army list: the hero at x0 + 10, the squads from x0 + 100, all at
    # y0 + 57 + 12, each its unit's picture inside its frame.
    for x in (x0 + 10, x0 + 100, x0 + 161):
        expect("army list entry", (x + 30, y0 + 57 + 12 + 50), makeArmyHqArt.UNIT_ICON)
    if squad:
        # The squads' goods: the stockpile's (x0, y0 + 139) and the market's
        # (x0 + 572, y0 + 139) first rows inside their tab books' pages, and
        # the squad pane's picture in the middle (x0 + 228, y0 + 139).
        expect("stockpile row", (x0 + 14 + 8 + 150, y0 + 139 + 19 + 64 + 20),
               makeArmyHqArt.STOCKPILE_ROWS[1])
        expect("market row", (x0 + 572 + 14 + 8 + 150, y0 + 139 + 19 + 64 + 10),
               makeArmyHqArt.MARKET_ROWS[1])
        expect("squad picture", (x0 + 228 + 170, y0 + 139 + 200), makeArmyHqArt.UNIT_BACKGROUND)
    return problems


def run(root, client, size, limit):
    """One run at one screen size; what is wrong with its shots."""
    width, height = size
    session = ClientRun(root, "armyhqtest", size, limit)
    logs = os.path.join(root, "state", "logs")
    shots, console, every_log = session.shots, session.console, session.every_log
    session.play(client, player, (shots, console, size), 300, THAUM_STANDIN_LOBBY_FLAGS="0")
    checks = session.checks()
    x0, y0 = (width - 800) // 2, (height - 600) // 2
    expected = ["check army %d %d %d %d %d %d" % (x0, y0 + 57, x0, y0 + 139, x0 + 572, y0 + 139),
                "check squad <just:right>Tribute: 150",
                "check bought <just:right>Tribute: 130"]
    if checks != expected:
        fail("the mod logged %s, not %s" % (checks, expected), *every_log)
    game_log = read(os.path.join(logs, "gameserver.log"))
    if PURCHASE not in game_log:
        fail("the game server saw no purchase of the offer at %d x %d" % size, *every_log)
    check_nothing_left(root, "the run at %d x %d" % size, every_log, limit.scaled(15))
    problems = []
    for name, squad in (("army", False), ("squad", True), ("bought", True)):
        rows = read_png(os.path.join(shots, name + ".png"))
        if (len(rows[0]), len(rows)) != size:
            fail("the %s shot is %d x %d" % (name, len(rows[0]), len(rows)))
        problems += ["%d x %d %s: %s" % (width, height, name, line)
                     for line in check_panes(rows, size, squad)]
    # The bought item is one stockpile row more: the second row's colour.
    bought = read_png(os.path.join(shots, "bought.png"))
    second = (x0 + 14 + 8 + 150, y0 + 139 + 19 + 64 + 42 + 20)
    if not near(bought[second[1]][second[0]], colour(makeArmyHqArt.STOCKPILE_ROWS[0]), 10):
        problems.append("%d x %d bought: no second stockpile row at %s: %s" %
                        (width, height, second, bought[second[1]][second[0]]))
    return problems


def main(client, dsoc):
    test_both_sizes("armyHqClientTest.", "armyhqtest", client, dsoc, run,
                    "army headquarters client ok: army list, stockpile, squad pane and market at "
                    "the management frame's places, a purchase through its box taken by the "
                    "stand-in, at 800 x 600 and 1024 x 768", "ARMY_TEST_KEEP")

if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    main(sys.argv[1], sys.argv[2])
