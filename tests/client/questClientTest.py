#!/usr/bin/env python3
"""The home island's quest list as a player opens it: the real client
started the way ./run.sh starts it (tools/launchClient.py with the stand-in
servers) on a private Xvfb screen of 800 x 600. A login is typed; once the
lobby shows, the test clicks the information window's quests tab (the last
tab button, which the mod tells); the stand-in answers the request with its
two quests at once, and the list shows them within two seconds of the page
coming up on an idle machine (scaled with this machine's speed, as the
client run's time limit is: clientTimeLimit.py). The stand-in answers at
once and the client polls its connection every 100 ms, so the quests take
a fraction of that: the bound catches a list that is filled at some later
refresh instead of when the answer comes.

Usage: questClientTest.py PATH-TO-THAUMARCHS PATH-TO-DSOC"""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from launchClientTest import check_nothing_left  # noqa: E402
from lobbyClientTest import ClientRun, Pointer, test_both_sizes, told, type_login  # noqa: E402

SIZE = (800, 600)
IDLE_LIMIT_SECONDS = 2


def player(console, stop):
    """Types the login, then clicks the quests tab where the mod says it is."""
    from xinput import XInput
    x = XInput()
    if not type_login(x, console, stop, SIZE):
        return
    tab = told(console, "check tab", stop)
    if not tab:
        return
    tx, ty, tw, th = (int(word) for word in tab.split()[-4:])
    Pointer(x, console, stop, SIZE).click((tx + tw // 2, ty + th // 2))


def run(root, client, size, limit):
    session = ClientRun(root, "questtest", size, limit)
    session.play(client, player, (session.console,), 240)
    listed = [line for line in session.checks() if line.startswith("check listed")]
    if not listed:
        return ["the quests never showed; the mod logged %s" % session.checks()]
    words = listed[-1].split()
    rows, waited = int(words[2]), int(words[4])
    limit_ms = int(limit.scaled(IDLE_LIMIT_SECONDS) * 1000)
    problems = []
    if rows != 2:
        problems.append("the list shows %d quests, not the stand-in's 2" % rows)
    if waited > limit_ms:
        problems.append("the quests showed %d ms after their page, not within %d" % (waited, limit_ms))
    check_nothing_left(root, "the quest run", session.every_log, limit.scaled(15))
    return problems


def main(client, dsoc):
    test_both_sizes("questClientTest.", "questtest", client, dsoc, run,
                    "quest client ok: the quests show within two seconds of their page",
                    "QUEST_TEST_KEEP", sizes=(SIZE,), tools=("makeArt.py", "makeIslandShapes.py"))


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    main(sys.argv[1], sys.argv[2])
