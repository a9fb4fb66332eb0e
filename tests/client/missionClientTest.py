#!/usr/bin/env python3
"""A real client under Xvfb plays the stand-in game server's mission on the
glade (matchplayer.MISSION, "play" with a seed) to its end
(tests/client/missiontest): it hosts the single-player match for itself,
reports itself ready, shows the assembly, whose start button the test
clicks through the X server, and sends its army's set-up; its squad walks to the
waypoint, takes the capture point and beats the raiders through the squads'
own orders, so that the reports come from the client's action-point and
kill code. The stand-in must hear, in order: ready, the set-up, the
waypoint's report (reason 1, a squad of the player), the capture point's
(state 1) and one kill report per raider (slain by the player's squad:
cause 1 with the killer), none twice, and refuse nothing; the client then logs the mission completed and shows the combat
resolution. Two runs with the same seed: the stand-in sends the same
frames (replayed from the client's parts through the same match player).
KEEP_MISSION_ROOT=1 keeps the folders of the runs.
Usage: missionClientTest.py PATH-TO-THAUMARCHS PATH-TO-DSOC"""
import os
import sys
import threading

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "..", "tools", "standInGameServer"))
from gladeHost import AssemblyStart, hosted_glade, run_in_temporary_folder  # noqa: E402
from launchClientTest import fail, read  # noqa: E402
import matchplayer  # noqa: E402
from singlePlayerClientTest import TOOLS  # noqa: E402

MOD = "missiontest"
SEED = 7
AI_SCRIPT = "vexa/server/scripts/pve/ai/DefaultAI.cs"
COMPLETED = "Pve Mission is completed! We may now init combat resolution!"
EXPECTED_CHECKS = [
    "check single-player mission hosted 1",
    "check squad of player 1 %d" % matchplayer.MISSION["squad_units"],
    "check waypoint reached Completed",
    "check capture point built 1",
    "check raiders beaten Completed",
    "check result window GuiGainsFrame 2",
]


def client_parts(lines):
    """The bodies of the client's match-state parts, in the order sent."""
    return [bytes.fromhex(line.split()[2]) for line in lines if line.startswith("FRAME 23 ")]


def replayed_frames(parts):
    """What the stand-in sent the client: the match player of the run's
    seed fed the client's parts (it is deterministic in both)."""
    player = matchplayer.MatchPlayer(dict(matchplayer.MISSION, clients=[1]), seed=SEED)
    frames = [data for _, data in player.start()]
    for body in parts:
        frames += [data for _, data in player.receive(1, body)]
    return frames


def order_problems(parts, events):
    """What is wrong with the client's reports: their order, their fields,
    refusals of the stand-in."""
    decoded = [matchplayer.decode_state(body) for body in parts]
    problems = [line for line in events if line.startswith("MATCHERROR")]
    kinds = [kind for kind, _, _ in decoded]
    firsts = [kinds.index(k) if k in kinds else -1 for k in (16, 2, 0, 5, 12)]
    if -1 in firsts or firsts != sorted(firsts):
        problems.append("reports out of order or missing: kinds %s" % kinds)
    waves = matchplayer.MISSION["waves"]
    for kind, _, fields in decoded:
        if kind == 2 and any(wave >= len(waves) for wave, _ in fields["waves"]):
            problems.append("a set-up beyond the data's waves: %s" % fields)
        if kind == 0 and (fields["ap"], fields["reason"]) != (matchplayer.GLADE_WAYPOINT, 1):
            problems.append("an activation report %s" % fields)
        if kind == 5 and (fields["ap"], fields["state"]) != (matchplayer.GLADE_CAPTURE, 1):
            problems.append("a building report %s" % fields)
    kills = [fields["unit"] for kind, _, fields in decoded
             if kind == 12 and fields["cause"] in (1, 5)]
    if len(kills) != matchplayer.MISSION["mob_units"] or len(set(kills)) != len(kills):
        problems.append("mob kills %s" % kills)
    if [kinds.count(k) for k in (16, 2, 0, 5)] != [1, 1, 1, 1]:
        problems.append("a report sent more than once: kinds %s" % kinds)
    phases = [line.split()[1] for line in events if line.startswith("MATCHPHASE")]
    if phases[-1:] != ["resolution"]:
        problems.append("the match ended in %s" % phases[-1:])
    return problems


def play(client, dsoc, base):
    """One run to the combat resolution: the frames the stand-in sent."""
    match = lambda server, port: server.send("play seed=%d port=%d" % (SEED, port))
    with hosted_glade(client, dsoc, base, MOD, 600, TOOLS, match=match) as glade:
        host, server, wait, logs = glade.host, glade.server, glade.wait, glade.logs
        stop = threading.Event()
        try:
            AssemblyStart(host, stop, wait, logs).click()
            host.wait_logged("resolution shown", wait(480), *logs)
        finally:
            stop.set()
        server.wait(lambda line: line == "MATCHPHASE resolution", wait(30))
        lines = read(server.log.name).splitlines()
        parts = client_parts(lines)
        problems = order_problems(parts, lines)
        # The raiders' AI script runs compiled, as every script of the root.
        if not (host.logged("Loading compiled script %s." % AI_SCRIPT) and
                host.logged("is activated")):
            problems.append("the raiders' AI script %s did not run" % AI_SCRIPT)
        if not host.logged(COMPLETED):
            problems.append("the client did not log the mission completed")
        if host.checks() != EXPECTED_CHECKS:
            problems.append("checks:\n%s\nexpected:\n%s" % ("\n".join(host.checks()),
                                                           "\n".join(EXPECTED_CHECKS)))
        if problems:
            fail("the mission went wrong:\n" + "\n".join(problems), *logs)
        return replayed_frames(parts)


def run(client, dsoc, base):
    frames = []
    for run in (1, 2):
        folder = os.path.join(base, "run%d" % run)
        os.makedirs(folder)
        frames.append(play(client, dsoc, folder))
    if frames[0] != frames[1]:
        fail("two runs of seed %d sent different frames (%d and %d)" % (
            SEED, len(frames[0]), len(frames[1])))
    print("mission: ready, set-up, waypoint, capture, %d raiders killed, resolution; "
          "%d frames alike in two runs" % (matchplayer.MISSION["mob_units"], len(frames[0])))


def main(client, dsoc):
    run_in_temporary_folder("missionClientTest.", "KEEP_MISSION_ROOT", run,
                            os.path.abspath(client), os.path.abspath(dsoc))


if __name__ == "__main__":
    main(*sys.argv[1:3])
