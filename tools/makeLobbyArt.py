"""The lobby's and the army headquarters' pictures, drawn by makeArt.py
(which calls draw) with ImageMagick's `convert`: flat rounded buttons in a
colour of their own with a white sign, the top bar's pieces, the help
window's tabs and inline pictures, and the army headquarters' panels.

Files (PNG, below DATA-ROOT/vexa/client/gui/):
  lobby/images/<tab>_button_n/_h/_d/_i/_p    46 x 46 tab buttons: patria (green),
                                             world (blue), army (red), medals (gold);
                                             browser_button (violet) the same size
  lobby/images/<afk|logoff|options>_button_*  40 x 40: away (teal), log off (orange),
                                             options (steel blue)
  lobby/images/armyhq/help                   40 x 40 the help button (sky blue)
  lobby/images/onlinelist_tell_*             20 x 20 the private-message button
  lobby/images/top_background_left/_middle/_right
                                             140 / 64 / 140 x 63 the top bar: dark wood,
                                             a gold rim below (rows 0 to 52 one colour)
  lobby/images/help/tab_help_<info|section|misc>_*  32 x 27 the help's sub-tabs
  lobby/images/inspect_th/tab_<...>_n        32 x 32 the information window's tab signs
  images/tutorial/tutorial_<...>             32 x 32 the tutorial's inline signs
  images/tab_left/_middle/_right_<state>, tab_scroll_left/_right, innerbgpurple
                                             the dialog tab book's tab pieces, arrows and
                                             its pages' violet background
  lobby/images/armyhq/background.png         1600 x 1200, open (transparent) where the
                                             middle pane's 3D view shows (628, 439,
                                             344 x 461)
  lobby/images/armyhq/<panel>                the army headquarters' panel backgrounds
  images/dropdown_button_*                   31 x 29 a collapsible section's toggle (a
                                             down arrow)
  images/slider_button_*, slider_button_repair_*
                                             27 x 27 the slider's knob: a round brass boss
                                             (the repair slider's green)
  images/slider_overlay                      64 x 9 a faint light band along the track
  images/button_depressed, button_inactive   40 x 40 the kit buttons' pressed (dark) and
                                             inactive (grey) veils
  lobby/images/ranking_left/_middle/_right   10 / 1 / 10 x 24 the framed progress bar's
                                             frame, open over its fill (rows 7 to 16)
  ../ui/playGui/logbutton_*                  16 x 16 a closable tab's close button (a cross)

Every button state is one flat colour inside its rim, so screenshots can be
checked by the colour of a pixel: "_n" the button's colour, "_h" lighter,
"_d" darker, "_p" (latched: the tab shown) lighter still with a white rim,
"_i" (inactive) the same grey for every button."""
import os

SANS = "DejaVu-Sans-Bold"

# name: (colour, sign)
TAB_BUTTONS = {
    "patria_button": ("#2e8b57", "\u2302"),
    "world_button": ("#2f6fbf", "\u25ce"),
    "army_button": ("#b03a2e", "\u2694"),
    "medals_button": ("#c9a227", "\u2605"),
    "browser_button": ("#7d4fb3", "@"),
}
SMALL_BUTTONS = {
    "afk_button": ("#2a9d8f", "z"),
    "logoff_button": ("#d2691e", "\u00d7"),
    "options_button": ("#5a7d9a", "\u2699"),
}
INACTIVE = "#5a5a5a"
BAR = "#3b2a1a"
RIM = "#b8995a"


def shade(colour, factor):
    """The colour lighter (factor above 1) or darker (below 1)."""
    red, green, blue = (int(colour[i:i + 2], 16) for i in (1, 3, 5))
    if factor >= 1:
        mix = lambda c: int(c + (255 - c) * (factor - 1))  # noqa: E731
    else:
        mix = lambda c: int(c * factor)  # noqa: E731
    return "#%02x%02x%02x" % tuple(max(0, min(255, mix(c))) for c in (red, green, blue))


def state_colours(colour):
    """Fill and rim of each state."""
    return {"_n": (colour, RIM), "_h": (shade(colour, 1.25), "#f0d490"),
            "_d": (shade(colour, 0.7), "#f0d490"), "_p": (shade(colour, 1.45), "#ffffff"),
            "_i": (INACTIVE, "#808080")}


def sign_button(convert, path, size, fill, rim, sign, pointsize):
    """A flat rounded square with a white sign in its middle; the corners
    stay transparent."""
    width, height = size
    shape = f"roundrectangle 1,1 {width - 2},{height - 2} 6,6"
    args = ["-size", f"{width}x{height}", "xc:none", "-fill", fill, "-stroke", rim,
            "-strokewidth", "2", "-draw", shape]
    if sign:
        args += ["-stroke", "none", "-fill", "#ffffff", "-font", SANS, "-pointsize",
                 str(pointsize), "-gravity", "center", "-annotate", "+0+0", sign]
    convert(*args, path + ".png")


def state_buttons(convert, folder, name, colour, sign, size, pointsize):
    for state, (fill, rim) in state_colours(colour).items():
        sign_button(convert, os.path.join(folder, name + state), size, fill, rim, sign, pointsize)


def top_bar(convert, folder):
    """One colour down to row 52, a gold rim and a dark edge below; the end
    pieces carry a notch of the rim."""
    for name, width in (("top_background_middle", 64), ("top_background_left", 140),
                        ("top_background_right", 140)):
        args = ["-size", f"{width}x63", f"xc:{BAR}", "-fill", RIM,
                "-draw", f"rectangle 0,53 {width - 1},56", "-fill", "#1a120a",
                "-draw", f"rectangle 0,57 {width - 1},62"]
        if name != "top_background_middle":
            x = 6 if name.endswith("left") else width - 12
            args += ["-fill", RIM, "-draw", f"rectangle {x},40 {x + 5},52"]
        convert(*args, os.path.join(folder, name + ".png"))


def dialog_tabs(convert, images):
    """The dialog tab book's tab pieces (24 high, a picture per state: the
    selected tab's "_p" lighter), scroll arrows and the violet page
    background."""
    fills = {"_n": "#3a2a4a", "_h": "#4a3a60", "_d": "#2a1e36", "_i": "#3a3a3a", "_p": "#5a4474"}
    for piece, width, shape in (("_left", 10, "roundrectangle 1,1 20,30 6,6"),
                                ("_middle", 1, "rectangle -2,1 3,30"),
                                ("_right", 10, "roundrectangle -11,1 8,30 6,6")):
        for state, fill in fills.items():
            convert("-size", f"{width}x24", "xc:none", "-fill", fill, "-stroke", RIM,
                    "-strokewidth", "2", "-draw", shape,
                    os.path.join(images, "tab" + piece + state + ".png"))
    for name, points in (("tab_scroll_left", "13,3 4,10 13,17"),
                         ("tab_scroll_right", "5,3 14,10 5,17")):
        convert("-size", "18x20", "xc:none", "-fill", RIM, "-draw", f"polygon {points}",
                os.path.join(images, name + ".png"))
    convert("-size", "64x64", "xc:#2c2040", os.path.join(images, "innerbgpurple.png"))


def small_signs(convert, folder, names, colour):
    """32 x 32 signs: a rounded square with the name's first letter."""
    os.makedirs(folder, exist_ok=True)
    for name, letter in names:
        sign_button(convert, os.path.join(folder, name), (32, 32), colour, RIM, letter, 18)


def kit_pictures(convert, images, lobby, play):
    """The widget kit's pictures: the collapsible section's toggle, the
    slider's knobs and light band, the pressed and inactive veils, the
    framed progress bar's frame and the tab book's close button."""
    state_buttons(convert, images, "dropdown_button", "#4a3a2a", "\u25bc", (31, 29), 13)
    for name, colour in (("slider_button", "#8a6a3a"), ("slider_button_repair", "#3f8f5f")):
        for state, (fill, rim) in state_colours(colour).items():
            convert("-size", "27x27", "xc:none", "-fill", fill, "-stroke", rim, "-strokewidth", "2",
                    "-draw", "circle 13,13 13,2", "-fill", "#ffffff60", "-stroke", "none",
                    "-draw", "circle 11,10 11,7", os.path.join(images, name + state + ".png"))
    convert("-size", "64x9", "gradient:#ffffff50-#ffffff00", os.path.join(images, "slider_overlay.png"))
    convert("-size", "40x40", "xc:#00000060", os.path.join(images, "button_depressed.png"))
    convert("-size", "40x40", "xc:#50505090", os.path.join(images, "button_inactive.png"))
    for piece, width, shape in (("_left", 10, "roundrectangle 1,1 20,22 6,6"),
                                ("_middle", 1, "rectangle -2,1 3,22"),
                                ("_right", 10, "roundrectangle -11,1 8,22 6,6")):
        convert("-size", f"{width}x24", "xc:none", "-fill", "#1a120a", "-stroke", RIM,
                "-strokewidth", "2", "-draw", shape, "-alpha", "set",
                "-region", f"{width}x10+0+7", "-alpha", "transparent", "+region",
                os.path.join(lobby, "ranking" + piece + ".png"))
    state_buttons(convert, play, "logbutton", "#8a2a1a", "\u00d7", (16, 16), 12)


def army_headquarters(convert, folder):
    """The 1600 x 1200 picture around the panes, open over the middle pane,
    and the panels' backgrounds."""
    convert("-size", "1600x1200", "gradient:#2a2418-#120e08", "-fill", "#00000000",
            "-draw", "rectangle 628,439 971,899", "-alpha", "set", "-region", "344x461+628+439",
            "-alpha", "transparent", "+region", os.path.join(folder, "background.png"))
    panels = {"portrait_background": (800, 82, "#3a3024"),
              "create_TH": (800, 139, "#3a3024"),
              "middle_equip__th_background": (344, 461, "#1c1812"),
              "empty_big_sideframe_background": (228, 400, "#241e16"),
              "small__window_background": (228, 61, "#241e16")}
    for name, (width, height, colour) in panels.items():
        convert("-size", f"{width}x{height}", f"xc:{colour}", os.path.join(folder, name + ".png"))


def draw(root, convert):
    """Asks convert (makeArt.py's) for every picture of the lobby."""
    gui = os.path.join(root, "vexa", "client", "gui")
    lobby = os.path.join(gui, "lobby", "images")
    images = os.path.join(gui, "images")
    play = os.path.join(root, "vexa", "client", "ui", "playGui")
    folders = {name: os.path.join(lobby, name) for name in ("armyhq", "help", "inspect_th")}
    for folder in (lobby, images, play, *folders.values()):
        os.makedirs(folder, exist_ok=True)

    for name, (colour, sign) in TAB_BUTTONS.items():
        state_buttons(convert, lobby, name, colour, sign, (46, 46), 26)
    for name, (colour, sign) in SMALL_BUTTONS.items():
        state_buttons(convert, lobby, name, colour, sign, (40, 40), 22)
    sign_button(convert, os.path.join(folders["armyhq"], "help"), (40, 40), "#3fa7d6", RIM, "?",
                24)
    state_buttons(convert, lobby, "onlinelist_tell", "#8fbc5a", "\u2709", (20, 20), 12)
    top_bar(convert, lobby)

    for name, colour in (("info", "#3f7fbf"), ("section", "#3f9f6f"), ("misc", "#9f7f3f")):
        state_buttons(convert, folders["help"], "tab_help_" + name, colour, name[0].upper(),
                      (32, 27), 15)
    small_signs(convert, folders["inspect_th"],
                [("tab_territory_n", "T"), ("tab_inspectth_n", "P"), ("tab_inspectself_n", "S"),
                 ("tab_cv_n", "C"), ("tab_quest_n", "Q"), ("tab_grid_n", "G")], "#4a5a7a")
    small_signs(convert, os.path.join(images, "tutorial"),
                [("tutorial_patria_button", "\u2302"), ("tutorial_world_button", "\u25ce"),
                 ("tutorial_army_button", "\u2694"), ("tutorial_pm_button", "\u2709"),
                 ("tutorial_rotate", "\u21bb"), ("tutorial_move", "\u2192"),
                 ("tutorial_ability", "\u2726"), ("tutorial_options", "\u2699"),
                 ("tutorial_retreat", "\u2190"), ("tutorial_objectives", "!"),
                 ("tutorial_minimap", "\u25a3"), ("tutorial_strongholds", "\u265c"),
                 ("tutorial_buy_troops", "+"), ("tutorial_th", "\u265a"),
                 ("tutorial_victory_loc", "\u2605"), ("tutorial_destroy", "\u2620"),
                 ("tutorial_tactical_loc", "\u25c6"), ("tutorial_retreat_stronghold", "\u21a9")],
                "#5a4a2a")
    dialog_tabs(convert, images)
    kit_pictures(convert, images, lobby, play)
    army_headquarters(convert, folders["armyhq"])
