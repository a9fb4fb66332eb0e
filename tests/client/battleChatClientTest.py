#!/usr/bin/env python3
"""The battle chat in the HUD run (hudRun.py: three real clients in one
battle, player 2 on an Xvfb screen), each client logged into a stand-in chat
server of its own whose channel list has the help and main channels. The mod
(battlechattest) logs what the test reads:

1. Return twice (the first opens the closed chat, the second gives its
   input line the keyboard), "hello" and Return, all through XTest, reach
   player 2's chat stand-in as a line on channel 2 (the main tab);
2. F8 picks the battle tab; Return (a sent line leaves the keyboard to the
   battle), a"b\\c and Return reach the host as the argument of
   "messageSent", and the host's relay puts the line unchanged, after the
   sender's name, on the battle tab of every client;
3. <color:ff0000>x typed the same way shows as text on every battle tab,
   and in a shot of player 2's screen the chat gains the line's pixels but
   no red one; the red check itself is proved by F7, on which the mod puts
   a line of the display's own red markup on the tab: a shot then shows
   red in the window.
KEEP_BATTLE_CHAT_ROOT=1 keeps the folder of the run.
Usage: battleChatClientTest.py PATH-TO-THAUMARCHS PATH-TO-DSOC"""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.normpath(os.path.join(HERE, "..", ".."))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(SOURCE, "tools"))
from gladeHost import run_in_temporary_folder  # noqa: E402
from hudRun import hud_run  # noqa: E402
from launchClientTest import fail, read, wait_for  # noqa: E402
from shotPixels import read_png  # noqa: E402

MOD = "battlechattest"
QUOTED = 'a"b\\c'
MARKUP = "<color:ff0000>x"


def battle_lines(client):
    return [line[len("battle line "):] for line in read(client.console).replace("\r", "").splitlines()
            if line.startswith("battle line ")]


def every_tab_ends(run, ending):
    """Whether the battle tab each client logged last ends with that line
    (the tab's line breaks logged as "|")."""
    return all(battle_lines(c) and battle_lines(c)[-1].rstrip("|").endswith(ending)
               for c in run.clients)


def red(pixel):
    return pixel[0] >= 160 and pixel[1] <= 80 and pixel[2] <= 80


def changes(before, after, box):
    """The places in box whose pixel differs between the shots, and those
    of them red in the later one."""
    x, y, w, h = box
    changed = [(px, py) for py in range(y, y + h) for px in range(x, x + w)
               if before[py][px] != after[py][px]]
    return changed, [(px, py) for px, py in changed if red(after[py][px])]


def run_test(client, dsoc, base):
    with hud_run(client, dsoc, base, MOD, chat=True) as run:
        chat = run.chats[1]
        run.player.wait_logged("chat ready", run.wait(60), *run.logs)
        for key in ("Return", "Return"):
            run.x.key(key)
        run.x.type_text("hello\n")
        chat.wait(lambda line: line == "CHANNEL\t2\thello", run.wait(30))

        run.x.key("F8")
        run.player.wait_logged("battle tab ", run.wait(30), *run.logs)
        box = [int(word) for word in run.told("battle tab")[:4]]
        # A sent line leaves the keyboard to the battle: Return takes it back.
        run.x.type_text("\n" + QUOTED + "\n")
        if not wait_for(lambda: every_tab_ends(run, ": " + QUOTED), run.wait(60)):
            fail("the battle tabs do not end with %r: %s" % (
                QUOTED, [battle_lines(c)[-1:] for c in run.clients]), *run.logs)
        run.player.wait_logged("drawn 1", run.wait(30), *run.logs)
        before = read_png(run.shoot("quoted.png"))

        run.x.type_text("\n" + MARKUP + "\n")
        # The tag shows as text: its "<" as the look-alike "\u2039".
        if not wait_for(lambda: every_tab_ends(run, ": \u2039color:ff0000>x"), run.wait(60)):
            fail("the battle tabs do not show %r as text: %s" % (
                MARKUP, [battle_lines(c)[-1:] for c in run.clients]), *run.logs)
        run.player.wait_logged("drawn 2", run.wait(30), *run.logs)
        shown = read_png(run.shoot("markup.png"))
        changed, reds = changes(before, shown, box)
        problems = []
        if len(changed) < 20 or reds:
            problems.append("the typed markup line changed %d pixels of the chat %s, %d of "
                            "them red" % (len(changed), box, len(reds)))

        run.x.key("F7")
        run.player.wait_logged("red drawn", run.wait(30), *run.logs)
        _, reds = changes(shown, read_png(run.shoot("red.png")), box)
        if len(reds) < 10:
            problems.append("the display's own red line shows only %d red pixels: the check "
                            "cannot see red" % len(reds))
        if problems:
            fail("\n".join(problems), *run.logs)
        print("battle chat ok: Return, Return, hello reached channel 2; %s reached every "
              "battle tab unchanged; %s showed as text, not red" % (QUOTED, MARKUP))


def main(client, dsoc):
    run_in_temporary_folder("battleChatClientTest.", "KEEP_BATTLE_CHAT_ROOT", run_test,
                            os.path.abspath(client), os.path.abspath(dsoc))


if __name__ == "__main__":
    main(*sys.argv[1:3])
