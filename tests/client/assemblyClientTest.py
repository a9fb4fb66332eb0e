#!/usr/bin/env python3
"""A real client under Xvfb at the assembly of the single-player mission
Glade (tests/client/assemblytest): the stand-in game server opens the
assembly with squads of types 5 and 9 (an assembly-init update); the
assembly's own frame shows them as stacks and fills the deployed slots
with the saved expedition "5 5 9". The screen is shot with ImageMagick's
import: the empty slots' teal must lie inside the deployed frame, which
lies where the centred layout puts it. The mouse, through the X server,
clicks the start button twice, then F9 has the client surrender (the
surrender follows every set-up on the connection): the stand-in must
have got exactly one
assembly set-up (a match-state message, type 23, of kind 2), equal to the
set-up of those three squads in the first wave. Then F10 makes a quest
required, and a click on retreat must log out (the stand-in gets the
logout, type 3).
KEEP_ASSEMBLY_ROOT=1 keeps the folder of the run.
Usage: assemblyClientTest.py PATH-TO-THAUMARCHS PATH-TO-DSOC"""
import os
import struct
import sys
import threading

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "..", "tools", "standInGameServer"))
from battleViewClientTest import console_lines  # noqa: E402
from gladeHost import hosted_glade, run_in_temporary_folder, shoot  # noqa: E402
from launchClientTest import fail, read  # noqa: E402
from lobbyClientTest import Pointer  # noqa: E402
from shotPixels import read_png  # noqa: E402
import wire  # noqa: E402

MOD = "assemblytest"
TOOLS = ("makeSoldier.py", "makeUnitResources.py", "makeProjectileShapes.py", "makeArt.py")
EMPTY_SLOT = (0x1F, 0x4A, 0x4A)

# The assembly-init update's body: two squad records (id, bought 10, lost
# 0, in use 0, no slots, value 1, no items), then the closing fields.
ASSEMBLY_INIT = (struct.pack(">I", 2) +
                 b"".join(struct.pack(">IiiiBBIi", squad, 10, 0, 0, 0, 0, 1, 0) for squad in (5, 9)) +
                 struct.pack(">BiBIB", 0, 0, 0, 0, 0))
# The set-up the start sends: kind 2, three units, each (wave 0, type),
# then a closing 0.
EXPECTED_SETUP = struct.pack(">II" + "II" * 3 + "I", 2, 3, 0, 5, 0, 5, 0, 9, 0)


def single_player_info(port):
    return b"\x01" + wire.match_info(players=1, port=port)[1:]


def logged_words(host, prefix):
    lines = [line for line in console_lines(host) if line.startswith(prefix)]
    return [int(word) for word in lines[-1][len(prefix):].split()] if lines else None


def setups(server):
    """The bodies of the match-state messages of kind 2 the stand-in got."""
    bodies = []
    for line in read(server.log.name).splitlines():
        words = line.split()
        if len(words) == 3 and words[0] == "FRAME" and words[1] == "23":
            body = bytes.fromhex(words[2])
            if body[:4] == struct.pack(">I", 2):
                bodies.append(body)
    return bodies


def check_shot(rows, deployed, canvas):
    """The empty slots' teal inside the deployed frame, and that frame where
    the centred layout puts it; a text saying what is wrong, or None."""
    x, y, w, h = deployed
    expected = (canvas[0] // 2 - 380 + 480, canvas[1] // 2 - 242 + 94)
    if (x, y) != expected:
        return "the deployed frame lies at %s, not at %s" % ((x, y), expected)
    teal = [(px, py) for py, row in enumerate(rows) for px, p in enumerate(row)
            if tuple(p[:3]) == EMPTY_SLOT]
    if len(teal) < 5 * 40 * 40:
        return "only %d pixels of empty slots" % len(teal)
    outside = [p for p in teal if not (x <= p[0] < x + w and y <= p[1] < y + h)]
    if outside:
        return "%d teal pixels outside the deployed frame, e.g. %s" % (len(outside), outside[0])
    return None


def run(client, dsoc, base):
    stop = threading.Event()
    match = lambda server, port: (
        server.send("frame 7 " + single_player_info(port).hex()),
        server.send("send single_player_data mission=glade"))
    with hosted_glade(client, dsoc, base, MOD, 240, TOOLS, match=match) as glade:
        host, server, wait, logs = glade.host, glade.server, glade.wait, glade.logs
        try:
            host.wait_logged("view ready", wait(120), *logs)
            server.send("send match_update kind=17 payload=hex:" + ASSEMBLY_INIT.hex())
            host.wait_logged("assembly shown", wait(60), *logs)
            rows = read_png(shoot(host, "assembly.png", wait(30)))
            deployed = logged_words(host, "where deployed ")
            canvas = logged_words(host, "canvas ")
            problem = check_shot(rows, deployed, canvas)
            if problem:
                fail(problem, *logs)
            start = logged_words(host, "where start ")
            size = (len(rows[0]), len(rows))
            os.environ["DISPLAY"] = ":" + read(os.path.join(host.root, "display.txt")).split()[0]
            from xinput import XInput
            x = XInput()
            pointer = Pointer(x, host.console, stop, size)
            if not pointer.put(tuple(start), locked=False):
                fail("the cursor never reached the start button", *logs)
            for _ in range(2):
                x.button(True)
                x.button(False)
            # The X server hands the key over after the clicks, and the
            # surrender it sets off follows whatever set-up they sent.
            x.key("F9")
            if not server.wait(lambda line: line.startswith("MATCHSTATE PveSurrender"), wait(60)):
                fail("no surrender after the clicks", *logs)
            got = setups(server)
            if got != [EXPECTED_SETUP]:
                fail("expected one set-up %s, got %s" % (EXPECTED_SETUP.hex(), [b.hex() for b in got]),
                     *logs)
            x.key("F10")
            if not pointer.put(tuple(logged_words(host, "where retreat ")), locked=False):
                fail("the cursor never reached the retreat button", *logs)
            x.button(True)
            x.button(False)
            if not server.wait(lambda line: line.startswith("FRAME 3"), wait(60)):
                fail("the retreat with a required quest did not log out", *logs)
            print("assembly: stacks and slots centred, one set-up of 5 5 9 after two clicks, "
                  "the retreat logged out")
        finally:
            stop.set()


def main(client, dsoc):
    run_in_temporary_folder("assemblyClientTest.", "KEEP_ASSEMBLY_ROOT", run,
                            os.path.abspath(client), os.path.abspath(dsoc))


if __name__ == "__main__":
    main(*sys.argv[1:3])
