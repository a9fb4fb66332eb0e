#!/usr/bin/env python3
"""The pictures of the battle screen's root frame and of the main panel's
edges and menu buttons, with ImageMagick's `convert`: each one flat colour
of its own, so that screenshots can be checked by the colour of a pixel;
frames are open inside.

Files (PNG, below DATA-ROOT/vexa/client/gui/combat/images/):
  main_panel_extend_left, main_panel_extend_right, main_panel_extend
                               300 x 146 the tiles that widen the main panel
                               to the screen's edges: the inner tile of each
                               side, then the plain tiles beyond (EXTENSIONS)
  small_button_<kind>[_p]      the four menu buttons, 32 x 14 (help 18 x 14),
                               and the pressed look of the two that latch in
                               a lighter shade (MENU_BUTTONS)
  building_field_overlay       40 x 46 the frame over the selected building's
                               portrait (a gold rim, clear inside)
and below DATA-ROOT/vexa/data/missions/:
  glade_minimap.png            120 x 120 the glade's minimap picture, which a
                               stand-in's match data may name (MINIMAP)

Usage: makeCombatRootArt.py DATA-ROOT"""
import os
import sys

from makeCombatHudArt import flat, frame

EXTENSIONS = {
    "main_panel_extend_left": "#242833",
    "main_panel_extend_right": "#262a36",
    "main_panel_extend": "#20232c",
}
EXTENSION_SIZE = (300, 146)
# name: (size, normal colour, pressed colour or None)
MENU_BUTTONS = {
    "small_button_menu": ((32, 14), "#5a6478", None),
    "small_button_retreat": ((32, 14), "#8a3a30", None),
    "small_button_objectives": ((32, 14), "#4a7a3a", "#8ac070"),
    "small_button_help": ((18, 14), "#3a5a8a", "#7aa0d8"),
}
OVERLAY = ("building_field_overlay", (40, 46), "#e0c050")
MINIMAP = ("glade_minimap.png", (120, 120), "#3c6e46")


def draw(root):
    images = os.path.join(root, "vexa", "client", "gui", "combat", "images")
    os.makedirs(images, exist_ok=True)
    for name, colour in EXTENSIONS.items():
        flat(os.path.join(images, name + ".png"), EXTENSION_SIZE, colour)
    for name, (size, normal, pressed) in MENU_BUTTONS.items():
        flat(os.path.join(images, name + ".png"), size, normal)
        if pressed:
            flat(os.path.join(images, name + "_p.png"), size, pressed)
    name, size, rim = OVERLAY
    frame(os.path.join(images, name + ".png"), size, rim)
    missions = os.path.join(root, "vexa", "data", "missions")
    os.makedirs(missions, exist_ok=True)
    name, size, colour = MINIMAP
    flat(os.path.join(missions, name), size, colour)


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    draw(sys.argv[1])
