"""The pictures of the lobby's world-map panes, medals and match start
window, drawn by makeArt.py (which calls draw) with ImageMagick's `convert`.
Flat colours, so that screenshots can be checked by the colour of a pixel.

Files (PNG, below DATA-ROOT/vexa/client/):
  gui/lobby/images/race_portrait_<thul|nihilim|covenant>  80 x 80 a race's sign on its
                                             colour (PORTRAITS)
  gui/lobby/images/inspect_th/tab_<page>_*  42 x 37 the information window's page tabs
  gui/lobby/images/city_<wood|stone|metal|ss|gnosis>  23 x 23 resource signs
  gui/lobby/images/inspect_th/medals/No_medal, "medal<id> b"  84 x 70 medal icons
                                             (the stand-in's icon names)
  (the mob rows' backgrounds are the stockpile rows' pictures, drawn by
  makeArmyHqArt.py)
  gui/combat/images/main_action_button_frame_default  40 x 40 a frame
  gui/images/role_<archmage|chancellor|warlord>  15 x 12 role signs
  gui/images/infostatus_<island|territory|territory_claimed|thaumarch_fight|thaumarch>  24 x 24
  gui/images/innerbgdark                     64 x 64 the sections' dark background
  gui/images/category_left/_middle/_right    12 / 4 / 12 x 24 a section's header bar
  ui/lobby/minimap                           210 x 210 the world's map, patriagrid_h the
                                             21 x 21 highlight, miniPatria<Player|CV|Enemy>
                                             the 8 x 8 player icons of the zone grid
  ui/mainMenu/dark, bg01                     the comparison rows' stripe, the medals
                                             window's background"""
import os

from makeLobbyArt import RIM, sign_button, state_buttons

SANS = "DejaVu-Sans-Bold"
PORTRAITS = {"thul": ("#a0522d", "T"), "nihilim": ("#6a3d9a", "N"), "covenant": ("#2a8c8c", "C")}
MEDALS_BACKGROUND = "#1e2a3a"
STRIPE = "#101418"


def flat(convert, path, size, colour):
    convert("-size", "%dx%d" % size, "xc:" + colour, path + ".png")


def draw(root, convert):
    """Asks convert (makeArt.py's) for every picture of the world-map panes."""
    client = os.path.join(root, "vexa", "client")
    gui = os.path.join(client, "gui")
    lobby = os.path.join(gui, "lobby", "images")
    medals = os.path.join(lobby, "inspect_th", "medals")
    armyhq = os.path.join(lobby, "armyhq")
    combat = os.path.join(gui, "combat", "images")
    images = os.path.join(gui, "images")
    ui_lobby = os.path.join(client, "ui", "lobby")
    main_menu = os.path.join(client, "ui", "mainMenu")
    for folder in (lobby, medals, armyhq, combat, images, ui_lobby, main_menu):
        os.makedirs(folder, exist_ok=True)

    for race, (colour, letter) in PORTRAITS.items():
        sign_button(convert, os.path.join(lobby, "race_portrait_" + race), (80, 80), colour, RIM,
                    letter, 44)
    inspect = os.path.join(lobby, "inspect_th")
    for tab, colour, letter in (("territory", "#4a6a3a", "T"), ("grid", "#3a5a8a", "W"),
                                ("inspectth", "#8a3a5a", "P"), ("inspectself", "#5a3a8a", "S"),
                                ("cv", "#7a5a2a", "C"), ("quest", "#3a7a7a", "Q")):
        state_buttons(convert, inspect, "tab_" + tab, colour, letter, (42, 37), 16)
    for name, colour in (("wood", "#8b5a2b"), ("stone", "#8a8a8a"), ("metal", "#5f7f9f"),
                         ("ss", "#9f5fdf"), ("gnosis", "#3fbfbf")):
        sign_button(convert, os.path.join(lobby, "city_" + name), (23, 23), colour, RIM, "", 1)
    sign_button(convert, os.path.join(medals, "No_medal"), (84, 70), "#3a3a3a", "#606060", "?",
                30)
    for medal in range(1, 11):
        sign_button(convert, os.path.join(medals, "medal%d b" % medal), (84, 70), "#c9a227",
                    RIM, str(medal), 30)
    convert("-size", "40x40", "xc:none", "-fill", "none", "-stroke", RIM, "-strokewidth", "3",
            "-draw", "rectangle 1,1 38,38",
            os.path.join(combat, "main_action_button_frame_default.png"))
    for role, colour in (("archmage", "#7f5fff"), ("chancellor", "#ffd700"),
                         ("warlord", "#d03030")):
        flat(convert, os.path.join(images, "role_" + role), (15, 12), colour)
    for status, colour in (("island", "#3a7fbf"), ("territory", "#4a9a4a"),
                           ("territory_claimed", "#bf9a3a"), ("thaumarch_fight", "#bf3a3a"),
                           ("thaumarch", "#bf7a3a")):
        sign_button(convert, os.path.join(images, "infostatus_" + status), (24, 24), colour, RIM,
                    "", 1)
    flat(convert, os.path.join(images, "innerbgdark"), (64, 64), "#161220")
    for piece, width in (("left", 12), ("middle", 4), ("right", 12)):
        convert("-size", "%dx24" % width, "xc:#4a3a22", "-fill", RIM, "-draw",
                "rectangle 0,22 %d,23" % (width - 1),
                os.path.join(images, "category_" + piece + ".png"))
    convert("-size", "210x210", "gradient:#2f6f8f-#1f4f3f", "-fill", "#3f8f4f", "-draw",
            "ellipse 105,105 70,50 0,360", os.path.join(ui_lobby, "minimap.png"))
    convert("-size", "19x19", "xc:#ffd70080", os.path.join(ui_lobby, "patriagrid_h.png"))
    for icon, colour in (("miniPatriaPlayer", "#40ff40"), ("miniPatriaCV", "#4080ff"),
                         ("miniPatriaEnemy", "#ff4040")):
        flat(convert, os.path.join(ui_lobby, icon), (8, 8), colour)
    flat(convert, os.path.join(main_menu, "dark"), (16, 15), STRIPE)
    convert("-size", "800x600", "gradient:%s-#0a0e14" % MEDALS_BACKGROUND,
            os.path.join(main_menu, "bg01.png"))
