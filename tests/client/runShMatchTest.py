#!/usr/bin/env python3
"""A whole battle as ./run.sh gives it: the real client started the way
./run.sh starts it (tools/launchClient.py with the stand-in servers, the
game server's demonstration account) on a data root laid out with the
generators ./run.sh runs, on a private Xvfb screen of 1024 x 768. The test
mod runshtest only tells what shows and where its controls lie; the test
clicks and types through the X server and shoots the whole screen with
ImageMagick's import at each step, checking each shot by its pixels:

1. logged in: the lobby's top bar across the width (lobby.png);
2. a player of the online list chosen and the battle button clicked: the
   stand-in sees the request (asked.png shows the chosen row);
3. the match start window: both players' names in the name row (offer.png);
4. play pressed: the assembly (the management frame's assembly mode) fills
   the screen, centred (assembly.png); its start button clicked, the army's
   set-up goes and the precautions turn shows (precautions.png: its
   backgrounds, the highlight round the player's own field, the countdown's
   red sector, the detection badge); once the identified targets' overlay
   has gone, skip clicked: the stand-in hears one skip (precaution 0 on
   target 0), and this client hosts the glade, whose ground shows its
   picture's colours, not black, with the hero panel and its summon button
   at the top left and the closed battle chat's tab strip (glade.png);
   once both sides stand, Return opens the chat, which rests at its place
   with its tabs and pressed open button (chat.png); Return, a typed line
   and Return reach the chat server;
5. F7 has the mod select the player's squads (the squad field shows their
   buttons, the mod tells; the fight's shot may come after the selected
   squad fell, so no pixels of it are checked); the player's wave and the
   rival's mob squads met at the first death the stand-in hears of:
   soldiers of both sides on the ground, with Alt held the foe's red
   health bars over them, and the whole combat display in its places at
   1024 x 768 (fight.png: the main panel's squads background and tiles,
   the hero panel, the victory bar's fills in
   the players' colours split by their points, the minimap, the objectives
   button, the open chat's tabs); the battle goes on until the stand-in has counted the last death
   of one side and sent who won and the combat resolution;
6. the combat result screen, its gains frame's heading the outcome for this
   player and its background and banner the outcome's (result.png; the
   count-down held still by the mod); next clicked, the resurrection frame;
   its done clicked, the lobby again (back.png).

KEEP_RUNSH_MATCH_ROOT=1 keeps the folder of the run.
Usage: runShMatchTest.py PATH-TO-THAUMARCHS PATH-TO-DSOC"""
import os
import re
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.normpath(os.path.join(HERE, "..", ".."))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(SOURCE, "tools"))
from launchClientTest import check_nothing_left, fail, read, wait_for  # noqa: E402
from lobbyClientTest import (ONLINE_TOP, ClientRun, Pointer, checks_of, colour,  # noqa: E402
                             fail_unless_in_order, near, test_both_sizes, told as told_line,
                             type_login)
from shotPixels import png_complete, read_png  # noqa: E402
from combatHudClientTest import BAR_X, FILL_W, FILL_X, OWN, RIVAL, bar_problems, shows  # noqa: E402
import makeBattleChatArt  # noqa: E402
import makeCombatHudArt  # noqa: E402
import makeCombatRootArt  # noqa: E402
import makeCombatResArt  # noqa: E402
import makeHeroPanelArt  # noqa: E402
import makeLobbyChatArt  # noqa: E402
import makeLobbyArt  # noqa: E402
import makePrecautionsArt  # noqa: E402

SIZE = (1024, 768)
# The generators ./run.sh lays its data root out with (those taking only the
# folder they draw into), read from run.sh so that a generator added there is
# run here too.
# The pictures' generators are the words of its art_tools list.
with open(os.path.join(SOURCE, "run.sh"), encoding="utf-8") as script:
    RUN_SH = script.read()
ART_TOOLS = re.search(r'^art_tools=\(([^)]*)\)', RUN_SH, re.MULTILINE)
TOOLS = tuple(dict.fromkeys(
    re.findall(r'^\s*python3 tools/(make\w+\.py) "\$root"$', RUN_SH, re.MULTILINE) +
    (ART_TOOLS.group(1).split() if ART_TOOLS else [])))
# The online list's second row (the demonstration chat's "Ysolde").
CHOSEN_ROW = (230 + 9 + 40, ONLINE_TOP[SIZE] + 27 + 9 + 16 + 8)
# The start window's name row and its two players' columns, in its box.
NAME_ROW, LOCAL_COLUMN, OPPONENT_COLUMN = 100, 140, 247
NAME_ORANGE = colour("#ff9000")
# The foe's health bars (the battle view's hostile red) and the player's own:
# green, or orange once hurt (a fill of one small bar at least).
FOE_BAR = (235, 64, 64)
OWN_BARS = ((74, 189, 43), (255, 161, 0))
PHRASES = {"victory": "Victory", "defeat": "Defeat"}
# The combat display's places at 1024 x 768: the main panel (800 x 146) at
# the bottom centre, its minimap (120 x 120) and objectives button (32 x 14)
# in it, the battle chat
# (372 x 200) right of the panel's top with its tab strip 9 pixels in and,
# closed, only its top 32 rows shown; its open button at its top right.
PANEL_AT = (112, 622)
MINIMAP = (PANEL_AT[0] + 9, PANEL_AT[1] + 22, 120, 120)
OBJECTIVES_BUTTON = (PANEL_AT[0] + 99 + 16, PANEL_AT[1] + 4 + 7)
CHAT_X, CHAT_OPEN_Y, CHAT_SIZE = 652, 422, (372, 200)
CHAT_CLOSED_Y = CHAT_OPEN_Y + CHAT_SIZE[1] - 32
# In the first tab (the battle tab, 32 x 27) left of its sign; in the open
# button (32 x 27).
TAB_POINT = (CHAT_X + 9 + 6, 9 + 7)
OPEN_BUTTON_POINT = (CHAT_X + CHAT_SIZE[0] - 9 - 16, 9 + 13)
# Over the battle, off the display's controls.
AWAY = (700, 150)
CHAT_LINE = "gg"
RESULT_BACKGROUND = {"victory": "combat_res_background_blue", "defeat": "combat_res_background_red"}
RESULT_BANNER = {"victory": "combat_res_top_victory", "defeat": "combat_res_top_defeat"}


def numbers(line):
    return [int(float(word)) for word in line.split() if re.fullmatch(r"-?\d+(\.\d+)?", word)]


class Shots:
    """Whole-screen shots of the run's X display, by import."""

    def __init__(self, folder, limit):
        self.folder, self.limit = folder, limit

    def take(self, name):
        path = os.path.join(self.folder, name + ".png")
        partial = path + ".part.png"
        subprocess.run(["import", "-display", os.environ["DISPLAY"], "-window", "root",
                        "PNG24:" + partial], check=True, timeout=self.limit.scaled(60))
        os.rename(partial, path)
        wait_for(lambda: png_complete(path), self.limit.scaled(30))
        return path


def server_said(logs, pattern):
    return re.search(pattern, read(os.path.join(logs, "gameserver.log")), re.MULTILINE)


def player(root, session, limit, stop):
    """Logs in, asks for a battle, plays it and goes back to the lobby,
    shooting each step."""
    from xinput import XInput
    x = XInput()
    console, logs = session.console, os.path.join(root, "state", "logs")
    shots = Shots(session.shots, limit)
    pointer = Pointer(x, console, stop, SIZE)

    def told(prefix):
        return told_line(console, prefix, stop)

    def middle(values):
        left, top, width, height = values
        return left + width // 2, top + height // 2

    if not type_login(x, console, stop, SIZE) or not told("check lobby"):
        return
    shots.take("lobby")
    if not pointer.click(CHOSEN_ROW):
        return
    line = told("check unranked")
    if not line or not pointer.click(middle(numbers(line)[-4:])):
        return
    while not stop.is_set() and not server_said(logs, r"^FRAME [45] "):
        time.sleep(0.1)
    shots.take("asked")
    line = told("check offer")
    if not line:
        return
    shots.take("offer")
    if not pointer.click(middle(numbers(line)[-4:])):
        return
    line = told("check assembly")
    if not line:
        return
    shots.take("assembly")
    if not pointer.click(middle(numbers(line)[-4:])):
        return
    if not told("check precautions"):
        return
    shots.take("precautions")
    # The screen is reached with the mouse free (the battle view locks it
    # again); should it be locked, the locked way of moving it is tried.
    line = told("check precautions skip")
    skip = middle(numbers(line)[-4:]) if line else None
    if not skip or not (pointer.click(skip, locked=False) or pointer.click(skip)):
        return
    if not told("check battle"):
        return
    shots.take("glade")
    if not told("check squads") or not chat_step(x, shots, console, logs, stop):
        return
    # The sides have met once the stand-in hears of the first death; the
    # player holds Alt (the health bars) while the fight is shot.
    if not select_step(x, pointer, told):
        return
    while not stop.is_set() and not server_said(logs, r"^UNITKILLED "):
        time.sleep(0.1)
    x.hold("Alt_L")
    try:
        for _ in range(10):
            if bars_shown(read_png(shots.take("fight"))) or server_said(logs, r"^MATCHPHASE won"):
                break
    finally:
        x.hold("Alt_L", down=False)
    results(told, shots, pointer, middle)


def results(told, shots, pointer, middle):
    """The combat result screen shot, next and done clicked, the lobby shot."""
    line = told("check result")
    if not line:
        return
    shots.take("result")
    # The battle may keep the mouse locked to its window.
    for name, next_line in (("check result", "check revival"),
                            ("check revival", "check lobby again")):
        target = middle(numbers(line)[-4:])
        if not (pointer.click(target, locked=False) or pointer.click(target)):
            return
        line = told(next_line)
        if not line:
            return
    shots.take("back")
    pointer.cursor()                                       # the client may quit


def select_step(x, pointer, told):
    """Before the sides meet, F7 selects the player's own squads (the squad
    field shows them) and the cursor leaves the combat display, which the
    fight's shot then shows whole."""
    x.key("F7")
    return bool(told("check hud selected")) and pointer.put(AWAY)


def chat_step(x, shots, console, logs, stop):
    """Return opens the closed battle chat; once it rests at its open place
    (it slides a third of the way each tick, so it stops up to 2 pixels
    short) the screen is shot (chat.png); Return again gives its input line
    the keyboard, and a line typed there and Return reach the chat server
    (the keyboard goes back to the battle)."""
    x.key("Return")
    while not stop.is_set() and not [y for y in chat_places(checks_of(console))
                                     if 0 <= y - CHAT_OPEN_Y <= 2]:
        time.sleep(0.1)
    if stop.is_set():
        return False
    shots.take("chat")
    x.type_text("\n" + CHAT_LINE + "\n")
    while not stop.is_set() and not chat_said(logs, CHAT_LINE):
        time.sleep(0.1)
    return not stop.is_set()


def chat_places(checks):
    """The open chat's places the mod told."""
    return [numbers(c)[0] for c in checks if c.startswith("check chat at ")]


def chat_said(logs, text):
    """Whether the chat stand-in heard a line of that text on a channel."""
    return any(line.startswith("CHANNEL\t") and line.endswith("\t" + text)
               for line in read(os.path.join(logs, "chatserver.log")).splitlines())


def count(rows, box, test):
    left, top, right, bottom = box
    return sum(1 for y in range(max(top, 0), min(bottom, len(rows)))
               for x in range(max(left, 0), min(right, len(rows[0]))) if test(rows[y][x]))


def bars_shown(rows):
    """The health bars Alt shows over the soldiers: the foe's red and the
    player's own."""
    everywhere = (0, 0, SIZE[0], SIZE[1])
    return (count(rows, everywhere, lambda p: near(p, FOE_BAR, 20)) >= 20
            and count(rows, everywhere, lambda p: any(near(p, bar, 20) for bar in OWN_BARS)) >= 4)


def soldiers_shown(rows, cursor):
    """The soldiers of both sides where they fight: the pale pixels of their
    bodies on the ground, away from the cursor, in two groups at least (the
    shot's halves left and right of their middle, or above and below it)."""
    pale = [(x, y) for y, row in enumerate(rows) for x, p in enumerate(row)
            if min(p[:3]) > 150 and abs(x - cursor[0]) + abs(y - cursor[1]) > 40]
    if len(pale) < 20:
        return False
    middle = [sorted(c)[len(c) // 2] for c in zip(*pale)]
    return any(sum(1 for p in pale if p[axis] < middle[axis] - 2) >= 5 and
               sum(1 for p in pale if p[axis] > middle[axis] + 2) >= 5 for axis in (0, 1))


def check_lobby(rows, name):
    bar = colour(makeLobbyArt.BAR)
    missing = [x for x in range(0, SIZE[0], 4) if not near(rows[2][x], bar)]
    return ["%s: no top bar at x %s" % (name, missing[:5])] if missing else []


def check_offer(rows, box):
    """Both names in the name row: the local player's and the opponent's
    columns hold the name colour's orange."""
    bx, by = box[:2]
    problems = []
    for who, left, right in (("player's", LOCAL_COLUMN, OPPONENT_COLUMN - 4),
                             ("opponent's", OPPONENT_COLUMN, box[2] - 10)):
        found = count(rows, (bx + left, by + NAME_ROW, bx + right, by + NAME_ROW + 15),
                      lambda p: near(p, NAME_ORANGE, 50))
        if found < 10:
            problems.append("offer: the %s name shows %d orange pixels" % (who, found))
    return problems


def check_assembly(rows, start):
    """The assembly's 800 pixels wide area centred on the screen: the gold
    of its panes' outer borders across the middle row, as far left of the
    screen's middle as right of it; the start button's caption in white."""
    width, height = SIZE
    row = rows[height // 2]
    gold = [x for x, p in enumerate(row) if p[0] > 150 and p[1] > 100 and p[0] > p[2] + 60]
    problems = []
    if not gold or gold[-1] - gold[0] < 780 or abs(gold[0] + gold[-1] - width) > 4:
        problems.append("assembly: the borders across the middle lie at %s, not centred"
                        % (gold[:1] + gold[-1:],))
    x, y, w, h = start
    if count(rows, (x, y, x + w, y + h), lambda p: min(p[:3]) > 240) < 10:
        problems.append("assembly: no caption on the start button")
    return problems


def check_precautions(rows, book):
    """The precautions screen round its tab book at (x, y): the screen's
    background, the player's own field's background, the highlight frame
    round that field (the player is on turn), the countdown's sector, red
    over the field's background, left of the sector's top (it shrinks from
    the other side), and the detection badge."""
    x, y = book[:2]
    field = (x, y + 361 + 32)
    sector = (field[0] + 88 + 30, field[1] + 41)
    red = colour(makePrecautionsArt.BACKGROUNDS["player_background"])
    red = tuple(round(255 * 117 / 255 + c * (1 - 117 / 255)) if i == 0 else
                round(c * (1 - 117 / 255)) for i, c in enumerate(red[:3]))
    expected = [
        ("screen background", (4, 4), colour(makePrecautionsArt.BACKGROUNDS["precaution_background"])),
        ("own field's background", (field[0] + 150, field[1] + 160),
         colour(makePrecautionsArt.BACKGROUNDS["player_background"])),
        ("highlight frame", (field[0] - 3, field[1] + 90), colour(makePrecautionsArt.HILIGHT)),
        ("countdown sector", (sector[0] - 8, sector[1] + 6), red),
        ("detection badge", (x + 682 + 3, y + 12 + 3), colour(makePrecautionsArt.BADGE)),
    ]
    return ["precautions: no %s at %s: %s, not %s" % (what, at, rows[at[1]][at[0]][:3], want)
            for what, at, want in expected if not near(rows[at[1]][at[0]], want, 24)]


def check_glade(rows):
    """The ground below the horizon: most pixels lit in the glade's
    earthen and grassy colours, few black ones."""
    height, width = len(rows), len(rows[0])
    box = (width // 10, height * 3 // 5, width * 9 // 10, height * 19 // 20)
    total = (box[2] - box[0]) * (box[3] - box[1])
    black = count(rows, box, lambda p: max(p[:3]) < 20)
    ground = count(rows, box, lambda p: max(p[:3]) >= 40 and p[2] < max(p[0], p[1]))
    if black > total // 20 or ground < total // 2:
        return ["glade: %d of %d ground pixels black, %d in the ground's colours"
                % (black, total, ground)]
    return []


def check_hero_panel(rows, name):
    """The hero panel at the battle's top left: its column's colour below
    the summon button, and the summon button's disc in its place."""
    panel = colour(makeHeroPanelArt.PANEL)
    summon = colour(makeHeroPanelArt.SUMMON)
    problems = []
    if count(rows, (4, 160, 58, 370), lambda p: near(p, panel, 12)) < 2000:
        problems.append("%s: no hero panel at the left edge" % name)
    x, y, w, h = makeHeroPanelArt.SUMMON_BOX
    if count(rows, (x, y, x + w, y + h), lambda p: near(p, summon, 12)) < 300:
        problems.append("%s: no summon button on the hero panel" % name)
    return problems


def check_hud(rows, chat_top):
    """The whole combat display in its places over the battle: the main
    panel's squads background and side tiles, the hero panel, the
    victory bar's fills in the players' colours split in the middle (both
    sides have no points yet), the minimap with the glade's picture, the
    objectives button and the open chat's battle tab and
    pressed open button."""
    squads = colour(makeCombatHudArt.PANELS["main_panel_squads"][1])
    problems = shows(rows, (812, 632), squads, "hud: the main panel's squads background", 1)
    for point, tile in (((50, 700), "main_panel_extend_left"),
                        ((980, 700), "main_panel_extend_right")):
        problems += shows(rows, point, colour(makeCombatRootArt.EXTENSIONS[tile]), "hud: " + tile, 1)
    problems += check_hero_panel(rows, "hud")
    problems += ["hud: " + p for p in bar_problems(rows, OWN, RIVAL, BAR_X + FILL_X + FILL_W / 2.0)]
    # Most of the minimap in the glade's picture's colour: the map's dots
    # lie over it.
    x, y, w, h = MINIMAP
    ground = colour(makeCombatRootArt.MINIMAP[2])
    found = count(rows, (x + 10, y + 10, x + w - 10, y + h - 10), lambda p: near(p, ground, 8))
    if found < (w - 20) * (h - 20) // 2:
        problems.append("hud: the minimap shows %d pixels of the glade's picture" % found)
    objectives = colour(makeCombatRootArt.MENU_BUTTONS["small_button_objectives"][1])
    problems += shows(rows, OBJECTIVES_BUTTON, objectives, "hud: the objectives button")
    problems += check_chat(rows, "hud", chat_top, makeBattleChatArt.OPEN_BUTTON[1])
    return problems


def check_chat(rows, name, top, button):
    """The chat's battle tab and its open button (in that colour) with the
    chat's top at y top."""
    battle = colour(makeLobbyChatArt.CHANNELS["channel_battle"][0])
    problems = shows(rows, (TAB_POINT[0], top + TAB_POINT[1]), battle, name + ": the battle tab")
    return problems + shows(rows, (OPEN_BUTTON_POINT[0], top + OPEN_BUTTON_POINT[1]), colour(button),
                            name + ": the chat's open button")


def check_opened_chat(rows, top):
    """Return opened the chat: at its open place the shot shows its tab
    strip and pressed open button; its closed place shows the battle tab no
    longer."""
    problems = check_chat(rows, "chat", top, makeBattleChatArt.OPEN_BUTTON[1])
    if not check_chat(rows, "chat", CHAT_CLOSED_Y, makeBattleChatArt.OPEN_BUTTON[0]):
        problems.append("chat: the closed chat's tabs still show")
    return problems


def check_result(rows, outcome, frame):
    """The gains frame at (x, y), 800 x 600 centred on the screen: the
    outcome's background in its left margin beside the rows, its banner
    across its top."""
    x, y = frame[:2]
    problems = []
    if (x, y) != ((SIZE[0] - 800) // 2, (SIZE[1] - 600) // 2) or tuple(frame[2:4]) != (800, 600):
        problems.append("result: the gains frame lies at %s, not centred" % (frame,))
    background = colour(makeCombatResArt.FLAT[RESULT_BACKGROUND[outcome]][1])
    banner = colour(makeCombatResArt.FLAT[RESULT_BANNER[outcome]][1])
    if count(rows, (x + 2, y + 150, x + 14, y + 500), lambda p: near(p, background, 12)) < 3800:
        problems.append("result: no %s background in the frame's margin" % outcome)
    if count(rows, (x + 10, y + 2, x + 640, y + 16), lambda p: near(p, banner, 12)) < 1000:
        problems.append("result: no %s banner across the frame's top" % outcome)
    return problems


def run(root, client, size, limit):
    session = ClientRun(root, "runshtest", size, limit)
    logs = os.path.join(root, "state", "logs")
    every_log = session.every_log
    session.play(client, player, (root, session, limit), 900)
    checks = session.checks()
    wanted = ["check title", "check lobby", "check unranked", "check offer", "check assembly",
              "check precautions", "check precautions skip", "check battle",
              "check squads", "check chat at", "check hud selected", "check result",
              "check revival", "check lobby again"]
    fail_unless_in_order(checks, wanted, every_log)
    game_log = read(os.path.join(logs, "gameserver.log"))
    won = re.search(r"^MATCHNOTE the last of a side died: player (\d+) won$", game_log, re.MULTILINE)
    problems = []
    skips = re.findall(r"^MATCHSTATE PrecautionRequest .*$", game_log, re.MULTILINE)
    if skips != ["MATCHSTATE PrecautionRequest precaution=0 target=0"]:
        problems.append("the stand-in heard %s, not one skip" % (skips,))
    for phase in ("precautions", "running", "won", "resolution"):
        if "MATCHPHASE %s\n" % phase not in game_log:
            problems.append("the stand-in's match never reached %s" % phase)
    if "MATCHERROR" in game_log or not won:
        fail("the match went wrong", *every_log)
    outcome = "victory" if won.group(1) == "1" else "defeat"
    own, mobs = numbers(next(c for c in checks if c.startswith("check squads")))
    if own < 1 or mobs < 1:
        problems.append("the sides had %d and %d units" % (own, mobs))
    title = next(c for c in checks if c.startswith("check result"))
    if not title.startswith("check result %s |" % PHRASES[outcome]):
        problems.append("the result window says %r after player %s won" % (title, won.group(1)))
    check_nothing_left(root, "the run", every_log, limit.scaled(15))
    shot = lambda name: read_png(os.path.join(session.shots, name + ".png"))
    offer = next(c for c in checks if c.startswith("check offer"))
    problems += check_lobby(shot("lobby"), "lobby") + check_lobby(shot("back"), "back")
    problems += check_offer(shot("offer"), numbers(offer)[:4])
    assembly = next(c for c in checks if c.startswith("check assembly"))
    problems += check_assembly(shot("assembly"), numbers(assembly)[-4:])
    precautions = next(c for c in checks if c.startswith("check precautions "))
    problems += check_precautions(shot("precautions"), numbers(precautions)[:4])
    problems += check_glade(shot("glade")) + check_hero_panel(shot("glade"), "glade")
    cursor = numbers([line for line in read(session.console).splitlines()
                      if line.startswith("cursor report")][-1])[1:3]
    if not soldiers_shown(shot("fight"), cursor):
        problems.append("fight: no soldiers of both sides in the shot")
    if not bars_shown(shot("fight")):
        problems.append("fight: not both sides' health bars (the foe's and the player's own) with Alt held")
    opened = chat_places(checks)[-1]
    if not 0 <= opened - CHAT_OPEN_Y <= 2:
        problems.append("chat: open at y %d, not at %d" % (opened, CHAT_OPEN_Y))
    problems += check_chat(shot("glade"), "glade", CHAT_CLOSED_Y, makeBattleChatArt.OPEN_BUTTON[0])
    problems += check_opened_chat(shot("chat"), opened)
    problems += check_hud(shot("fight"), opened)
    if not chat_said(logs, CHAT_LINE):
        problems.append("the chat server never heard %r typed in the battle chat" % CHAT_LINE)
    problems += check_result(shot("result"), outcome, numbers(title.split("|")[1]))
    return problems


def main(client, dsoc):
    test_both_sizes("runShMatchTest.", "runshtest", client, dsoc, run,
                    "run.sh match ok: logged in, a battle asked for and offered with both "
                    "names, the precautions turn shown and skipped once, the glade hosted, the wave and the mob squads fought under their "
                    "bars to the last death, the outcome's result window, the lobby again",
                    "KEEP_RUNSH_MATCH_ROOT", sizes=(SIZE,), tools=TOOLS)


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    main(os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2]))
