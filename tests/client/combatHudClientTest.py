#!/usr/bin/env python3
"""The combat display's whole HUD under Xvfb ("GUI_Combat"), in two runs.

1. The HUD run (hudRun.py: three real clients in one battle, player 2 on an
   Xvfb screen of 1024 x 768; the stand-in's battle is matchplayer.py
   --hud 2: the players' colours, victory points every second, player 2's
   stronghold with its upgrade offers, objectives). The mod (combathudtest)
   logs what it sees; the host sends player 2's squad onto the tactical
   location beside its spawn.
   - The host hands player 2 the tactical location (a capture by player
     2's squad): the training overview shows a second row below the
     stronghold's.
   - A shot: the squads background at (812, 632), the main panel's
     extension tiles at (50, 700) and (980, 700), the victory bar's fills
     in the two sides' colours with the divider within 2 pixels of where
     the stand-in's points put it, the training overview's rows with the
     stronghold's and the tactical location's icons, and the minimap
     picture the stand-in's match data names (--minimap).
   - The objectives button flashes while the box is hidden; an XTest click
     fades the box in (a shot shows its first row's icon) and stops the
     flash.
   - A click on the own stronghold shows the building background and the
     team strip at (415, 650) in player 2's colour; its upgrade offer
     (paid for by the tribute the points update gives the stronghold)
     clicked sends one upgrade request (type 23, sub-kind 21), and the
     started upgrade's process queue button clicked one cancel request
     (sub-kind 22).
2. The mission the client hosts (gladeHost.py; the stand-in's "play"),
   logged into a stand-in chat server: no victory bar; a dialogue line of
   its squad ("dialogue") shows a bubble over the speaker, drawn from 1 s
   after the line on and fully faded in at 1.3 s, by the mission's clock
   (each frame 32 ms of it); an action point the stand-in activates says a
   line of the captain: the battle chat opens on its dialogue tab with the
   captain's portrait of the player's race at the top (a shot); the
   retreat button and the box's Yes send one surrender, the frame
   00 00 00 04.
KEEP_COMBAT_HUD_ROOT=1 keeps the folder of the run.
Usage: combatHudClientTest.py PATH-TO-THAUMARCHS PATH-TO-DSOC"""
import os
import re
import sys
import threading
import urllib.parse

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.normpath(os.path.join(HERE, "..", ".."))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(SOURCE, "tools"))
sys.path.insert(0, os.path.join(SOURCE, "tools", "standInGameServer"))
from gladeHost import AssemblyStart, hosted_glade, run_in_temporary_folder, shoot  # noqa: E402
from hudRun import SCREEN, WATCHED, hud_run  # noqa: E402
from launchClientTest import fail, read, wait_for  # noqa: E402
from lobbyClientTest import colour, near  # noqa: E402
from shotPixels import read_png  # noqa: E402
from singlePlayerClientTest import TOOLS as MISSION_TOOLS  # noqa: E402
import makeAssemblyArt  # noqa: E402
import makeBattleChatArt  # noqa: E402
import makeLobbyArt  # noqa: E402
import makeLobbyChatArt  # noqa: E402
import makeCombatHudArt as art  # noqa: E402
import makeCombatRootArt  # noqa: E402
import matchplayer  # noqa: E402

MOD = "combathudtest"
# The display's pictures (one flat colour each) and the stronghold's house.
TOOLS = ("makeCombatHudArt.py", "makeCombatRootArt.py", "makeBuildingFieldArt.py",
         "makeVictoryBarArt.py", "makePrecautionsArt.py", "makeAssemblyArt.py",
         "makeBattleProps.py")
# The chat's tabs (makeArt.py draws them) and portraits.
CHAT_TOOLS = ("makeArt.py", "makeBattleChatArt.py")
# The objective rows' icon of a new objective, as the data root ships it.
NEW_OBJECTIVE = os.path.join(SOURCE, "data", "vexa", "client", "gui", "combat", "images",
                             "objective_small_new.png")
# Over the battle, off the display's controls.
AWAY = (520, 300)
MATCH_STATE = 23

# The victory bar (294 wide) centred at the top; its fill area inside it.
BAR_X = SCREEN[0] // 2 - 294 // 2
FILL_X, FILL_Y, FILL_W, FILL_H = 52, 22, 190, 17
OWN = matchplayer.HUD_COLOURS["own"]
RIVAL = matchplayer.HUD_COLOURS["rival"]


def divider_x():
    """Where the stand-in's points put the divider: the left share is
    (T - R) / ((T - R) + (T - L)) of the fill area."""
    target = matchplayer.HUD_POINTS_TO_WIN
    left, right = (target - matchplayer.HUD_POINTS[side] for side in ("rival", "own"))
    return BAR_X + FILL_X + FILL_W * left / float(left + right)


def numbers(words):
    return [int(float(w)) for w in words]


def count(rows, box, test):
    x0, y0, x1, y1 = box
    return sum(1 for y in range(y0, y1) for x in range(x0, x1) if test(rows[y][x]))


def around(point, half=3):
    x, y = point
    return (x - half, y - half, x + half + 1, y + half + 1)


def shows(rows, point, wanted, what, tolerance=8):
    """A problem unless most of the 7 x 7 pixels round point are wanted."""
    found = count(rows, around(point), lambda p: near(p, wanted, tolerance))
    return [] if found >= 40 else ["%s at %s: %d of 49 pixels of %s, the middle one %s" % (
        what, point, found, wanted, rows[point[1]][point[0]][:3])]


def bar_problems(rows, own_colour=OWN, rival_colour=RIVAL, divider=None):
    """Both fills in their sides' colours along the bar's middle row, the
    gap between them (the divider) within 2 pixels of the points' split
    (divider: its x, by default where the HUD run's points put it)."""
    divider = divider_x() if divider is None else divider
    y = FILL_Y + FILL_H // 2   # the bar stands at the screen's top
    line = [rows[y][x][:3] for x in range(BAR_X + FILL_X, BAR_X + FILL_X + FILL_W)]
    own = [i for i, p in enumerate(line) if near(p, own_colour, 8)]
    rival = [i for i, p in enumerate(line) if near(p, rival_colour, 8)]
    if len(own) < 60 or len(rival) < 40:
        return ["the victory bar shows %d pixels of the own colour and %d of the rival's "
                "along y %d" % (len(own), len(rival), y)]
    if own[-1] >= rival[0]:
        return ["the victory bar's fills overlap: own to %d, rival from %d" % (own[-1], rival[0])]
    split = BAR_X + FILL_X + (own[-1] + 1 + rival[0]) / 2.0
    if abs(split - divider) > 2:
        return ["the victory bar splits at x %.1f, not %.1f" % (split, divider)]
    return []


# The training overview's rows: (h + 4) apart, the stronghold's first, the
# tactical location's (taken later) below it.
ROW_PITCH = 32 + 4
ROW_ICONS = ("overview_type_stronghold", "overview_type_tactical")
# The minimap picture (a plain file of the missions' folder) and where the
# main panel shows it.
MINIMAP_FILE, _, MINIMAP_COLOUR = makeCombatRootArt.MINIMAP
MINIMAP_AT, MINIMAP_SIZE = (9, 22), 120
UPGRADE_REQUEST, CANCEL_REQUEST = "00000015", "00000016"


# The layout puts the overview 96 pixels left of the screen's edge by its
# width, once, when the display is made: it has no rows then and a new
# control's width (64), and its rows, 117 wide, leave it where it stands.
OVERVIEW_AT = (SCREEN[0] - 64 - 96, 64)


def training_problems(rows, run):
    """The overview where the layout put it; each row's type icon (32 x 32
    at the row's left) in its kind's colour."""
    x, y = numbers(run.told("training")[1:3])
    problems = [] if (x, y) == OVERVIEW_AT else \
        ["the training overview stands at %s, not %s" % ((x, y), OVERVIEW_AT)]
    for index, name in enumerate(ROW_ICONS):
        top = y + ROW_PITCH * index
        wanted = colour(makeAssemblyArt.MARKERS[name])
        found = count(rows, (x + 8, top + 8, x + 24, top + 24), lambda p: near(p, wanted, 8))
        if found < 200:
            problems.append("the training overview's row %d shows %d of 256 pixels of %s"
                            % (index + 1, found, name))
    return problems


def minimap_problems(rows, run):
    """Most of the minimap (the map's dots lie over it) in the picture's colour."""
    if run.told("minimap") != [MINIMAP_FILE]:
        return ["the battle view names the minimap %s, not %s" % (run.told("minimap"), MINIMAP_FILE)]
    px, py = numbers(run.told("where panel"))
    x, y = px + MINIMAP_AT[0], py + MINIMAP_AT[1]
    box = (x + 10, y + 10, x + MINIMAP_SIZE - 10, y + MINIMAP_SIZE - 10)
    found = count(rows, box, lambda p: near(p, colour(MINIMAP_COLOUR), 8))
    area = (MINIMAP_SIZE - 20) ** 2
    return [] if found >= area // 2 else \
        ["the minimap shows %d of %d pixels of its picture's colour" % (found, area)]


def first_shot_problems(run):
    """The squads background, the tiles, the victory bar, the training rows
    and the minimap."""
    if not run.pointer.put(AWAY):
        fail("the cursor never reached %s" % (AWAY,), *run.logs)
    rows = read_png(run.shoot("hud.png"))
    # The panel's backgrounds and tiles differ by a few steps of grey: exact.
    squads = colour(art.PANELS["main_panel_squads"][1])
    problems = shows(rows, (812, 632), squads, "the squads background", tolerance=1)
    for point, tile in (((50, 700), "main_panel_extend_left"), ((980, 700), "main_panel_extend_right")):
        problems += shows(rows, point, colour(makeCombatRootArt.EXTENSIONS[tile]), tile, tolerance=1)
    problems += bar_problems(rows)
    problems += training_problems(rows, run)
    problems += minimap_problems(rows, run)
    return problems


def objectives(run):
    """Flashing while hidden; the click fades the box in and stops it."""
    if not wait_for(lambda: run.told("objectives") == ["2", "0", "1"], run.wait(60)):
        return ["the objectives before the click: %s, not two hidden rows and a flash"
                % run.told("objectives")]
    x, y, w, h = numbers(run.told("where objbutton"))
    if not run.pointer.click((x + w // 2, y + h // 2)):
        fail("the cursor never reached the objectives button", *run.logs)
    if not wait_for(lambda: run.told("objectives") == ["2", "1", "0"], run.wait(30)):
        return ["after the click the objectives show %s, not two shown rows without a flash"
                % run.told("objectives")]
    if not run.pointer.put(AWAY):
        fail("the cursor never reached %s" % (AWAY,), *run.logs)
    bx, by, _, _ = numbers(run.told("where objectives"))
    icon = read_png(NEW_OBJECTIVE)[8][8][:3]
    # The first row's icon, 18 x 18 at the row's top left, the row at (12, 12).
    box = (bx + 12 + 6, by + 12 + 6, bx + 12 + 12, by + 12 + 12)
    for attempt in range(5):
        # The fade takes 8 ticks; a shot after it shows the icon opaque.
        rows = read_png(run.shoot("objectives%d.png" % attempt))
        found = count(rows, box, lambda p: near(p, icon, 8))
        if found >= 30:
            return []
    return ["the objectives box's first icon shows %d of 36 pixels of %s" % (found, icon)]


def stronghold(run):
    """The stronghold clicked: the building background and the team strip."""
    run.x.key("F7")
    if not wait_for(lambda: run.told("where stronghold") is not None, run.wait(30)):
        fail("the mod never found the stronghold", *run.logs)
    at = tuple(numbers(run.told("where stronghold")))
    if not (0 <= at[0] < SCREEN[0] and 0 <= at[1] < 600):
        fail("the stronghold at %s is off the screen or under the panel" % (at,), *run.logs)
    if not run.pointer.click(at):
        fail("the cursor never reached the stronghold", *run.logs)
    if not wait_for(lambda: run.told("buildings") == ["1"], run.wait(30)):
        fail("the click on the stronghold showed no building background", *run.logs)
    if not run.pointer.put(AWAY):
        fail("the cursor never reached %s" % (AWAY,), *run.logs)
    rows = read_png(run.shoot("stronghold.png"))
    px, py = numbers(run.told("where panel"))
    buildings = colour(art.PANELS["main_panel_buildings"][1])
    # Between the minimap and the building statistics, below the building
    # field (the equipment field is hidden).
    problems = shows(rows, (px + 140, py + 110), buildings, "the building background")
    problems += shows(rows, (415, 650), OWN, "the team strip", tolerance=12)
    return problems + upgrade_and_cancel(run)


def requests(run, sub_kind):
    return [b for b in run.frames(WATCHED, MATCH_STATE) if b.startswith(sub_kind)]


def middle_of(words):
    x, y, w, h = numbers(words[:4])
    return (x + w // 2, y + h // 2)


def upgrade_and_cancel(run):
    """The stronghold's first offer clicked: one upgrade request; the
    started upgrade's queue button clicked: one cancel of its action."""
    if not wait_for(lambda: (run.told("offer") or ["none"])[-1] == "1", run.wait(30)):
        return ["the stronghold's offer is not active: offer %s" % run.told("offer")]
    if not run.pointer.click(middle_of(run.told("offer"))):
        fail("the cursor never reached the upgrade offer", *run.logs)
    run.server.wait(lambda line: line.startswith("MATCHNOTE player %d: upgrade " % WATCHED),
                    run.wait(30))
    upgrades = requests(run, UPGRADE_REQUEST)
    stronghold = "%08x" % matchplayer.PVP_STRONGHOLD
    if len(upgrades) != 1 or upgrades[0][8:16] != stronghold:
        return ["the offer sent the upgrade requests %s, not one of location %s"
                % (upgrades, stronghold)]
    if not wait_for(lambda: (run.told("queue") or ["none"]) != ["none"], run.wait(30)):
        return ["the started upgrade shows no process queue button"]
    if not run.pointer.click(middle_of(run.told("queue"))):
        fail("the cursor never reached the process queue's button", *run.logs)
    run.server.wait(lambda line: line.startswith("MATCHNOTE player %d: action " % WATCHED),
                    run.wait(30))
    cancels = requests(run, CANCEL_REQUEST)
    if len(cancels) != 1 or cancels[0][8:16] != stronghold:
        return ["the queue button sent the cancel requests %s, not one of location %s"
                % (cancels, stronghold)]
    if not wait_for(lambda: run.told("queue") == ["none"], run.wait(30)):
        return ["the canceled upgrade's button stays in the process queue"]
    return []


def pvp_run(client, dsoc, base):
    with hud_run(client, dsoc, base, MOD, tools=TOOLS,
                 standin=("--hud", str(WATCHED), "--minimap", MINIMAP_FILE)) as run:
        run.player.wait_logged("hud ready", run.wait(60), *run.logs)
        run.clients[0].wait_logged("capturing 1", run.wait(60), *run.logs)
        if not wait_for(lambda: (run.told("training") or ["0"])[0] == "2", run.wait(60)):
            fail("the training overview shows %s rows, not the stronghold's and the tactical "
                 "location's" % (run.told("training") or ["no"])[0], *run.logs)
        problems = first_shot_problems(run)
        problems += objectives(run)
        problems += stronghold(run)
        if "MATCHERROR" in read(run.server.log.name):
            problems.append("the stand-in refused a part")
        return problems


class Mission:
    """The mission the client hosts, past its assembly, with the mod's lines."""

    def __init__(self, glade, stop):
        self.glade, self.host, self.server, self.wait = glade, glade.host, glade.server, glade.wait
        self.logs = glade.logs
        start = AssemblyStart(self.host, stop, self.wait, self.logs)
        self.pointer, self.x, self.canvas = start.pointer, start.x, start.canvas
        start.click()
        self.host.wait_logged("mission ready", self.wait(300), *self.logs)

    def told(self, prefix):
        found = [line for line in read(self.host.console).replace("\r", "").splitlines()
                 if line.startswith(prefix + " ")]
        return found[-1][len(prefix) + 1:].split() if found else None


# The bubble's delay and its fade-in (s), and a frame of the mission's clock
# (ms): the mod's reports come at most two frames late, and up to three
# frames early on a loaded machine (seen: 2.5 frames; where the early
# frames come from is not yet known).
BUBBLE_DELAY, BUBBLE_FADE, FRAME_MS = 1.0, 0.3, 32
EARLY_FRAMES, LATE_FRAMES = 3, 2


def fades(mission):
    """(state, drawn, ms since the line) of each of the mod's fade reports."""
    return [tuple(int(w) for w in line.split()[1:4])
            for line in read(mission.host.console).replace("\r", "").splitlines()
            if line.startswith("fade ")]


def fade_problems(mission):
    """Drawn from the delay's end, fully shown (state 2) from the fade's."""
    if not wait_for(lambda: any(state == 2 for state, _, _ in fades(mission)), mission.wait(30)):
        return ["the bubble never faded in fully: %s" % fades(mission)]
    reports = fades(mission)
    problems = []
    for what, seconds, first in (
            ("drawn", BUBBLE_DELAY, next(r for r in reports if r[1] == 1)),
            ("fully shown", BUBBLE_DELAY + BUBBLE_FADE, next(r for r in reports if r[0] == 2))):
        at = first[2]
        if not seconds * 1000 - EARLY_FRAMES * FRAME_MS <= at <= seconds * 1000 + LATE_FRAMES * FRAME_MS:
            problems.append("the bubble was %s at %d ms after its line, not at %d ms: %s"
                            % (what, at, seconds * 1000, reports))
    return problems


def bubble(mission):
    """The dialogue line's bubble over its speaker: left edge 48 right of
    centred over it, bottom 48 above it, drawn and faded in on time."""
    mission.server.send("dialogue")
    if not wait_for(lambda: (mission.told("bubble") or ["0"])[0] == "1", mission.wait(60)):
        return ["no speech bubble showed: %s" % mission.told("bubble")]
    timing = fade_problems(mission)

    def placed():
        """The bubble's place and size, its speaker's point, and whether it
        stands there (it is laid out on its first frame, placed on the next)."""
        _, x, y, w, h = numbers(mission.told("bubble"))
        sx, sy = numbers(mission.told("where speaker"))
        return (x, y, w, h, sx, sy), abs(x - (sx - w // 2 + 48)) <= 2 and abs(y + h - (sy - 48)) <= 2
    if not wait_for(lambda: placed()[1], mission.wait(30)):
        return timing + ["the bubble (%d, %d, %d x %d) is not over its speaker at (%d, %d)"
                         % placed()[0]]
    return timing


# The captain's line: an action point with a splash and the captain as its
# speaker (2), activated by the stand-in beside the player's spawn.
CAPTAIN_POINT, CAPTAIN = 41, 2
CAPTAIN_LINE = "Form up on the ridge"
# The tab strip's place in the chat and its tabs' height; the chat's height.
TAB_STRIP, CHAT_HEIGHT = (9, 9, 27), 200


def chat_place(canvas):
    """The open chat's place and width on a canvas: right of the main panel
    (146 high) and above it, 260 wide plus half the width beyond 800, at
    most 372."""
    width, height = canvas
    growth = (width - 800) // 2
    chat_width = growth + 260 if growth < 113 else 372
    return width - chat_width, height - 146 - CHAT_HEIGHT, chat_width


def race_phrase(race):
    """The English race phrase the chat names the portrait after."""
    phrase = ("race_thul", "race_nihilim", "race_covenant")[race - 1]
    text = read(os.path.join(SOURCE, "data", "vexa", "system", "locale", "locale_en.xml"))
    return re.search(r'<phrase id="%s" text="([^"]*)"' % phrase, text).group(1)


def captain_dialogue(mission):
    """The captain's line opens the chat, at rest at its place, on the
    dialogue tab (pressed) with the captain's portrait in the first row of
    the page below the tabs."""
    mission.server.send("send action_point_info ap_type=6 ap_id=%d x=30 y=30 splash=%s speaker=%d"
                        % (CAPTAIN_POINT, urllib.parse.quote(CAPTAIN_LINE), CAPTAIN))
    mission.server.send("send action_point_activated ap_id=%d" % CAPTAIN_POINT)
    # It slides a third of the way each tick: it rests up to 2 pixels short.
    open_x, open_y, chat_width = chat_place(mission.canvas)

    def at_rest():
        told = numbers(mission.told("chat") or ["0", "0", "0"])
        return told[0] == 1 and told[1] == open_x and 0 <= told[2] - open_y <= 2
    if not wait_for(at_rest, mission.wait(60)):
        return ["the captain's line left the chat %s, not open at (%d, %d)"
                % (mission.told("chat"), open_x, open_y)]
    _, x, y = numbers(mission.told("chat"))
    problems = []
    rows = read_png(shoot(mission.host, "dialogue.png", mission.wait(30)))
    pressed = colour(makeLobbyArt.state_colours(makeLobbyChatArt.CHANNELS["channel_dialogue"][0])["_p"][0])
    left, top, height = TAB_STRIP
    strip = (x + left, y + top, x + chat_width, y + top + height)
    found = count(rows, strip, lambda p: near(p, pressed, 8))
    if found < 200:
        problems.append("the chat's tab strip shows %d pixels of the pressed dialogue tab" % found)
    race = matchplayer.MISSION["players"][0]["race"]
    portrait = colour(makeBattleChatArt.PORTRAITS[race_phrase(race)][0])
    page = (x, y + top + height, x + chat_width, min(y + CHAT_HEIGHT, mission.canvas[1]))
    rows_with = [py for py in range(page[1], page[3])
                 if count(rows, (page[0], py, page[2], py + 1), lambda p: near(p, portrait, 8)) >= 30]
    if len(rows_with) < 30 or rows_with[0] - page[1] > 20:
        problems.append("the dialogue page shows the captain's portrait %s in rows %s"
                        % (portrait, rows_with[:1] + rows_with[-1:]))
    return problems


def retreat(mission):
    """The retreat button and Yes: one surrender."""
    px, py = numbers(mission.told("where panel"))
    if not mission.pointer.click((px + 65 + 16, py + 4 + 7)):
        fail("the cursor never reached the retreat button", *mission.logs)
    def yes_on_screen():
        """The box lays its buttons out on its first frame: till then they
        stand anywhere."""
        told = mission.told("where yes")
        return told is not None and all(0 <= v < limit for v, limit in
                                        zip(numbers(told[:2]), SCREEN))
    if not wait_for(yes_on_screen, mission.wait(30)):
        fail("the retreat button opened no box on the screen: %s" % mission.told("where yes"),
             *mission.logs)
    x, y, w, h = numbers(mission.told("where yes"))
    # The box may free the battle's locked mouse: the cursor follows the
    # pointer then.
    yes = (x + w // 2, y + h // 2)
    if not (mission.pointer.click(yes, locked=False) or mission.pointer.click(yes)):
        fail("the cursor never reached the box's Yes", *mission.logs)
    mission.server.wait(lambda line: line == "FRAME 23 00000004", mission.wait(30))
    if not wait_for(lambda: mission.told("retreat boxes") == ["0"], mission.wait(30)):
        return ["the retreat box stayed open after Yes"]
    surrenders = [line for line in read(mission.server.log.name).splitlines()
                  if line.startswith("FRAME 23 00000004")]
    return [] if surrenders == ["FRAME 23 00000004"] else \
        ["the retreat sent %s, not one surrender" % surrenders]


def mission_run(client, dsoc, base):
    match = lambda server, port: server.send("play seed=7 port=%d" % port)  # noqa: E731
    with hosted_glade(client, dsoc, base, MOD, 600, MISSION_TOOLS + TOOLS + CHAT_TOOLS,
                      match=match, chat=True) as glade:
        stop = threading.Event()
        try:
            mission = Mission(glade, stop)
            problems = [] if mission.told("mission ready") == ["0"] else \
                ["the mission shows a victory bar"]
            problems += bubble(mission)
            problems += captain_dialogue(mission)
            problems += retreat(mission)
        finally:
            stop.set()
        return problems


def run_test(client, dsoc, base):
    pvp, hosted = os.path.join(base, "pvp"), os.path.join(base, "mission")
    os.makedirs(pvp)
    os.makedirs(hosted)
    problems = pvp_run(client, dsoc, pvp)
    problems += mission_run(client, dsoc, hosted)
    if problems:
        fail("\n".join(problems))
    print("combat hud ok: squads background, tiles, victory bar split by the points, the "
          "stronghold's and the taken tactical location's training rows, the minimap picture; "
          "objectives faded in; the stronghold's building look, one upgrade and one cancel "
          "request; the hosted mission's bubble on time over its speaker, the captain's line on the "
          "chat's dialogue tab and one surrender")


def main(client, dsoc):
    run_in_temporary_folder("combatHudClientTest.", "KEEP_COMBAT_HUD_ROOT", run_test,
                            os.path.abspath(client), os.path.abspath(dsoc))


if __name__ == "__main__":
    main(*sys.argv[1:3])
