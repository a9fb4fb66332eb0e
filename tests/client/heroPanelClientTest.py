#!/usr/bin/env python3
"""The hero panel in the HUD run (hudRun.py: three real clients in one
battle, player 2 on an Xvfb screen, its pictures drawn by
tools/makeHeroPanelArt.py in flat colours). The stand-in sends player 2 the
panel's start (tribute 30; consumables 7 and 8 in row 0, 9 in row 4; 7 out
of stock) and the test plays the panel through the X server, reading the
stand-in's log for what the client sent and the mod's lines (heropaneltest)
for what the panel shows:

1. a spawn status of 2000 ms: a shot shows the panel's column and the
   summon disc's red (143, 56, 56) over the button's middle; once the
   counter has gone the disc has gone too, and a click on the button sends
   the summon request, body 00 00 00 18 01;
2. a ctrl-click (Control held) on row 0's consumable while the lock is shut
   sends nothing; a click on the lock, on its box's first button (allow),
   and a ctrl-click again: the purchase of item 7, body 00 00 00 18 02 00 00
   00 07 00 00 00 00 01;
3. the purchase confirmed (code 8): the tribute falls to 20 and a "-10"
   rises; consumable 7 waits for a target: a click on an own unit sends its
   use on the unit's squad (the match-wide id the stand-in spawned it with);
4. the use confirmed (code 1): with the row open, at about a quarter of 7's
   reuse time both of its buttons (the row's main button and its own) show
   the red sweep over three quarters, the top-right one clear.
Last, the client sent no panel request but those three.
KEEP_HERO_PANEL_ROOT=1 keeps the folder of the run.
Usage: heroPanelClientTest.py PATH-TO-THAUMARCHS PATH-TO-DSOC"""
import os
import re
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.normpath(os.path.join(HERE, "..", ".."))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(SOURCE, "tools"))
sys.path.insert(0, os.path.join(SOURCE, "tools", "standInGameServer"))
from gladeHost import run_in_temporary_folder  # noqa: E402
from hudRun import SCREEN, hud_run  # noqa: E402
from launchClientTest import fail, wait_for  # noqa: E402
from lobbyClientTest import colour, near  # noqa: E402
from shotPixels import read_png  # noqa: E402
import makeHeroPanelArt  # noqa: E402
import matchplayer  # noqa: E402

MOD = "heropaneltest"
MATCH_STATE = 23
SUMMON_BODY = "0000001801"
ITEM = 7
BUY_BODY = "00000018" "02" "%08x" % ITEM + "00000000" "01"
PRICE = next(c["price"] for c in matchplayer.CONSUMABLES if c["id"] == ITEM)
# The panel's places (it stands at the screen's origin): the summon
# button's box, the lock's middle, row 0's main button's top and, with the row
# open (two consumables: 111 wide), the gap between the main button and the
# row's own buttons and consumable 7's own button.
SUMMON_BOX = makeHeroPanelArt.SUMMON_BOX
SUMMON_MIDDLE = (SUMMON_BOX[0] + SUMMON_BOX[2] // 2, SUMMON_BOX[1] + SUMMON_BOX[3] // 2)
LOCK_MIDDLE = (makeHeroPanelArt.LOCK_BOX[0] + 13, makeHeroPanelArt.LOCK_BOX[1] + 13)
ROW0 = (2, 82)
# Above the stock count, whose text lies over the button's lower half.
MAIN_TOP = (ROW0[0] + 15, ROW0[1] + 6)
ROW_GAP = (ROW0[0] + 40, ROW0[1] + 15)
OWN_BUTTON = (ROW0[0] + 111 - 62, ROW0[1])
AWAY = (700, 650)
DISC = (143, 56, 56)
PANEL = colour(makeHeroPanelArt.PANEL)
ICON = colour(makeHeroPanelArt.CONSUMABLE_ICONS[ITEM])
# The sweep's red (255, 0, 0) at alpha 77 over the icon.
TINTED = tuple(round(c + (r - c) * 77 / 255.0) for c, r in zip(ICON, (255, 0, 0)))


def count(rows, box, test):
    x0, y0, x1, y1 = box
    return sum(1 for y in range(max(y0, 0), min(y1, len(rows)))
               for x in range(max(x0, 0), min(x1, len(rows[0]))) if test(rows[y][x]))


def disc_pixels(rows):
    x, y, w, h = SUMMON_BOX
    return count(rows, (x, y, x + w, y + h), lambda p: near(p, DISC, 10))


def panel_shown(rows):
    return count(rows, (6, 160, 58, 370), lambda p: near(p, PANEL, 10)) > 2000


def quadrants(rows, button):
    """"tinted", "clear" or "?" for each quadrant of a consumable button's
    sweep (top left, top right, bottom left, bottom right): 3 x 3 pixels
    near the sweep's middle on each diagonal."""
    x, y = button[0] + 4, button[1] + 4
    found = []
    for dx, dy in ((8, 8), (14, 8), (8, 14), (14, 14)):
        patch = [rows[y + dy + j][x + dx + i] for j in (-1, 0, 1) for i in (-1, 0, 1)]
        if sum(1 for p in patch if near(p, TINTED, 25)) >= 6:
            found.append("tinted")
        elif sum(1 for p in patch if near(p, ICON, 25)) >= 6:
            found.append("clear")
        else:
            found.append("?")
    return found


def numbers(words):
    return [int(w) for w in words]


def summon(run):
    """The spawn status's countdown on the disc, then the click."""
    for _ in range(3):
        run.server.send("panel 2 spawn 0 2000")
        if not wait_for(lambda: (run.told("counter") or ["", "0"])[-1] == "1", run.wait(30)):
            fail("the summon counter never showed", *run.logs)
        shot = read_png(run.shoot("summon.png"))
        if disc_pixels(shot) >= 300:
            break
        # A machine so slow that the shot came after the countdown: again.
    else:
        fail("no shot showed the summon disc while the counter ran", *run.logs)
    problems = [] if panel_shown(shot) else ["the panel's column does not show"]
    if not wait_for(lambda: (run.told("counter") or ["", "1"])[-1] == "0", run.wait(30)):
        fail("the summon counter never went", *run.logs)
    after = read_png(run.shoot("summoned.png"))
    if disc_pixels(after) > 5:
        problems.append("the summon disc still shows after the countdown")
    if not run.pointer.click(SUMMON_MIDDLE):
        fail("the cursor never reached the summon button", *run.logs)
    run.frame_seen(2, MATCH_STATE, SUMMON_BODY)
    return problems


def ctrl_click(run, target):
    if not run.pointer.put(target):
        fail("the cursor never reached %s" % (target,), *run.logs)
    run.x.hold("Control_L")
    run.x.click()
    run.x.hold("Control_L", down=False)


def buy(run):
    """Locked, a ctrl-click buys nothing; unlocked through the box, it buys."""
    ctrl_click(run, MAIN_TOP)
    if not run.pointer.click(LOCK_MIDDLE):
        fail("the cursor never reached the lock", *run.logs)
    # The box lays its buttons out at its first frame (from off the screen).
    def laid_out():
        told = run.told("where unlock")
        return told and 0 <= int(told[0]) < SCREEN[0] and 0 <= int(told[1]) < SCREEN[1]
    if not wait_for(laid_out, run.wait(30)):
        fail("the lock's box never showed", *run.logs)
    x, y, w, h = numbers(run.told("where unlock"))
    if not run.pointer.click((x + w // 2, y + h // 2)):
        fail("the cursor never reached the box's button", *run.logs)
    if not wait_for(lambda: run.told("box") == ["closed"], run.wait(30)):
        fail("the lock's box did not close", *run.logs)
    ctrl_click(run, MAIN_TOP)
    run.frame_seen(2, MATCH_STATE, BUY_BODY)


def bought(run):
    """Code 8: the tribute falls by the price, the spent amount rises."""
    run.server.send("panel 2 result 8 %d" % ITEM)
    problems = []
    if not wait_for(lambda: run.told("tribute") == ["<just:right>%d" % (30 - PRICE)],
                    run.wait(30)):
        problems.append("the tribute shows %s after the purchase" % run.told("tribute"))

    def heights():
        return [int(line.split()[-1]) for line in run.lines()
                if line.startswith("rising -%d " % PRICE)]
    if not wait_for(lambda: len(heights()) >= 3, run.wait(30)):
        problems.append("no \"-%d\" rose: %s" % (PRICE, heights()))
    elif any(b >= a for a, b in zip(heights(), heights()[1:3])):
        problems.append("the \"-%d\" did not rise: heights %s" % (PRICE, heights()))
    if not wait_for(lambda: run.told("potion") == ["1"], run.wait(30)):
        problems.append("the bought consumable does not wait for a target")
    return problems


def use(run):
    """A click on an own unit uses the waiting consumable on its squad."""
    before = len(run.lines())
    run.x.key("F7")
    if not wait_for(lambda: any(line.startswith("where unit ") for line in run.lines()[before:]),
                    run.wait(30)):
        fail("the mod did not tell where its unit stands", *run.logs)
    unit = tuple(numbers(run.told("where unit")))
    if not (0 <= unit[0] < SCREEN[0] and 0 <= unit[1] < SCREEN[1]) or \
            (unit[0] < 500 and unit[1] < 415):
        fail("the unit at %s is off the screen or under the panel" % (unit,), *run.logs)
    if not run.pointer.click(unit):
        fail("the cursor never reached the unit", *run.logs)
    pattern = re.compile(r"^PLAYER 2 FRAME 23 0000001802%08x([0-9a-f]{8})00$" % ITEM)
    line = run.server.wait(lambda line: pattern.match(line), run.wait(60))
    squad = int(pattern.match(line).group(1), 16)
    if squad not in run.squads_of(2):
        return ["the use named squad %d, not player 2's %s" % (squad, run.squads_of(2))], line
    return [], line


def cooldown(run):
    """Code 1: the row held open, shots until the top-right quarter of both
    buttons is clear; the other three quarters must be tinted then."""
    run.server.send("panel 2 result 1 %d" % ITEM)
    deadline = time.monotonic() + run.wait(60)
    seen = []
    while time.monotonic() < deadline:
        # The row opens under the pointer; the pointer then rests in the
        # open row's gap, off the buttons and their tooltips.
        for target in (AWAY, MAIN_TOP):
            if not run.pointer.put(target):
                fail("the cursor never reached %s" % (target,), *run.logs)
        time.sleep(1)
        if not run.pointer.put(ROW_GAP):
            fail("the cursor never reached the row's gap", *run.logs)
        shot = read_png(run.shoot("cooldown.png"))
        state = [quadrants(shot, ROW0), quadrants(shot, OWN_BUTTON)]
        seen.append(state)
        if all(q[1] == "clear" for q in state):
            expected = ["tinted", "clear", "tinted", "tinted"]
            if state != [expected, expected]:
                return ["at the sweep's top-right quarter clear the buttons show %s" % state]
            return []
        if any(q[3] == "clear" for q in state):
            break
    return ["no shot caught the sweep at a quarter (quadrants seen: %s)" % seen[-5:]]


def run_test(client, dsoc, base):
    with hud_run(client, dsoc, base, MOD, tools=("makeHeroPanelArt.py",)) as run:
        run.player.wait_logged("panel ready", run.wait(60), *run.logs)
        run.server.send("panel 2 init")
        if not wait_for(lambda: run.told("tribute") == ["<just:right>30"], run.wait(30)):
            fail("the panel never showed its tribute", *run.logs)
        problems = summon(run)
        buy(run)
        problems += bought(run)
        more, used = use(run)
        problems += more
        problems += cooldown(run)
        requests = [body for body in run.frames(2, MATCH_STATE) if body.startswith("00000018")]
        used_body = used.split()[-1]
        if requests != [SUMMON_BODY, BUY_BODY, used_body]:
            problems.append("the panel sent %s, not the summon, one purchase and one use"
                            % requests)
        if "MATCHERROR" in open(run.server.log.name).read():
            problems.append("the stand-in refused a report")
        if problems:
            fail("\n".join(problems), *run.logs)
        print("hero panel ok: summoned, bought %d behind the lock, used it on a squad, "
              "its sweep at a quarter" % ITEM)


def main(client, dsoc):
    run_in_temporary_folder("heroPanelClientTest.", "KEEP_HERO_PANEL_ROOT", run_test,
                            os.path.abspath(client), os.path.abspath(dsoc))


if __name__ == "__main__":
    main(*sys.argv[1:3])
