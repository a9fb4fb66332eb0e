#!/usr/bin/env python3
"""The medals page and the match start window as a player reaches them: the
real client started the way ./run.sh starts it (tools/launchClient.py with
the stand-in servers), on a private Xvfb screen of 800 x 600 and then of
1024 x 768, with the game's own pictures (tools/makeArt.py).

For each size: a login is typed; once the lobby shows, the test clicks the
medals tab (the mouse is locked to the window there, so the canvas's cursor
moves by the pointer's distance from the window's centre); the mod lets the
medals arrive and shoots the medals page, then, once the shot is written,
asks the stand-in for a battle, which answers with an offer against
"Rival"; the mod shoots the match start window and tells where its play
button is; the test clicks it and the stand-in game server sees the
acceptance (type 41). The shots are
checked by their pixels: medal tiles (the violet tile background in rows),
the 390 x 390 box in the middle with the player's race portrait (Covenant)
and the opponent's (Thul) in their colours.

Usage: worldPanesClientTest.py PATH-TO-THAUMARCHS PATH-TO-DSOC"""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.normpath(os.path.join(HERE, "..", ".."))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(SOURCE, "tools"))
from launchClientTest import check_nothing_left, fail, read  # noqa: E402
from lobbyClientTest import (PASSWORD, USER, ClientRun, Pointer, colour, near,  # noqa: E402
                             test_both_sizes, told as told_line)
from shotPixels import read_png  # noqa: E402
import makeWorldPaneArt  # noqa: E402

TILE_VIOLET = colour("#2c2040")
BOX = 390


def numbers(line, count):
    values = [int(float(v)) for v in line.split()[2:2 + count]]
    return values if len(values) == count else None


def player(root, shots, console, size, stop):
    """Types the login, clicks the medals tab once the lobby shows and the
    play button once the mod told where it is."""
    from xinput import XInput
    x = XInput()
    width, height = size
    centre = (width // 2, height // 2)

    def told(prefix):
        return told_line(console, prefix, stop)

    # The keys go to the window under the pointer.
    x.move(*centre)
    if not told("check title"):
        return
    x.move(*centre)
    x.type_text(USER + "\t" + PASSWORD + "\n")
    x.move(*centre)
    if not told("check lobby"):
        return
    pointer = Pointer(x, console, stop, size)
    if not pointer.click((230 + 23, 12 + 23)):
        return
    play = told("check play")
    if not play:
        return
    px, py, pw, ph = numbers(play, 4)
    # The medals tab freed the mouse: the pointer is the cursor.
    pointer.click((px + pw // 2, py + ph // 2), locked=False)


def tiles_shown(rows, size):
    """Rows of the shot where the violet of a medal tile runs 100 pixels."""
    width, height = size
    found = 0
    for y in range(0, height, 2):
        run = 0
        for x in range(0, width):
            run = run + 1 if near(rows[y][x], TILE_VIOLET, 4) else 0
            if run >= 100:
                found += 1
                break
    return found


def check_battle(rows, box_at):
    bx, by = box_at
    problems = []
    for name, (race, dx) in {"local": ("covenant", 180), "opponent": ("thul", 290)}.items():
        expected = colour(makeWorldPaneArt.PORTRAITS[race][0])
        pixel = rows[by + 20 + 40][bx + dx + 6]
        if not near(pixel, expected, 8):
            problems.append("the %s portrait shows %s, not %s" % (name, pixel, expected))
    return problems


def run(root, client, size, limit):
    width, height = size
    session = ClientRun(root, "worldpanestest", size, limit)
    shots, console, every_log = session.shots, session.console, session.every_log
    logs = os.path.join(root, "state", "logs")
    session.play(client, player, (root, shots, console, size), 240)
    checks = session.checks()
    box = [line for line in checks if line.startswith("check box")]
    if not box or "check played" not in checks:
        fail("the mod logged %s" % checks, *every_log)
    bx, by, bw, bh = numbers(box[0], 4)
    problems = []
    if (bx, by, bw, bh) != (width // 2 - BOX // 2, height // 2 - BOX // 2, BOX, BOX):
        problems.append("the box lies at %d, %d, %d x %d" % (bx, by, bw, bh))
    game_log = read(os.path.join(logs, "gameserver.log"))
    if game_log.find("FRAME 41 ", max(game_log.find("FRAME 4 "), 0)) < 0:
        problems.append("the game server saw no acceptance after the request")
    check_nothing_left(root, "the run at %d x %d" % size, every_log, limit.scaled(15))
    tile_rows = tiles_shown(read_png(os.path.join(shots, "medals.png")), size)
    battle = read_png(os.path.join(shots, "battle.png"))
    if tile_rows < 40:
        problems.append("the medals page shows tiles in %d rows only" % tile_rows)
    problems += check_battle(battle, (bx, by))
    return ["%d x %d: %s" % (width, height, line) for line in problems]


def main(client, dsoc):
    test_both_sizes("worldPanesClientTest.", "worldpanestest", client, dsoc, run,
                    "world panes client ok: medal tiles, the battle offer's box in the middle "
                    "with both portraits, play accepted, at 800 x 600 and 1024 x 768",
                    "PANES_TEST_KEEP")

if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    main(sys.argv[1], sys.argv[2])
