#!/usr/bin/env python3
"""A real client under Xvfb hosts the single-player mission Glade for itself
(tests/client/singleplayertest): the stand-in game server offers a
single-player match (the match information's first byte 1) and its data;
initSingleplayer hosts it, and loadAssembly shows the assembly: the mouse,
through the X server, clicks its start button, which sends the army's
set-up to the stand-in and closes the assembly. The mod spawns squads through the squad creation's script calls,
fires a bolt that explodes, takes the mission's sun away (the battle's
default sun takes its place) and turns the camera down to the squads: the
screen is shot with ImageMagick's import (ground.png); the ground's pixels
must show its picture's brown (120 100 90), and no pixel but the cursor's
be black (unlit shapes draw black). Then the stand-in sends that player 1
won and the battle's results (a victory, nothing won or lost): the combat
result screen shows its gains frame, its title the victory; the mouse,
through the X server, clicks its next button, then the mission's
resurrection frame's done button, and the lobby follows. The mod's
"check " lines must equal the expected ones.
KEEP_SINGLE_PLAYER_ROOT=1 keeps the folder of the run.
Usage: singlePlayerClientTest.py PATH-TO-THAUMARCHS PATH-TO-DSOC"""
import os
import sys
import threading

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "..", "tools", "standInGameServer"))
from battleViewClientTest import console_lines  # noqa: E402
from gladeHost import AssemblyStart, hosted_glade, run_in_temporary_folder, shoot  # noqa: E402
from launchClientTest import fail, read  # noqa: E402
from shotPixels import read_png  # noqa: E402
import wire  # noqa: E402

MOD = "singleplayertest"
TOOLS = ("makeSoldier.py", "makeUnitResources.py", "makeProjectileShapes.py")
EXPECTED = [
    "check single-player mission hosted 1",
    "check unit datablock made 1",
    "check squads of the player 1 1",
    "check interface sounds leader_1_4",
    "check units know their squads 1",
    "check bolt made 1",
    "check bolt exploded 1",
    "check default sun 1",
    "check scene lit True",
    "check result window GuiGainsFrame 2 <just:center>Victory",
    "check result frame GuiPveResurrectionFrame",
    "check back in the lobby 1 1",
]


# The battle's results (match update part 20): no points, units or texts,
# no time limit, the victory flag set and no loot.
VICTORY_RESOLUTION = ("00000000" "00000000" "00000000" "0000" "00000000" "00" "00000000" "00000000"
                      "3f800000" "00000000" "01" "00")


def single_player_info(port):
    """The match information of a single-player match: the PvP layout with
    a first byte above 0."""
    return b"\x01" + wire.match_info(players=1, port=port)[1:]


def scene_lit(rows, at):
    """A band across the lower part of the shot, all ground: every pixel is
    the ground picture's brown (red at least 50, above blue), none black;
    and nowhere on the screen a black pixel: the units are lit too. The
    cursor (at, where the start click left it) counts in neither."""
    height, width = len(rows), len(rows[0])
    cursor = lambda x, y: at[0] - 20 <= x < at[0] + 30 and at[1] - 20 <= y < at[1] + 40
    band = [rows[y][x] for y in range(height * 3 // 5, height * 19 // 20)
            for x in range(width // 10, width * 9 // 10) if not cursor(x, y)]
    brown = sum(1 for r, g, b in (p[:3] for p in band) if r >= 50 and r > b + 10 and r >= g)
    black = sum(1 for y, row in enumerate(rows) for x, p in enumerate(row)
                if max(p[:3]) < 20 and not cursor(x, y))
    return brown == len(band) and black == 0, brown, black, band[len(band) // 2]


def run(client, dsoc, base):
    stop = threading.Event()
    match = lambda server, port: (
        server.send("frame 7 " + single_player_info(port).hex()),
        server.send("send single_player_data mission=glade"))
    with hosted_glade(client, dsoc, base, MOD, 240, TOOLS, match=match) as glade:
        host, server, wait, logs = glade.host, glade.server, glade.wait, glade.logs
        try:
            start = AssemblyStart(host, stop, wait, logs)
            start.click()
            host.wait_logged("view ready", wait(120), *logs)
            server.wait(lambda line: line.startswith("MATCHSTATE MatchAssemblySetup"), wait(30))
            ground = read_png(shoot(host, "ground.png", wait(30)))
            lit, brown, black, middle = scene_lit(ground, start.pointer.cursor())
            server.send("send match_update kind=15 payload=hex:00000001")
            server.send("send match_update kind=20 payload=hex:" + VICTORY_RESOLUTION)
            for step in ("next", "done"):
                host.wait_logged("where " + step, wait(60), *logs)
                if step == "next":
                    shoot(host, "result.png", wait(30))
                button = [line.split()[2:4] for line in console_lines(host)
                          if line.startswith("where " + step)]
                # The result screen has taken the battle view's place: the
                # mouse is free, the pointer is the cursor.
                if not start.pointer.put(tuple(int(v) for v in button[-1]), locked=False):
                    fail("the cursor never reached the %s button" % step, *logs)
                start.x.button(True)
                start.x.button(False)
            host.wait_logged("lobby shown", wait(60), *logs)
            checks = [line for line in console_lines(host) if line.startswith("check ")]
            checks.insert(8, "check scene lit %s" % lit)
            if checks != EXPECTED:
                fail("expected:\n%s\nlogged:\n%s\n(ground: %d brown, %d black pixels, middle %s)" % (
                    "\n".join(EXPECTED), "\n".join(checks), brown, black, middle), *logs)
            print("single-player glade: squads told, bolt exploded, scene lit (middle %s), "
                  "result screen back to the lobby" % (middle,))
        finally:
            stop.set()


def main(client, dsoc):
    run_in_temporary_folder("singlePlayerClientTest.", "KEEP_SINGLE_PLAYER_ROOT", run,
                            os.path.abspath(client), os.path.abspath(dsoc))


if __name__ == "__main__":
    main(*sys.argv[1:3])
