#!/usr/bin/env python3
"""The combat result screen in the HUD run (hudRun.py: three real clients in
one battle, player 2 on an Xvfb screen; the screen's pictures drawn by
tools/makeCombatResArt.py in flat colours). The stand-in (matchplayer.py
--resolution 2) ends the battle on the test's word "win" with player 2 the
winner and sends every player the full combat resolution: losses of 2 x 30,
1 x 20 and 4 x 5 resurrection points, 45 points, two looted weapons, a
gains frame of 10 s and a resurrection frame of 20 s. The mod
(combatrestest) tells where the screen's controls lie; the test clicks
through the X server and reads the revive requests the stand-in decoded
("REVIVE ..." lines). Two runs:

1. the count-down stopped by the mod (the test's clicks meet the frames
   they aim at however slow the machine): a shot shows the gains frame's
   blue background and victory banner, keep chosen on every row and the
   count-down's red disc (143, 56, 56); all to gnosis, next, the first
   row's dead button (the 30-point unit the resurrect-all chose), done: the
   stand-in decodes two revive requests, the first with three units of the
   5-point type, both weapons as gnosis and no soul shards, the second with
   the unit pool's revived units (the assembly brought the resolution's
   types into the army, so the pool followed the screen's choices: the same
   three units); the lobby comes back;
2. the count-down left running: both frames' times expire and the defaults
   are sent once (the resurrect-all choice, every item kept).

KEEP_COMBAT_RES_ROOT=1 keeps the folder of the run.
Usage: combatResClientTest.py PATH-TO-THAUMARCHS PATH-TO-DSOC"""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.normpath(os.path.join(HERE, "..", ".."))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(SOURCE, "tools"))
sys.path.insert(0, os.path.join(SOURCE, "tools", "standInGameServer"))
from gladeHost import run_in_temporary_folder  # noqa: E402
from hudRun import WATCHED, hud_run  # noqa: E402
from launchClientTest import fail, read  # noqa: E402
from lobbyClientTest import colour, near  # noqa: E402
from shotPixels import read_png  # noqa: E402
import makeCombatResArt  # noqa: E402
import matchplayer  # noqa: E402

MOD = "combatrestest"
TOOLS = ("makeCombatResArt.py", "makeLobbyArt.py")
DISC = (143, 56, 56)
BLUE = colour(makeCombatResArt.FLAT["combat_res_background_blue"][1])
BANNER = colour(makeCombatResArt.FLAT["combat_res_top_victory"][1])
# The rim drawn over a chosen button.
KEPT = colour(makeCombatResArt.RIMS["button_item_keep_p"][1])
TYPES = {t["cost"]: t["type_id"] for t in matchplayer.RESOLUTION_TYPES}
ITEMS = {i["id"]: i["count"] for i in matchplayer.RESOLUTION_ITEMS}


def describe(pairs):
    return matchplayer.describe_map(dict(pairs))


def revive_line(units, gnosis=(), soul_shards=()):
    return "REVIVE player %d units=%s gnosis=%s soulshards=%s" % (
        WATCHED, describe(units), describe(gnosis), describe(soul_shards))


# What the clicks choose: the resurrect-all's 30-point unit disregarded,
# three 5-point units left (45 points: one 30, then the 20 skipped, three
# 5), both weapons to gnosis; then the match's own request of the unit
# pool's revived units, which followed the same choices.
CHOSEN = [revive_line({TYPES[5]: 3}, ITEMS), revive_line({TYPES[5]: 3})]
# Left to the count-down: the resurrect-all's choice, everything kept.
DEFAULTS = [revive_line({TYPES[30]: 1, TYPES[5]: 3}), revive_line({TYPES[30]: 1, TYPES[5]: 3})]


def count(rows, box, test):
    x0, y0, x1, y1 = box
    return sum(1 for y in range(max(y0, 0), min(y1, len(rows)))
               for x in range(max(x0, 0), min(x1, len(rows[0]))) if test(rows[y][x]))


def box_of(words):
    x, y, w, h = (int(w) for w in words[:4])
    return x, y, x + w, y + h


def middle(words):
    x, y, w, h = (int(w) for w in words[:4])
    return x + w // 2, y + h // 2


def check_shot(run, rows):
    """The gains frame as it first shows."""
    frame = box_of(run.told("where frame"))
    problems = []
    # The background's left margin, beside the rows; the banner across the
    # frame's top.
    margin = (frame[0] + 2, frame[1] + 150, frame[0] + 14, frame[1] + 500)
    if count(rows, margin, lambda p: near(p, BLUE, 12)) < 0.9 * 12 * 350:
        problems.append("no blue background in the gains frame's margin")
    top = (frame[0] + 10, frame[1] + 2, frame[2] - 160, frame[1] + 16)
    if count(rows, top, lambda p: near(p, BANNER, 12)) < 1000:
        problems.append("no victory banner across the gains frame's top")
    for i in range(int(run.told("rows")[0])):
        keep = box_of(run.told("where keep %d" % i))
        if count(rows, keep, lambda p: near(p, KEPT, 12)) < 200:
            problems.append("row %d's keep is not shown chosen" % i)
    if count(rows, box_of(run.told("where timer")), lambda p: near(p, DISC, 10)) < 300:
        problems.append("no red disc in the count-down")
    return problems


def click(run, name):
    target = middle(run.told("where " + name))
    if not (run.pointer.click(target, locked=False) or run.pointer.click(target)):
        fail("the cursor never reached the %s button at %s" % (name, target), *run.logs)


def revivals(run):
    """The two revive requests player 2's client sent, once both came."""
    prefix = "REVIVE player %d " % WATCHED
    sent = []

    def second(line):
        if line.startswith(prefix):
            sent.append(line)
        return len(sent) == 2
    run.server.wait(second, run.wait(120))
    run.player.wait_logged("lobby again", run.wait(60), *run.logs)
    # every request of the run as the stand-in's log has it, a third one
    # too (the two may read alike)
    return [line for line in read(run.server.log.name).splitlines() if line.startswith(prefix)]


def choices(client, dsoc, base):
    with hud_run(client, dsoc, base, MOD, tools=TOOLS, standin=("--resolution", str(WATCHED)),
                 lines=lambda player: ["$combatResClock = 1;"]) as run:
        run.player.wait_logged("ready to win", run.wait(60), *run.logs)
        run.server.send("win")
        run.player.wait_logged("results shown stopped", run.wait(120), *run.logs)
        problems = check_shot(run, read_png(run.shoot("results.png")))
        click(run, "alltognosis")
        click(run, "next")
        run.player.wait_logged("revival shown", run.wait(60), *run.logs)
        click(run, "dead")
        click(run, "done")
        sent = revivals(run)
        if sent != CHOSEN:
            problems.append("the client sent\n%s\nnot\n%s" % ("\n".join(sent), "\n".join(CHOSEN)))
        return problems + checks(run)


def expiry(client, dsoc, base):
    with hud_run(client, dsoc, base, MOD, tools=TOOLS,
                 standin=("--resolution", str(WATCHED))) as run:
        run.player.wait_logged("ready to win", run.wait(60), *run.logs)
        run.server.send("win")
        run.player.wait_logged("results shown running", run.wait(120), *run.logs)
        sent = revivals(run)
        if sent != DEFAULTS:
            return ["left to the count-down the client sent\n%s\nnot\n%s" % (
                "\n".join(sent), "\n".join(DEFAULTS))] + checks(run)
        return checks(run)


def checks(run):
    lines = [line for line in run.lines() if line.startswith("check ")]
    expected = ["check frames 4 1 0", "check lobby after the results 1"]
    problems = [] if lines == expected else ["the mod logged %s, not %s" % (lines, expected)]
    if "MATCHERROR" in read(run.server.log.name):
        problems.append("the stand-in refused a report")
    return problems


def run_test(client, dsoc, base):
    problems = []
    for name, run in (("choices", choices), ("expiry", expiry)):
        folder = os.path.join(base, name)
        os.makedirs(folder)
        problems += ["%s: %s" % (name, p) for p in run(client, dsoc, folder)]
    if problems:
        fail("\n".join(problems))
    print("combat results ok: the gains frame shown with its banner, keep chosen and the "
          "count-down's disc; gnosis, one unit disregarded and done sent as chosen; left to "
          "the count-down the defaults sent once; the lobby again")


def main(client, dsoc):
    run_in_temporary_folder("combatResClientTest.", "KEEP_COMBAT_RES_ROOT", run_test,
                            os.path.abspath(client), os.path.abspath(dsoc))


if __name__ == "__main__":
    main(*sys.argv[1:3])
