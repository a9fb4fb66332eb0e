#!/usr/bin/env python3
"""The combat display's squad buttons in the HUD run (hudRun.py: three real
clients in one battle, player 2 on an Xvfb screen, the combat display's
pictures drawn by tools/makeCombatHudArt.py in flat colours). The stand-in
gives player 2 a wave of three squads of different unit types, each with
two abilities (matchplayer.py --mixed 2 --armed); the mod (squadhudtest) selects the three and
logs what the test reads:

1. a shot shows a squad button for each at (251, 629), (301, 629) and
   (351, 629), in the order of the selection, each in its unit type's
   portrait colour, the first (the field's selected squad) in its pressed
   ("_p") colour; each has a full green health bar at y 672; the action
   field (its cells 41 pixels apart from (661, 645), three to a column)
   shows the order buttons move, hold position, attack move, cycle squads
   and select all in cells 10, 11, 13, 16 and 17, and cell 15 stays empty;
   the first squad's abilities show their icons in cells 0 and 1; its
   weapon (the item its spawn modifier stands for) shows in the equipment
   field's first top slot at (259, 707);
2. the XTest wheel turned down over the first button selects the second:
   the field tells its squad, and a shot shows the second button pressed
   and the first one not;
3. the hero panel's consumable 9 clicked (on its count, over the lower half
   of its button), then the third squad button: the client sends one use
   of it on the third squad's match-wide id (type 23, sub-kind 24);
4. the summon ability's shortcut key pressed, then a click on the first
   button: the host sends the game server one summon request (sub-kind 18)
   of the first squad with that ability;
5. F9 (through XTest) has the host set a squad of another player beside
   the second squad and attack it: the second button flashes, and a shot
   shows the event queue's row with the under-attack icon at (36, 564);
6. the action field's orders clicked: cycle squads leaves one squad
   selected, select all the three again, hold position has the host hold
   the three, move waits for its point and a second click takes it back.
KEEP_SQUAD_HUD_ROOT=1 keeps the folder of the run.
Usage: squadHudClientTest.py PATH-TO-THAUMARCHS PATH-TO-DSOC"""
import os
import re
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.normpath(os.path.join(HERE, "..", ".."))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(SOURCE, "tools"))
sys.path.insert(0, os.path.join(SOURCE, "tools", "standInGameServer"))
from gladeHost import run_in_temporary_folder  # noqa: E402
from hudRun import WATCHED, hud_run  # noqa: E402
from launchClientTest import fail, wait_for  # noqa: E402
from lobbyClientTest import colour, near  # noqa: E402
from shotPixels import read_png  # noqa: E402
import makeCombatHudArt  # noqa: E402
import matchplayer  # noqa: E402

MOD = "squadhudtest"
BUTTONS = [(251 + 50 * i, 629) for i in range(3)]
BUTTON_SIZE = makeCombatHudArt.PORTRAIT_SIZE
BAR_Y = 672
HEALTHY = (74, 189, 43)
# The action field's first cell and the cells' pitch (40 wide, 1 apart).
FIRST_CELL, PITCH, ROWS = (661, 645), 41, 3
ORDER_CELLS = {10: "button_move", 11: "button_holdposition", 13: "button_attackmove",
               16: "button_cyclesquads", 17: "button_selectall"}
EMPTY_CELL = 15
# The squads' abilities fill the free cells from the first, in their order.
ABILITY_CELLS = {cell: a for cell, a in enumerate(matchplayer.ARMED_ABILITIES)}
SUMMON = next(a for a in matchplayer.ARMED_ABILITIES if a["flags"] & matchplayer.SUMMON_FLAG)
MATCH_STATE = 23
POTION = next(c for c in matchplayer.CONSUMABLES if c["category"] == 4)
EVENT_ROW = (36, 564)

# The equipment field's first top slot: the icon (25 x 25) of the weapon
# each armed squad carries.
EQUIPMENT_SLOT = (259, 707)
WEAPON_ICON = makeCombatHudArt.ITEM_ICONS[matchplayer.ARMED_ITEMS[0]["icon"]]

UNDER_ATTACK = colour(makeCombatHudArt.EVENT_ICONS["actionevent_unitunderattack"])
PORTRAIT_OF = {name: icon for name, _, icon in matchplayer.MIXED_TYPES}
# Over the battle, off the display's controls.
AWAY = (520, 300)


def count(rows, box, test):
    x0, y0, x1, y1 = box
    return sum(1 for y in range(y0, y1) for x in range(x0, x1) if test(rows[y][x]))


def cell_box(index):
    x = FIRST_CELL[0] + PITCH * (index // ROWS)
    y = FIRST_CELL[1] + PITCH * (index % ROWS)
    # inside the cell's frame
    return (x + 4, y + 4, x + 36, y + 36)


def portrait_share(rows, button, shade):
    x, y = button
    w, h = BUTTON_SIZE
    return count(rows, (x, y, x + w, y + h), lambda p: near(p, shade, 8)) / float(w * h)


def portrait_problems(rows, names, pressed):
    """Each button in its type's portrait colour, pressed (the "_p" shade)
    only at index pressed; each with a full green health bar."""
    problems = []
    for index, (button, name) in enumerate(zip(BUTTONS, names)):
        normal, light = (colour(c) for c in makeCombatHudArt.PORTRAITS[PORTRAIT_OF[name]])
        wanted, other = (light, normal) if index == pressed else (normal, light)
        share, wrong = portrait_share(rows, button, wanted), portrait_share(rows, button, other)
        if share < 0.5 or wrong > 0.05:
            problems.append("button %d (%s) shows %.2f of %s and %.2f of %s" % (
                index + 1, name, share, wanted, wrong, other))
        x = button[0]
        green = count(rows, (x + 6, BAR_Y + 1, x + 44, BAR_Y + 3), lambda p: near(p, HEALTHY, 12))
        if green < 60:
            problems.append("button %d's health bar shows %d green pixels" % (index + 1, green))
    return problems


def field_problems(rows):
    problems = []
    for cell, name in sorted(ORDER_CELLS.items()):
        wanted = colour(makeCombatHudArt.ORDERS[name])
        found = count(rows, cell_box(cell), lambda p: near(p, wanted, 8))
        if found < 800:
            problems.append("cell %d shows %d pixels of %s" % (cell, found, name))
    for cell, ability in sorted(ABILITY_CELLS.items()):
        wanted = colour(makeCombatHudArt.ABILITY_ICONS[ability["icon"]])
        found = count(rows, cell_box(cell), lambda p: near(p, wanted, 8))
        if found < 800:
            problems.append("cell %d shows %d pixels of %s's icon" % (cell, found, ability["name"]))
    orders = [colour(c) for c in makeCombatHudArt.ORDERS.values()]
    stray = count(rows, cell_box(EMPTY_CELL), lambda p: any(near(p, c, 8) for c in orders))
    if stray:
        problems.append("cell %d shows %d pixels of an order button" % (EMPTY_CELL, stray))
    return problems


def equipment_problems(rows):
    x, y = EQUIPMENT_SLOT
    found = count(rows, (x + 4, y + 4, x + 21, y + 21), lambda p: near(p, colour(WEAPON_ICON), 8))
    return [] if found >= 250 else \
        ["the equipment slot at %s shows %d of 289 pixels of the weapon's icon" % (EQUIPMENT_SLOT, found)]


def match_id(run, names, index):
    """The match-wide id the stand-in gave the squad of button index."""
    kinds = [name for name, _, _ in matchplayer.MIXED_TYPES]
    return run.squads_of(2)[kinds.index(names[index])]


def button_middle(index):
    return (BUTTONS[index][0] + 25, BUTTONS[index][1] + 20)


def use_consumable(run, names):
    """The hero panel's consumable, then the third squad button: one use of
    it on that squad."""
    run.server.send("panel 2 init")
    if not wait_for(lambda: len(run.told("rows") or []) == 2, run.wait(30)):
        fail("the hero panel shows rows %s, not two" % run.told("rows"), *run.logs)
    x, y = (int(v) for v in run.told("rows")[1].split(","))
    # On the count, which lies over the button's lower half.
    if not run.pointer.click((x + 15, y + 20)):
        fail("the cursor never reached the consumable", *run.logs)
    if not wait_for(lambda: run.told("potion") == ["1"], run.wait(30)):
        return ["a click on the consumable's count did not take it up: potion %s"
                % run.told("potion")]
    if not run.pointer.click(button_middle(2)):
        fail("the cursor never reached the third button", *run.logs)
    body = "0000001802%08x%08x00" % (POTION["id"], match_id(run, names, 2))
    run.frame_seen(2, MATCH_STATE, body)
    if not wait_for(lambda: run.told("potion") == ["-1"], run.wait(30)):
        return ["the consumable still waits for a target after its use"]
    uses = [b for b in run.frames(2, MATCH_STATE) if b.startswith("0000001802")]
    return [] if uses == [body] else ["the client sent the uses %s, not one %s" % (uses, body)]


def summon(run, names, ids):
    """The summon's shortcut key, then the first squad button: the host's
    summon request of the first squad with that ability."""
    run.x.key(SUMMON["shortcut"].lower())
    if not wait_for(lambda: (run.told("aiming") or ["-1"])[0] != "-1", run.wait(30)):
        return ["the summon's key %s aimed nothing" % SUMMON["shortcut"]]
    if run.told("aiming")[1] != ids[0]:
        return ["the summon's key aimed the ability of %s, not the first squad %s"
                % (run.told("aiming")[1], ids[0])]
    if not run.pointer.click(button_middle(0)):
        fail("the cursor never reached the first button", *run.logs)
    # caster, the point (three floats), the ability, the caster's team
    pattern = re.compile(r"^PLAYER 1 FRAME 23 00000012%08x[0-9a-f]{24}%08x[0-9a-f]{8}$"
                         % (match_id(run, names, 0), SUMMON["ability_id"]))
    run.server.wait(lambda line: pattern.match(line), run.wait(60))
    requests = [b for pid in (1, 2, 3) for b in run.frames(pid, MATCH_STATE)
                if b.startswith("00000012")]
    if len(requests) != 1:
        return ["the game server had the summon requests %s, not one" % requests]
    if not wait_for(lambda: (run.told("aiming") or ["0"])[0] == "-1", run.wait(30)):
        return ["the summon still waits for a target after its use"]
    return []


def attack(run):
    """The second squad attacked: its button flashes and the queue shows the
    under-attack row at its place."""
    run.x.key("F9")
    host = run.clients[0]
    host.wait_logged("attacking ", run.wait(30), *run.logs)
    if not wait_for(lambda: "flash 2" in run.lines(), run.wait(60)):
        return ["the second button never flashed under the attack"]
    x, y = EVENT_ROW
    box = (x + 4, y + 4, x + 36, y + 36)
    found = 0
    for attempt in range(10):
        # The row slides in from below: a shot once the mod tells it in place.
        if not wait_for(lambda: "event %d %d" % EVENT_ROW in run.lines(), run.wait(30)):
            return ["no event row stood at %s: %s" % (
                EVENT_ROW, [line for line in run.lines() if line.startswith("event ")][-5:])]
        shot = read_png(run.shoot("attacked%d.png" % attempt))
        found = count(shot, box, lambda p: near(p, UNDER_ATTACK, 8))
        if found >= 800:
            return []
    return ["the row at %s shows %d pixels of the under-attack icon" % (EVENT_ROW, found)]


def orders(run):
    """The action field's order buttons, each clicked in its cell."""
    def press(cell, key, wanted):
        x0, y0, x1, y1 = cell_box(cell)
        if not run.pointer.click(((x0 + x1) // 2, (y0 + y1) // 2)):
            fail("the cursor never reached cell %d" % cell, *run.logs)
        if not wait_for(lambda: run.told(key) == wanted, run.wait(30)):
            return ["after a click on cell %d (%s) the mod tells %s %s, not %s"
                    % (cell, ORDER_CELLS[cell], key, run.told(key), wanted)]
        return []
    problems = press(16, "selection", ["1"]) + press(17, "selection", ["3"])
    if problems:
        return problems
    problems = press(11, "selection", ["3"])
    host = run.clients[0]
    host.wait_logged("IssueHoldPosition: 3 squads hold", run.wait(30), *run.logs)
    return problems + press(10, "command", ["Move"]) + press(10, "command", ["None"])


def run_test(client, dsoc, base):
    with hud_run(client, dsoc, base, MOD, tools=("makeCombatHudArt.py", "makeHeroPanelArt.py"),
                 standin=("--mixed", str(WATCHED), "--armed")) as run:
        run.player.wait_logged("squads ready", run.wait(60), *run.logs)
        names, ids = run.told("selected"), run.told("ids")
        if sorted(names) != sorted(PORTRAIT_OF) or len(ids) != 3:
            fail("the mod selected %s (%s), not a squad of each type" % (names, ids), *run.logs)
        if not wait_for(lambda: run.told("field") == ids[:1], run.wait(30)):
            fail("the field selected %s, not the first squad %s" % (run.told("field"), ids[0]),
                 *run.logs)
        if not run.pointer.put(AWAY):
            fail("the cursor never reached %s" % (AWAY,), *run.logs)
        shot = read_png(run.shoot("selected.png"))
        problems = portrait_problems(shot, names, 0) + field_problems(shot) + equipment_problems(shot)
        first = (BUTTONS[0][0] + 25, BUTTONS[0][1] + 20)
        if not run.pointer.put(first):
            fail("the cursor never reached the first button", *run.logs)
        run.x.button(True, number=5)
        run.x.button(False, number=5)
        if not wait_for(lambda: run.told("field") == ids[1:2], run.wait(30)):
            problems.append("after the wheel the field selected %s, not the second squad %s"
                            % (run.told("field"), ids[1]))
        elif not run.pointer.put(AWAY):
            fail("the cursor never reached %s" % (AWAY,), *run.logs)
        else:
            problems += ["after the wheel: " + p for p in
                         portrait_problems(read_png(run.shoot("wheeled.png")), names, 1)]
        problems += use_consumable(run, names)
        problems += summon(run, names, ids)
        problems += attack(run)
        problems += orders(run)
        if problems:
            fail("\n".join(problems), *run.logs)
        print("squad hud ok: three buttons in their portraits, the order buttons and "
              "abilities in their cells, the wheel selected the second squad, a consumable "
              "used on the third, the first summoned by its key, the second flashed under "
              "attack, the order buttons cycled, selected all, held and moved")


def main(client, dsoc):
    run_in_temporary_folder("squadHudClientTest.", "KEEP_SQUAD_HUD_ROOT", run_test,
                            os.path.abspath(client), os.path.abspath(dsoc))


if __name__ == "__main__":
    main(*sys.argv[1:3])
