#!/usr/bin/env python3
"""The combat display's pictures of the event queue and the buff display,
with ImageMagick's `convert`: each picture one flat colour of its own, so
that screenshots can be checked by the colour of a pixel; frames are open
inside.

Files (PNG, below DATA-ROOT/vexa/client/gui/combat/images/):
  actionevent_<kind>      40 x 40 the event queue's icons, one colour per
                          kind of event (EVENT_ICONS)
  tactical_cov_03         40 x 40 the icon of the queue's demonstration row
  buff                    8 x 8 the corner badge of a beneficial modifier (green)
  debuff                  8 x 4 the corner badge of a harmful one (red)
  buff_passive_frame      25 x 25 the frame round a passive ability's buff
                          (pale gold rim, clear inside)
  portraits/<icon>[_p]    50 x 57 a squad button's portrait per unit type
                          icon, and its pressed (selected) variant in a
                          lighter shade (PORTRAITS)
  squad_portrait_highlight, squad_portrait_shade, main_action_button_frame_*,
  ability_round_overlay   frames and covers of the squad buttons, the
                          action field's cells and the ability column
                          (SQUAD_FRAMES; open inside)
  button_<order>          40 x 40 the action field's order buttons (ORDERS)
  main_panel_<look>       the main panel's backgrounds (PANELS)
  squad_button_flash      a strip of four 50 x 57 pieces of the squad button's
                          under-attack flash, white at rising then falling
                          strength, between magenta separator lines (a bitmap
                          array: row 0 and the columns between the pieces)
Also DATA-ROOT/vexa/client/gui/combat/passive_buff (50 x 57, the inactive
squad button's grey veil) and vexa/client/gui/images/button_circular_<state>
(25 x 25 rings of the ability column's buttons, open inside).

Usage: makeCombatHudArt.py DATA-ROOT"""
import os
import subprocess
import sys

EVENT_ICONS = {
    "actionevent_unitunderattack": "#d02828",
    "actionevent_strongholdunderattack": "#e06a10",
    "actionevent_strongholdlost": "#7a1010",
    "actionevent_strongholdlostenemy": "#10a050",
    "actionevent_victorylosing": "#c0a000",
    "actionevent_victorylost": "#605000",
    "actionevent_victorycaptured": "#f0e040",
    "actionevent_victorytaken": "#a04080",
    "actionevent_tacticallosing": "#2080c0",
    "actionevent_tacticallost": "#104060",
    "actionevent_tacticalcapture": "#40e0e0",
    "actionevent_tacticaltaken": "#6040c0",
}
DEMONSTRATION_ICON = ("tactical_cov_03", "#808890")
EVENT_ICON_SIZE = 40
BADGES = {"buff": ((8, 8), "#30d040"), "debuff": ((8, 4), "#e03030")}
PASSIVE_FRAME = ("buff_passive_frame", (25, 25), "#e8d890")


def convert(*args):
    subprocess.run(["convert", *args], check=True)


def flat(path, size, colour):
    convert("-size", "%dx%d" % size, f"xc:{colour}", "PNG32:" + path)


def frame(path, size, rim):
    """A two-pixel rim, clear inside."""
    w, h = size
    convert("-size", f"{w}x{h}", "xc:none", "-fill", "none", "-stroke", rim, "-strokewidth", "2",
            "-draw", f"rectangle 1,1 {w - 2},{h - 2}", "PNG32:" + path)


# Portraits by unit type icon: (normal, pressed).
PORTRAITS = {
    "icon": ("#3060c0", "#80a8f0"),
    "icon_pikemen": ("#c03090", "#f080c8"),
    "icon_archers": ("#30a0a0", "#80e0e0"),
    "icon_riders": ("#a07020", "#e0b060"),
    "icon_thaumarch": ("#6030c0", "#a880f0"),
}
PORTRAIT_SIZE = (50, 57)
SQUAD_FRAMES = {
    "squad_portrait_highlight": ((50, 57), "#f0f0f0"),
    "main_action_button_frame_default": ((40, 40), "#908060"),
    "main_action_button_frame_ability": ((40, 40), "#60a0d0"),
    "ability_round_overlay": ((35, 35), "#d0c0a0"),
}
SQUAD_COVERS = {"squad_portrait_shade": ((40, 40), "#00000040")}
ORDERS = {
    "button_attackmove": "#c04040",
    "button_selectall": "#40c040",
    "button_cyclesquads": "#4040c0",
    "button_move": "#c0c040",
    "button_holdposition": "#c040c0",
    "button_rallypoint": "#40c0c0",
}
PANELS = {
    "main_panel_squads": ((800, 146), "#2a2e38"),
    "main_panel_buildings": ((800, 146), "#382e2a"),
    "main_panel_empty": ((400, 82), "#1c1f26"),
}


ROUND_BUTTON_STATES = {"hilight": "#ffffffa0", "inactive": "#808080a0", "depressed": "#202020c0"}
PASSIVE_VEIL = ((50, 57), "#80808060")


def ring(path, size, colour):
    """A round rim two pixels wide, clear inside."""
    w, h = size
    convert("-size", f"{w}x{h}", "xc:none", "-fill", "none", "-stroke", colour, "-strokewidth", "2",
            "-draw", f"ellipse {(w - 1) / 2},{(h - 1) / 2} {w / 2 - 1},{h / 2 - 1} 0,360", "PNG32:" + path)


FLASH_PIECES = ("#ffffff50", "#ffffffa0", "#ffffff70", "#ffffff30")
FLASH_SEPARATOR = "#ff00ff"


def flash_strip(path, piece=PORTRAIT_SIZE, pieces=FLASH_PIECES):
    """A bitmap array of flat pieces between separator lines."""
    w, h = piece
    count = len(pieces)
    args = ["-size", f"{count * (w + 1) - 1}x{h + 1}", f"xc:{FLASH_SEPARATOR}"]
    for i, colour in enumerate(pieces):
        # Copied over the separator, so that the piece keeps its own alpha.
        args += ["(", "-size", f"{w}x{h}", f"xc:{colour}", ")", "-geometry", f"+{i * (w + 1)}+1",
                 "-compose", "Copy", "-composite"]
    convert(*args, "PNG32:" + path)


def draw_squad_display(combat):
    combat_folder = os.path.dirname(combat)  # .../gui/combat
    size, colour = PASSIVE_VEIL
    flat(os.path.join(combat_folder, "passive_buff.png"), size, colour)
    images = os.path.join(os.path.dirname(combat_folder), "images")
    os.makedirs(images, exist_ok=True)
    for state, colour in ROUND_BUTTON_STATES.items():
        ring(os.path.join(images, "button_circular_" + state + ".png"), (25, 25), colour)
    portraits = os.path.join(combat, "portraits")
    os.makedirs(portraits, exist_ok=True)
    for name, (normal, pressed) in PORTRAITS.items():
        flat(os.path.join(portraits, name + ".png"), PORTRAIT_SIZE, normal)
        flat(os.path.join(portraits, name + "_p.png"), PORTRAIT_SIZE, pressed)
    for name, (size, rim) in SQUAD_FRAMES.items():
        frame(os.path.join(combat, name + ".png"), size, rim)
    for name, (size, colour) in list(SQUAD_COVERS.items()) + list(PANELS.items()):
        flat(os.path.join(combat, name + ".png"), size, colour)
    for name, colour in ORDERS.items():
        flat(os.path.join(combat, name + ".png"), (40, 40), colour)
    flash_strip(os.path.join(combat, "squad_button_flash.png"))


def draw(root):
    combat = os.path.join(root, "vexa", "client", "gui", "combat", "images")
    os.makedirs(combat, exist_ok=True)
    size = (EVENT_ICON_SIZE, EVENT_ICON_SIZE)
    for name, colour in list(EVENT_ICONS.items()) + [DEMONSTRATION_ICON]:
        flat(os.path.join(combat, name + ".png"), size, colour)
    for name, (badge_size, colour) in BADGES.items():
        flat(os.path.join(combat, name + ".png"), badge_size, colour)
    name, frame_size, rim = PASSIVE_FRAME
    frame(os.path.join(combat, name + ".png"), frame_size, rim)
    draw_squad_display(combat)


if __name__ == "__main__":
    draw(sys.argv[1])
