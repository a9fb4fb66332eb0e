#!/usr/bin/env python3
"""The lobby's flow as a player meets it, twice in one run: the real client
started the way ./run.sh starts it (tools/launchClient.py with the stand-in
servers) on a private Xvfb screen of 800 x 600, with the game's own pictures
(tools/makeArt.py). The test mod lobbyflowtest says where to type and click
(see its main.cs); the test does it through the X server:

- the first login; a click on a home-island territory and on the information
  window's territory tab (a peaceful territory: shot), on its convergence
  tab (the page shows the demonstration convergence's members: shot);
- a battle offered and refused with a click: the home island stays built
  and the login valid; a cancel with a reason shows its box (shot);
- the log-off from the home-island tab; on the title screen the canvas's
  cursor follows the pointer (the mouse is free again);
- the second login (the name stays, the password is typed): the chat has its
  channel tabs again and a typed line reaches the stand-in chat server;
- a click on the world tab and the log-off from there; the pointer is free
  on the title screen again.

While the mouse is locked (the island tabs) the canvas's cursor moves by the
pointer's distance from the window's centre, where the window puts the
pointer back: each click waits until the mod reports the cursor on its
target (Pointer).

Usage: lobbyFlowClientTest.py PATH-TO-THAUMARCHS PATH-TO-DSOC"""
import os
import re
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.normpath(os.path.join(HERE, "..", ".."))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(SOURCE, "tools"))
from launchClientTest import check_nothing_left, read  # noqa: E402
from lobbyClientTest import PASSWORD, USER, ClientRun, Pointer, test_both_sizes  # noqa: E402
from lobbyClientTest import checks_of, fail_unless_in_order, told as told_line  # noqa: E402

SIZE = (800, 600)
CHAT_LINE = "hello islands"
# Where the pointer goes on the title screen: a free pointer takes the
# canvas's cursor to the second place; a locked one cannot.
FREE_MOVES = ((100, 100), (150, 120))


def numbers(line):
    """The numbers of a check line."""
    return [int(float(word)) for word in line.split() if re.fullmatch(r"-?\d+(\.\d+)?", word)]


def player(logs, console, stop):
    """Types and clicks what the mod asks for (see the module's text)."""
    import time
    from xinput import XInput
    x = XInput()
    centre = (SIZE[0] // 2, SIZE[1] // 2)

    def told(prefix):
        return told_line(console, prefix, stop)

    # A click with the mouse locked, once the mod reports the cursor on
    # its target; False when it never got there.
    click = Pointer(x, console, stop, SIZE).click

    def click_middle(line):
        """A click in the middle of the control a line tells of ("X Y W H
        cursor CX CY")."""
        left, top, width, height = numbers(line)[-6:-2]
        return click((left + width // 2, top + height // 2))

    def free_pointer(round_number):
        """Moves the pointer on the title screen until the mod sees the
        cursor follow it."""
        if not told("check title again %d" % round_number):
            return False
        done = "check pointer free %d" % round_number
        while not stop.is_set() and done not in checks_of(console):
            for place in FREE_MOVES:
                x.move(*place)
        return not stop.is_set()

    x.move(*centre)
    if not told("check title"):
        return
    x.move(*centre)
    x.type_text(USER + "\t" + PASSWORD + "\n")
    # Round 1: the home island.
    line = told("check joint")
    if not line:
        return
    joint_x, joint_y = numbers(line)[-4:-2]
    if not click((joint_x, joint_y)):
        return
    for prefix in ("check tttab", "check cvtab", "check refuse", "check logoff 1"):
        line = told(prefix)
        if not line:
            return
        logoff = (SIZE[0] - 43 + 20, 9 + 20)
        if not (click(logoff) if prefix == "check logoff 1" else click_middle(line)):
            return
    if not free_pointer(1):
        return
    # Round 2: the name stays; the password field has the keys.
    x.type_text(PASSWORD + "\n")
    line = told("check lobby 2")
    if not line:
        return
    x.type_text(CHAT_LINE + "\n")
    while not stop.is_set() and not said_in_chat(logs):
        time.sleep(0.1)
    if not click((65 + 23, 12 + 23)) or not told("check logoff 2"):
        return
    if click((SIZE[0] - 43 + 20, 9 + 20)):
        free_pointer(2)


def said_in_chat(logs):
    return re.search(r"^CHANNEL\t\d+\t%s$" % CHAT_LINE, read(os.path.join(logs, "chatserver.log")),
                     re.MULTILINE)


def run(root, client, size, limit):
    """The run; what is wrong with it."""
    session = ClientRun(root, "lobbyflowtest", size, limit)
    logs = os.path.join(root, "state", "logs")
    every_log = session.every_log + [os.path.join(logs, "chatserver.log")]
    session.play(client, player, (logs, session.console), 420)
    checks = session.checks()
    problems = []
    wanted = ["check title", "check joint", "check tttab", "check cvtab", "check convergence members 3",
              "check refuse", "check refused island 1 login 1", "check logoff 1",
              "check title again 1", "check pointer free 1", "check lobby 2", "check world",
              "check logoff 2", "check title again 2", "check pointer free 2"]
    fail_unless_in_order(checks, wanted, every_log)
    tabs = [int(re.search(r" tabs (\d+)", check).group(1)) for check in checks
            if check.startswith("check lobby ")]
    if len(tabs) != 2 or tabs[0] != tabs[1]:
        problems.append("the chat's tabs at the two logins: %s" % tabs)
    if not said_in_chat(logs):
        problems.append("the chat line never reached the chat server")
    game_log = read(os.path.join(logs, "gameserver.log"))
    if game_log.count("FRAME 1 login user=%s" % USER) != 2 or game_log.count("FRAME 3 ") < 2:
        problems.append("the game server did not see two logins and log-offs")
    check_nothing_left(root, "the run", every_log, limit.scaled(15))
    for shot in ("territory", "convergence", "offer", "refused", "cancel", "lobby2"):
        if not os.path.exists(os.path.join(session.shots, shot + ".png")):
            problems.append("no %s shot" % shot)
    return problems


def main(client, dsoc):
    test_both_sizes("lobbyFlowClientTest.", "lobbyflowtest", client, dsoc, run,
                    "lobby flow client ok: a peaceful territory and the convergence page shown, "
                    "an offer refused with the island kept, log-off from the home island and the "
                    "world tabs with the pointer free, a second login with its chat tabs and "
                    "line", "LOBBY_FLOW_TEST_KEEP", sizes=(SIZE,),
                    tools=("makeArt.py", "makeIslandShapes.py", "makeSoldier.py",
                           "makeHeroShapes.py"))


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    main(sys.argv[1], sys.argv[2])
