#!/usr/bin/env python3
"""The precautions screen of a PvP match in the real client, on a private
Xvfb screen of 1024 x 768 (tests/client/precautionstest, the screen's
pictures drawn by tools/makePrecautionsArt.py in flat colours). The
stand-in (matchplayer.py --precautions) plays player 1, the match's host;
the client is player 2. Once the client is ready the stand-in sends the
precautions (one of each kind, the army one costing 8.9 points; 20 of 20
points) and a turn of 30 s against a unit type, two abilities and an item,
detection chance 0.42. The test reads the mod's lines for where the
screen's parts lie and what they show, and the stand-in's for what the
client sent:

1. a shot of the turn: the screen's and both fields' backgrounds, the
   highlight frame round the local field (none round the rival's), the
   countdown's red sector over the local field and the detection badge;
2. once the identified targets' overlay has gone (the perform button
   active), clicks on the army precaution, on the unit type and on perform:
   one precaution request (type 23, part 9: precaution 9 on unit type 1),
   and the points bar shows "12/20";
3. the operator's "result": the stand-in tells that player 2's precaution
   killed a unit of the type; the rival's log shows an entry whose large
   icon is the unit type's portrait (a shot);
4. the operator's "turn": a second turn of 1 s, which the screen skips by
   itself: one skip (precaution 0 on target 0) and no more.
KEEP_PRECAUTIONS_ROOT=1 keeps the folder of the run.
Usage: precautionsClientTest.py PATH-TO-THAUMARCHS PATH-TO-DSOC"""
import os
import re
import struct
import sys
import threading

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.normpath(os.path.join(HERE, "..", ".."))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(SOURCE, "tools"))
sys.path.insert(0, os.path.join(SOURCE, "tools", "standInGameServer"))
from battleClientTest import Client, StandIn  # noqa: E402
from gladeHost import run_in_temporary_folder, shoot  # noqa: E402
import launchClient  # noqa: E402
from launchClientTest import fail, read, wait_for  # noqa: E402
from lobbyClientTest import Pointer, colour, near  # noqa: E402
from shotPixels import read_png  # noqa: E402
import makeHeroPanelArt  # noqa: E402
import makePrecautionsArt as art  # noqa: E402
import matchplayer  # noqa: E402

MOD = "precautionstest"
SCREEN = (1024, 768)
MATCH_STATE = 23
ARMY_PRECAUTION = 9
UNIT_TYPE = matchplayer.DUEL_UNIT_TYPE
# The request part: kind 9, the precaution and the target.
PERFORM_BODY = struct.pack(">III", 9, ARMY_PRECAUTION, UNIT_TYPE).hex()
SKIP_BODY = struct.pack(">III", 9, 0, 0).hex()
# The fields' places at 1024 x 768 and the badge's.
LOCAL_FIELD, RIVAL_FIELD, FIELD_SIZE = (128, 488), (516, 488), (380, 184)
BADGE_AT = (810, 107)
HILIGHT = colour(art.HILIGHT)
BADGE = colour(art.BADGE)
SCREEN_BACKGROUND = colour(art.BACKGROUNDS["precaution_background"])
PLAYER_BACKGROUND = colour(art.BACKGROUNDS["player_background"])
ENEMY_BACKGROUND = colour(art.BACKGROUNDS["enemy_background"])
PORTRAIT = colour(makeHeroPanelArt.SUMMON)
# The countdown's sector: red at alpha 117 over the local field's background.
SECTOR = tuple(round(c + (r - c) * 117 / 255.0) for c, r in zip(PLAYER_BACKGROUND, (255, 0, 0)))


def count(rows, box, test):
    x0, y0, x1, y1 = box
    return sum(1 for y in range(max(y0, 0), min(y1, len(rows)))
               for x in range(max(x0, 0), min(x1, len(rows[0]))) if test(rows[y][x]))


def pixels_of(rows, box, wanted, tolerance=10):
    return count(rows, box, lambda p: near(p, wanted, tolerance))


def rim(field):
    """The 4-pixel band round a field where the highlight frame lies."""
    x, y = field
    w, h = FIELD_SIZE
    return [(x - 4, y - 4, x + w + 4, y), (x - 4, y + h, x + w + 4, y + h + 4),
            (x - 4, y, x, y + h), (x + w, y, x + w + 4, y + h)]


class Run:
    def __init__(self, client, server, wait, logs, stop):
        self.client, self.server, self.wait, self.logs = client, server, wait, logs
        os.environ["DISPLAY"] = ":" + read(os.path.join(client.root, "display.txt")).split()[0]
        from xinput import XInput
        self.x = XInput()
        self.pointer = Pointer(self.x, client.console, stop, SCREEN)

    def client_key(self, key):
        self.x.key(key)

    def lines(self):
        return read(self.client.console).replace("\r", "").splitlines()

    def told(self, prefix):
        found = [line for line in self.lines() if line.startswith(prefix + " ")]
        return found[-1][len(prefix) + 1:].split() if found else None

    def box(self, name):
        told = self.told("where " + name)
        if not told:
            fail("the mod never told where the %s lies" % name, *self.logs)
        return tuple(int(word) for word in told[-4:])

    def click(self, name):
        x, y, w, h = self.box(name)
        middle = (x + w // 2, y + h // 2)
        # The screen leaves the mouse free; should it be locked, the locked
        # way of moving it is tried.
        if not (self.pointer.click(middle, locked=False) or self.pointer.click(middle)):
            fail("the cursor never reached the %s" % name, *self.logs)

    def shoot(self, name):
        return read_png(shoot(self.client, name, self.wait(30)))

    def frames(self, body):
        line = "PLAYER 2 FRAME %d %s" % (MATCH_STATE, body)
        return [seen for seen in read(self.server.log.name).splitlines() if seen == line]


def check_turn(run):
    """The turn's layout and its shot; a machine so slow that the first
    frames had not been drawn yet gets more shots."""
    problems = []
    for name, at in (("field 0", LOCAL_FIELD), ("field 1", RIVAL_FIELD), ("badge", BADGE_AT)):
        if run.box(name)[:2] != at:
            problems.append("the %s lies at %s, not %s" % (name, run.box(name)[:2], at))
    for attempt in range(4):
        shown = check_shot(run.shoot("turn%d.png" % attempt))
        if not shown:
            break
    return problems + shown


def check_shot(rows):
    """Backgrounds, highlight, sector and badge in a shot of the turn."""
    problems = []
    if pixels_of(rows, (0, 0, 120, 90), SCREEN_BACKGROUND) < 120 * 90 * 0.9:
        problems.append("the screen's background does not show at the top left")
    for field, background, name in ((LOCAL_FIELD, PLAYER_BACKGROUND, "local"),
                                    (RIVAL_FIELD, ENEMY_BACKGROUND, "rival's")):
        x, y = field
        # the field's left part under name, status and portrait
        if pixels_of(rows, (x + 7, y + 7, x + 160, y + 177), background) < 3000:
            problems.append("the %s field's background does not show" % name)
    framed = [sum(pixels_of(rows, band, HILIGHT, 20) for band in rim(field))
              for field in (LOCAL_FIELD, RIVAL_FIELD)]
    # (the rim's innermost pixels are half covered, blended)
    if framed[0] < 0.6 * 2 * (FIELD_SIZE[0] + FIELD_SIZE[1] + 8) * 4 or framed[1] > 0:
        problems.append("the highlight frame's pixels round the fields: %s" % framed)
    x, y = LOCAL_FIELD
    sector = (x + 88, y + 41, x + 148, y + 101)
    if pixels_of(rows, sector, SECTOR, 12) < 800:
        problems.append("the countdown's red sector does not show (%d pixels)"
                        % pixels_of(rows, sector, SECTOR, 12))
    x, y = RIVAL_FIELD
    if pixels_of(rows, (x + 88, y + 41, x + 148, y + 101), SECTOR, 12) > 0:
        problems.append("the rival's field shows a sector while the local player is on turn")
    x, y = BADGE_AT
    if pixels_of(rows, (x, y, x + 77, y + 26), BADGE) < 77 * 26 // 2:
        problems.append("the detection badge does not show")
    return problems


def perform(run):
    """The army precaution on the unit type: one request, 12 of 20 points."""
    problems = []
    for name in ("precaution", "target", "perform"):
        run.click(name)
    run.server.wait(lambda line: line == "MATCHPHASE performed", run.wait(60))
    def points():
        return re.sub(r"<[^>]*>", "", " ".join(run.told("points") or []))
    if not wait_for(lambda: points() == "12/20", run.wait(30)):
        problems.append("the points bar shows %r after the perform" % points())
    if len(run.frames(PERFORM_BODY)) != 1:
        problems.append("the stand-in heard %d precaution requests"
                        % len(run.frames(PERFORM_BODY)))
    return problems


def portrait_logged(run):
    """The kill in the rival's log, shown, the unit type's portrait as its
    large icon."""
    run.server.send("result")

    def shown():
        told = run.told("enemy log")
        return told and told[0] == "1" and told[-1] == "1"
    if not wait_for(shown, run.wait(30)):
        return ["the rival's log shows %s after the result" % run.told("enemy log")]
    x, y = (int(word) for word in run.told("enemy log")[2:4])
    rows = run.shoot("result.png")
    found = pixels_of(rows, (x, y, x + 40, y + 40), PORTRAIT, 12)
    # the disc's fill inside its rim: the most of a 40-pixel disc
    return [] if found >= 600 else ["the log entry's icon shows %d portrait pixels" % found]


def second_turn(run):
    """A turn of 1 s goes by unanswered: the screen skips once."""
    run.server.send("turn")
    run.server.wait(lambda line: line == "MATCHPHASE skipped", run.wait(60))
    # Time for a second skip to come: the mod tells once 60 more frames
    # have been drawn (each frame runs every tick due).
    run.client_key("F9")
    if not wait_for(lambda: "settled" in run.lines(), run.wait(60)):
        fail("the mod never told the frames after the skip", *run.logs)
    skips = len(run.frames(SKIP_BODY))
    return [] if skips == 1 else ["the stand-in heard %d skips" % skips]


def run_test(client, dsoc, base):
    state = os.path.join(base, "state")
    launchClient.make_certificates(state)
    player = Client(os.path.join(base, "player2"), MOD, client,
                    ["$precautionsSize = \"%d %d\";" % SCREEN],
                    ("makePrecautionsArt.py", "makeHeroPanelArt.py"))
    limit = player.compile(dsoc)
    wait = limit.scaled
    server = StandIn(state, os.path.join(base, "standin.log"), limit,
                     ("matchplayer.py", "--players", "2", "--precautions", "--seed", "5"))
    logs = [player.console, server.log.name]
    stop = threading.Event()
    try:
        player.connect_to(server, state)
        player.start(True, limit, wait(600))
        server.wait(lambda line: line == "PLAYER 2 CONNECTED", wait(60))
        server.send("start")
        server.wait(lambda line: line == "MATCHPHASE precautions", wait(90))
        player.wait_logged("precautions shown", wait(60), *logs)
        run = Run(player, server, wait, logs, stop)
        problems = check_turn(run)
        if not wait_for(lambda: run.told("where perform"), wait(60)):
            fail("the perform button never became active", *logs)
        problems += perform(run)
        problems += portrait_logged(run)
        problems += second_turn(run)
        if "MATCHERROR" in read(server.log.name):
            problems.append("the stand-in refused a report")
        if problems:
            fail("\n".join(problems), *logs)
        print("precautions ok: the turn shown, the army precaution performed (12/20), "
              "the kill logged, the short turn skipped once")
    finally:
        stop.set()
        player.stop()
        server.stop()


def main(client, dsoc):
    run_in_temporary_folder("precautionsClientTest.", "KEEP_PRECAUTIONS_ROOT", run_test,
                            os.path.abspath(client), os.path.abspath(dsoc))


if __name__ == "__main__":
    main(*sys.argv[1:3])
