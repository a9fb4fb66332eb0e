"""The army headquarters panes' pictures, drawn by makeArt.py (which calls
draw) with ImageMagick's `convert`: each kind of picture in a flat colour
of its own, so that screenshots can be checked by the colour of a pixel.

Files (PNG, below DATA-ROOT/vexa/):
  client/gui/lobby/images/armyhq/
    unit_frame_background                60 x 60 an army list entry's ground (plum)
    unit_empty_frame_background          60 x 60 an empty deployed slot (dark teal)
    unit_frame, unit_frame_d/_h/_p/_i     its frames: gold rim; white (selected),
                                          light (hovered), dark (pressed); grey veil
    tab_armor/_tomes/_potion/_misc        32 x 27 the page tabs, a sign each
    store_th_*, stockpile_*, TH_shop_usable, store_th_affordable
                                          24 x 24 the filter buttons, a letter each
    renew_all_all, disss_button, dissgnosis_button, train_button, disband_button
                                          40 x 40 the action buttons
    left_button, right_button             25 x 25 browsing arrows
    reset_button, turn_left_button, turn_right_button
                                          25 x 25 the hero view's turn buttons, each state
    color_empty                           41 x 41 a colour slot the pattern lacks: dark,
                                          crossed
    equip_window_divider_01/_02           185 x 42 stockpile rows (two greens)
    altar_window_divider_01/_02           185 x 68 market rows (two ambers)
    hq_buttonframe_gold                   36 x 36 a gold frame round an item icon
    small_button_preview                  39 x 20 the market's preview button
    empty_slot_weapon/_armor/_equipment/_tome
                                          40 x 40 empty equipment slots
    unit_backgrounds/<icon>               330 x 446 a squad's large picture (slate blue)
    assign_animation                      four 40 x 40 frames of a fading gold veil
  client/gui/lobby/images/stockpile_selection, stockpile_notusable
  client/gui/images/buttonsmall_<l|m|r>_<state>   the small text button's pieces, 20 high
  client/gui/images/tribute_small, button_hilight, button_frame_souldbound
  client/gui/precautions/precaution_button_frame_default, precaution_button_depressed
  client/gui/combat/images/squad_stat_*   16 x 14 the stat rows' signs
  client/gui/combat/images/main_action_button_frame_ability
                                          40 x 40 an ability button's violet frame
  data/icons/units/square/<icon>          60 x 60 unit pictures of the demonstration army
  data/icons/items/icon_<type id>         36 x 36 item pictures of the demonstration items"""
import os

from makeLobbyArt import RIM, SANS, sign_button, state_buttons

ENTRY = "#6a3f6a"
EMPTY_SLOT = "#1f4a4a"
STOCKPILE_ROWS = ("#2f5a36", "#3b6b42")
MARKET_ROWS = ("#6b4a1c", "#7d5a26")
UNIT_BACKGROUND = "#2a3f5a"
UNIT_ICON = "#8a6a3a"

FILTERS = {"store_th_weapon": "W", "store_th_chest": "C", "store_th_equipment": "E",
           "store_th_shoulder": "S", "store_th_wrist": "B", "store_th_legs": "L",
           "store_th_feet": "F", "store_th_hand": "H", "store_th_head": "h",
           "stockpile_thcharms": "T", "stockpile_formulas": "f", "stockpile_ingredients": "i",
           "stockpile_resources": "r", "stockpile_crap": "u", "TH_shop_usable": "\u2713",
           "store_th_affordable": "$"}
ACTIONS = {"renew_all_all": ("#3f8f8f", "R"), "disss_button": ("#8f3f6f", "S"),
           "dissgnosis_button": ("#3f5f9f", "G"), "train_button": ("#3f8f3f", "+"),
           "disband_button": ("#9f3f3f", "\u2212")}
TABS = {"tab_armor": "\u2694", "tab_tomes": "\u25a4", "tab_potion": "\u2697", "tab_misc": "\u2731"}
TURNS = {"reset_button": "\u21ba", "turn_left_button": "\u21b6", "turn_right_button": "\u21b7"}
SLOTS = {"empty_slot_weapon": "W", "empty_slot_armor": "A", "empty_slot_equipment": "E",
         "empty_slot_tome": "T"}
STATS = ("hitpoints", "defence", "morale", "moraleregen", "melee", "range", "rangedist", "speed")
UNIT_ICONS = ("icon_pikemen", "icon_archers", "icon_thaumarch")
ITEM_ICONS = range(100, 121)


def frame(convert, path, size, rim, width=2, fill="none"):
    w, h = size
    convert("-size", f"{w}x{h}", f"xc:{fill}", "-fill", "none", "-stroke", rim,
            "-strokewidth", str(width), "-draw", f"rectangle 1,1 {w - 2},{h - 2}", path + ".png")


def flat(convert, path, size, colour):
    convert("-size", "%dx%d" % size, f"xc:{colour}", path + ".png")


def draw(root, convert):
    """Asks convert (makeArt.py's) for every picture of the army panes."""
    gui = os.path.join(root, "vexa", "client", "gui")
    lobby = os.path.join(gui, "lobby", "images")
    armyhq = os.path.join(lobby, "armyhq")
    images = os.path.join(gui, "images")
    precautions = os.path.join(gui, "precautions")
    combat = os.path.join(gui, "combat", "images")
    backgrounds = os.path.join(armyhq, "unit_backgrounds")
    units = os.path.join(root, "vexa", "data", "icons", "units", "square")
    items = os.path.join(root, "vexa", "data", "icons", "items")
    for folder in (armyhq, images, precautions, combat, backgrounds, units, items):
        os.makedirs(folder, exist_ok=True)

    flat(convert, os.path.join(armyhq, "unit_frame_background"), (60, 60), ENTRY)
    flat(convert, os.path.join(armyhq, "unit_empty_frame_background"), (60, 60), EMPTY_SLOT)
    for suffix, rim in (("", RIM), ("_d", "#ffffff"), ("_h", "#f0d490"), ("_p", "#5a4a2a")):
        frame(convert, os.path.join(armyhq, "unit_frame" + suffix), (60, 60), rim, 3)
    frame(convert, os.path.join(armyhq, "unit_frame_i"), (60, 60), "#808080", 3, "#40404080")
    for name, sign in TABS.items():
        sign_button(convert, os.path.join(armyhq, name), (32, 27), "#4a3a2a", RIM, sign, 15)
    for name, letter in FILTERS.items():
        sign_button(convert, os.path.join(armyhq, name), (24, 24), "#4a4a3a", RIM, letter, 13)
    for name, (colour, sign) in ACTIONS.items():
        sign_button(convert, os.path.join(armyhq, name), (40, 40), colour, RIM, sign, 22)
    for name, sign in (("left_button", "\u25c0"), ("right_button", "\u25b6")):
        sign_button(convert, os.path.join(armyhq, name), (25, 25), "#4a3a2a", RIM, sign, 12)
    for name, sign in TURNS.items():
        state_buttons(convert, armyhq, name, "#4a3a2a", sign, (25, 25), 13)
    convert("-size", "41x41", "xc:none", "-fill", "#1c1812", "-stroke", "#5a4a2a",
            "-strokewidth", "2", "-draw", "rectangle 1,1 39,39", "-draw", "line 6,6 34,34",
            "-draw", "line 34,6 6,34", os.path.join(armyhq, "color_empty.png"))
    frame(convert, os.path.join(combat, "main_action_button_frame_ability"), (40, 40), "#b060ff", 3)
    for index, colour in enumerate(STOCKPILE_ROWS, 1):
        flat(convert, os.path.join(armyhq, "equip_window_divider_%02d" % index), (185, 42), colour)
    for index, colour in enumerate(MARKET_ROWS, 1):
        flat(convert, os.path.join(armyhq, "altar_window_divider_%02d" % index), (185, 68), colour)
    frame(convert, os.path.join(armyhq, "hq_buttonframe_gold"), (36, 36), RIM)
    sign_button(convert, os.path.join(armyhq, "small_button_preview"), (39, 20), "#3a4a6a", RIM,
                "\u25c9", 11)
    for name, letter in SLOTS.items():
        sign_button(convert, os.path.join(armyhq, name), (40, 40), "#262018", "#5a4a2a", letter, 18)
    for icon in UNIT_ICONS:
        flat(convert, os.path.join(backgrounds, icon), (330, 446), UNIT_BACKGROUND)
        sign_button(convert, os.path.join(units, icon), (60, 60), UNIT_ICON, RIM,
                    icon[5].upper(), 30)
    for type_id in ITEM_ICONS:
        sign_button(convert, os.path.join(items, "icon_%d" % type_id), (36, 36), "#5a6a7a",
                    "#2a2a2a", str(type_id % 100), 14)

    frame(convert, os.path.join(lobby, "stockpile_selection"), (185, 42), "#ffffff")
    flat(convert, os.path.join(lobby, "stockpile_notusable"), (36, 36), "#60000050")
    # The assign animation: a bitmap array (magenta between the frames) of
    # four 40 x 40 frames, a gold veil fading out.
    args = ["-size", "165x42", "xc:#ff00ff"]
    for frame_index, alpha in enumerate(("c0", "90", "60", "30")):
        left = 1 + 41 * frame_index
        args += ["-fill", "#f0d490" + alpha, "-draw",
                 "rectangle %d,1 %d,40" % (left, left + 39)]
    convert(*args, os.path.join(armyhq, "assign_animation.png"))
    sign_button(convert, os.path.join(images, "tribute_small"), (16, 16), "#d4af37", RIM, "", 8)
    flat(convert, os.path.join(images, "button_hilight"), (40, 40), "#ffffff40")
    frame(convert, os.path.join(images, "button_frame_souldbound"), (40, 40), "#b060ff", 3)
    frame(convert, os.path.join(precautions, "precaution_button_frame_default"), (40, 40), RIM)
    flat(convert, os.path.join(precautions, "precaution_button_depressed"), (40, 40), "#00000060")
    for state, (top, rim) in {"n": ("#5a4a2a", RIM), "h": ("#6a5a3a", "#f0d490"),
                              "d": ("#3a2a1a", RIM), "i": ("#4a4a4a", "#808080"),
                              "p": ("#7a6a4a", "#ffffff")}.items():
        for piece, width in (("l", 8), ("m", 1), ("r", 8)):
            convert("-size", f"{width}x20", f"xc:{top}", "-fill", rim,
                    "-draw", f"rectangle 0,0 {width - 1},1", "-draw", f"rectangle 0,18 {width - 1},19",
                    os.path.join(images, f"buttonsmall_{piece}_{state}.png"))
    for stat in STATS:
        convert("-size", "16x14", "xc:none", "-fill", "#c0b080", "-font", SANS, "-pointsize", "11",
                "-gravity", "center", "-annotate", "+0+0", stat[0].upper(),
                os.path.join(combat, "squad_stat_" + stat + ".png"))
