#!/usr/bin/env python3
"""A battle of three players, each a real client (tests/client/pvpmatchtest,
SDL's offscreen driver at 640 x 480) on its own data root and connected over
TLS to a stand-in game server of its own: one matchplayer.py process plays
one paced three-player battle and gives each player a port of its own.

  the stand-in sends the match information and data to all three: player 1
  hosts the battle (initMatch), the others make their battle views; each
  client tells it is ready; the stand-in sends the action points and the
  match ready part (18): players 2 and 3 join the host's battle
  once all three are in, the test says "go": the match starts, a wave
  spawns for each player at its own spawn and player 2's upgrade of the
  tactical location (31) starts in the location's queue on all three
  player 2 selects its squad and right-clicks the victory location: the
  host's copy of the squad walks there and takes it, the host reports the
  location taken (13, state 2) with player 2's squad, the stand-in sends
  that player 2 won (15) and the combat resolution (20)
  every client shows the combat result screen in the match's combat
  resolution, player 2's headed "Victory" with the victory music, the
  others' "Defeat" with the defeat music

The battle is hudRun.py's battle_of_three, all three clients offscreen. The
"check " lines of each console log must equal the expected ones. Every
wait scales with the machine (clientTimeLimit.py). KEEP_PVP_ROOT=1 keeps
the folder of the run.
Usage: pvpMatchClientTest.py PATH-TO-THAUMARCHS PATH-TO-DSOC"""
import os
import re
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from gladeHost import run_in_temporary_folder  # noqa: E402
from hudRun import PLAYERS, battle_of_three  # noqa: E402
from launchClientTest import fail, read, wait_for  # noqa: E402

MOD = "pvpmatchtest"
VICTORY, TACTICAL, UPGRADE = 11, 12, 2


def expected(player):
    lines = ["check player %d in the battle as player %d, hosting %d, on team %d" % (
        player, player, player == 1, player - 1), "check own wave 1"]
    if player == 1:
        lines += ["check host made the wave of player %d 1" % p for p in PLAYERS]
    if player == 2:
        lines.append("check squad selected 1")
    title, music = ("Victory", "victory_music") if player == 2 else ("Defeat", "defeat_music")
    return lines + ["check result %s with %s" % (title, music)]


def run(client, dsoc, base):
    with battle_of_three(client, dsoc, base, MOD, 300,
                         lines=lambda player: ["$pvpPlayer = %d;" % player]) as battle:
        clients, server, wait, logs = battle.clients, battle.server, battle.wait, battle.logs
        upgrade = re.compile(r"ActionPoint: %d, Action \d+: Upgrade type %d initiated" % (
            TACTICAL, UPGRADE))
        for c in clients:
            if not wait_for(lambda: upgrade.search(read(c.console)), wait(60)):
                fail("%s did not start the upgrade in the location's queue" % c.root, *logs)
        reported = server.wait(
            lambda line: line.startswith("PLAYER 1 MATCHSTATE StrategicLocationState"), wait(120))
        won = server.wait(lambda line: line == "MATCHPHASE won", wait(10))
        for c in clients:
            c.wait_logged("result shown", wait(60), *logs)
        problems = []
        if not re.search(r"ap=%d state=2 squad=\d+$" % VICTORY, reported):
            problems.append("the host reported %r" % reported)
        if "MATCHERROR" in read(server.log.name):
            problems.append("the stand-in refused a report")
        for player, c in zip(PLAYERS, clients):
            actual = [line for line in read(c.console).replace("\r", "").splitlines()
                      if line.startswith("check ")]
            if actual != expected(player):
                problems.append("player %d expected:\n%s\nlogged:\n%s" % (
                    player, "\n".join(expected(player)), "\n".join(actual)))
        if problems:
            fail("\n".join(problems), *logs)
        print("three clients played one battle: %s, %s" % (reported, won))


def main(client, dsoc):
    run_in_temporary_folder("pvpMatchClientTest.", "KEEP_PVP_ROOT", run,
                            os.path.abspath(client), os.path.abspath(dsoc))


if __name__ == "__main__":
    main(*sys.argv[1:3])
