#!/usr/bin/env python3
"""A real client under Xvfb hosts the mission Glade (its data root laid out
with tools/makeBattleProps.py, makeSoldier.py and makeUnitResources.py) for
a stand-in game server of its own (tests/client/battleviewtest): three
squads of soldiers stand near the glade's south, the minimap is on the view
and pinged every half second. The screen is shot with ImageMagick's import
as the view first shows (plain.png); F9 has player 1 select its two squads
and send one of them off with two points queued; then, through the X
server, the mouse drags a box and Alt and Shift are held, and the screen is
shot again until the bars show (held.png). In the held shot:
- over every soldier's projected bar anchor a black-framed health bar in
  its team's colour: green for player 1's whole soldiers, orange for its
  hurt one, red for player 2's; none in the plain shot;
- under the selected guards' feet their selection rings (green pixels that
  were not there in the plain shot), under the raiders' none;
- inside the minimap its dots (player 1's selected units in the selection's
  yellow, player 2's in red) and the yellow ping;
- the drag rectangle's green outline from the press to the cursor;
- the path marker's blue flags at the two queued points (Shift), which the
  plain shot does not show.
Then, with the mouse over a raider, F10 asks the mod which cursor the view
chose: the attack cross-hair. Last, F11 selects player 1's keep and a
right-click on the ground sets its rally point: the rally flag's blue
stands there (rally.png), where the held shot had none. F12 has the event
queue the battle scripts put on the view show its demonstration row: its
icon (tools/makeCombatHudArt.py's colour) slides in at x 36, 204 pixels
above the bottom (event.png).
KEEP_BATTLE_VIEW_ROOT=1 keeps the folder of the run.
Usage: battleViewClientTest.py PATH-TO-THAUMARCHS PATH-TO-DSOC"""
import os
import sys
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from gladeHost import hosted_glade, run_in_temporary_folder, shoot  # noqa: E402
from launchClientTest import fail, read  # noqa: E402
from lobbyClientTest import Pointer  # noqa: E402
from shotPixels import read_png  # noqa: E402

sys.path.insert(0, os.path.join(HERE, "..", "..", "tools"))
import makeCombatHudArt  # noqa: E402

MOD = "battleviewtest"
TOOLS = ("makeSoldier.py", "makeUnitResources.py", "makeCombatHudArt.py")
# The overlay's colours (the selection's) and the minimap's.
OWN = (74, 189, 43)
HURT = (255, 161, 0)
ENEMY = (235, 64, 64)
DRAG = (75, 189, 45)
SELECTED_DOT = (253, 236, 106)
ENEMY_DOT = (255, 0, 0)
PING = (255, 255, 0)
FLAG = (60, 150, 255)
DEMONSTRATION_ICON = tuple(int(makeCombatHudArt.DEMONSTRATION_ICON[1][i:i + 2], 16) for i in (1, 3, 5))
NEAR = 40
# The drag box: from the press to the release point, in screen pixels.
PRESS = (640, 120)
HOLD = (820, 250)


def near(pixel, colour, tolerance=NEAR):
    return all(abs(a - b) <= tolerance for a, b in zip(pixel[:3], colour))


def count(rows, box, test):
    x0, y0, x1, y1 = (int(v) for v in box)
    return sum(1 for y in range(max(y0, 0), min(y1, len(rows)))
               for x in range(max(x0, 0), min(x1, len(rows[0]))) if test(rows[y][x]))


def places(lines):
    """what -> (x, y) from the mod's last "where" lines."""
    found = {}
    for line in lines:
        words = line.split()
        if len(words) >= 4 and words[0] == "where":
            found[words[1]] = tuple(float(v) for v in words[2:])
    return found


def bar_colour(rows, at):
    """The bar colour that most pixels of the bar's window show (None when
    no bar with a black frame stands there)."""
    x, y = at[0], at[1]
    window = (x - 12, y - 12, x + 12, y + 2)
    if count(rows, window, lambda p: max(p[:3]) < 25) < 8:
        return None
    scores = {name: count(rows, window, lambda p, c=colour: near(p, c, 30))
              for name, colour in (("own", OWN), ("hurt", HURT), ("enemy", ENEMY))}
    best = max(scores, key=scores.get)
    return best if scores[best] >= 4 else None


def greenish(p):
    return p[1] > p[0] + 40 and p[1] > p[2] + 40


def path_flag_pixels(rows, where):
    """Flag-blue pixels about each queued point of the walkers."""
    pixels = {}
    for key in ("QueuedA", "QueuedB"):
        at = where[key]
        box = (at[0] - 30, at[1] - 70, at[0] + 40, at[1] + 6)
        pixels[key] = count(rows, box, lambda p: near(p, FLAG, 50))
    return pixels


def event_icon(rows, where):
    """The event row's icon: where the mod says it stands (it must be shown)
    and whether the inside of its 40 x 40 square, within the frame, shows
    the demonstration icon's colour."""
    left, top, shown = int(where[0]), int(where[1]), where[2] == 1
    inside = (left + 4, top + 4, left + 36, top + 36)
    painted = count(rows, inside, lambda p: near(p, DEMONSTRATION_ICON, 12))
    return (left, top), shown and painted >= 0.9 * 32 * 32


def console_lines(host):
    return read(host.console).replace("\r", "").splitlines()


def run(client, dsoc, base):
    stop = threading.Event()
    with hosted_glade(client, dsoc, base, MOD, 300, TOOLS) as glade:
        host, server, wait, logs = glade.host, glade.server, glade.wait, glade.logs
        try:
            host.wait_logged("view ready", wait(120), *logs)
            plain = read_png(shoot(host, "plain.png", wait(30)))
            # The match runs: squads walk.
            server.send("send match_update kind=22")
            os.environ["DISPLAY"] = ":" + read(os.path.join(host.root, "display.txt")).split()[0]
            from xinput import XInput
            x = XInput()
            x.key("F9")
            host.wait_logged("view selected", wait(60), *logs)
            # The places told last, with the selection.
            where = places(console_lines(host))
            size = (len(plain[0]), len(plain))
            pointer = Pointer(x, host.console, stop, size)
            if not pointer.put(PRESS):
                fail("the cursor never reached the press point", *logs)
            x.button(True)
            if not pointer.put(HOLD):
                fail("the cursor never reached the hold point", *logs)
            x.hold("Alt_L")
            x.hold("Shift_L")
            # The bars show at once; the walkers' path flags once their
            # queued points have reached this client's ghost of the squad.
            held = None
            deadline = time.time() + wait(30)
            while time.time() < deadline:
                shot = read_png(shoot(host, "held.png", wait(30)))
                if bar_colour(shot, where["RaidersBar0"]) is not None:
                    held = shot
                    if all(n >= 20 for n in path_flag_pixels(shot, where).values()):
                        break
            x.hold("Shift_L", False)
            x.hold("Alt_L", False)
            x.button(False)
            if held is None:
                fail("no bar showed while Alt was held", *logs)
            # Over a raider's body, with squads selected: the attack cursor.
            bar, feet = where["RaidersBar1"], where["RaidersFeet1"]
            if not pointer.put((int(bar[0]), int((bar[1] + 2 * feet[1]) / 3))):
                fail("the cursor never reached the raider", *logs)
            x.key("F10")
            host.wait_logged("cursor told", wait(60), *logs)
            # The keep selected, a right-click on the ground: its rally flag.
            x.key("F11")
            host.wait_logged("keep selected", wait(60), *logs)
            rally = places(console_lines(host))["Rally"]
            target = (int(rally[0]), int(rally[1]))
            if not pointer.put(target):
                fail("the cursor never reached the rally point", *logs)
            x.button(True, number=3)
            x.button(False, number=3)
            box = (target[0] - 30, target[1] - 70, target[0] + 40, target[1] + 6)
            flag = None
            deadline = time.time() + wait(30)
            while flag is None and time.time() < deadline:
                shot = read_png(shoot(host, "rally.png", wait(30)))
                if count(shot, box, lambda p: near(p, FLAG, 50)) >= 20:
                    flag = shot
            rally_flag = (count(held, box, lambda p: near(p, FLAG, 50)), flag is not None)
            x.key("F12")
            host.wait_logged("event shown", wait(60), *logs)
            event_row = event_icon(read_png(shoot(host, "event.png", wait(30))),
                                   places(console_lines(host))["EventIcon"])
            checks = [line for line in console_lines(host) if line.startswith("check ")]
            bars = {}
            for name in ("Guards", "Raiders"):
                for i in range(4):
                    key = "%sBar%d" % (name, i)
                    if key in where:
                        bars[key] = (bar_colour(plain, where[key]), bar_colour(held, where[key]))
            expected_bars = {"GuardsBar0": (None, "own"), "GuardsBar1": (None, "hurt"),
                             "GuardsBar2": (None, "own"), "GuardsBar3": (None, "own"),
                             "RaidersBar0": (None, "enemy"), "RaidersBar1": (None, "enemy"),
                             "RaidersBar2": (None, "enemy")}
            rings = {}
            for key, at in where.items():
                if "Feet" in key and not key.startswith("Walkers"):
                    box = (at[0] - 18, at[1] - 10, at[0] + 18, at[1] + 10)
                    rings[key] = count(held, box, greenish) - count(plain, box, greenish)
            mx, my, mw, mh = where["Minimap"][:4]
            minimap = (mx, my, mx + mw, my + mh)
            dots = {"selected": count(held, minimap, lambda p: near(p, SELECTED_DOT, 30)),
                    "enemy": count(held, minimap, lambda p: near(p, ENEMY_DOT, 60)),
                    "ping": count(held, minimap, lambda p: near(p, PING, 60))}
            left, top = PRESS
            right, bottom = HOLD
            edge = [(c, top) for c in range(left + 4, right - 4)] + \
                   [(left, r) for r in range(top + 4, bottom - 4)]
            drag = sum(1 for c, r in edge if near(held[r][c], DRAG, 25)) / len(edge)
            before, shown = path_flag_pixels(plain, where), path_flag_pixels(held, where)
            flags = {key: (before[key], shown[key]) for key in before}
            checks += [
                "check bars %s" % (bars == expected_bars),
                "check rings under the guards %s" % all(
                    v >= 15 for k, v in rings.items() if k.startswith("Guards")),
                "check no rings under the raiders %s" % all(
                    v < 5 for k, v in rings.items() if k.startswith("Raiders")),
                "check minimap dots %s" % (dots["selected"] >= 3 and dots["enemy"] >= 2),
                "check minimap ping %s" % (dots["ping"] >= 6),
                "check drag outline %s" % (drag >= 0.8),
                "check path flags %s" % all(p == 0 and h >= 20 for p, h in flags.values()),
                "check rally flag %s" % (rally_flag == (0, True)),
                "check event row %s" % (event_row == ((36, size[1] - 204), True))]
            expected = ["check selected 2", "check cursor over a raider BattleAttackCursor",
                        "check keep selected 1 1", "check bars True", "check rings under the guards True",
                        "check no rings under the raiders True", "check minimap dots True",
                        "check minimap ping True", "check drag outline True", "check path flags True",
                        "check rally flag True", "check event row True"]
            if checks != expected:
                fail("expected:\n%s\nlogged:\n%s\n(bars %s; rings %s; minimap %s; drag outline %.2f; "
                     "flags %s; rally flag pixels before, shown %s; event icon at, coloured %s)" % (
                         "\n".join(expected), "\n".join(checks), bars, rings, dots, drag, flags,
                         rally_flag, event_row), *logs)
            print("battle view: bars, rings, minimap, drag box and path flags shown (drag %.2f, "
                  "flags %s)" % (drag, flags))
        finally:
            stop.set()


def main(client, dsoc):
    run_in_temporary_folder("battleViewClientTest.", "KEEP_BATTLE_VIEW_ROOT", run,
                            os.path.abspath(client), os.path.abspath(dsoc))


if __name__ == "__main__":
    main(*sys.argv[1:3])
