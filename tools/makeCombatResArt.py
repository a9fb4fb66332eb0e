#!/usr/bin/env python3
"""The pictures of the combat result screen, with ImageMagick's `convert`:
each one flat colour of its own, so that screenshots can be checked by the
colour of a pixel; the frames drawn over other pictures are a two-pixel rim,
open (clear) inside.

Files (PNG, below DATA-ROOT/vexa/):
  client/gui/combat_res/images/
    combat_res_background_blue   800 x 600 a frame after a victory (#1c3f78)
    combat_res_background_red    800 x 600 a frame after a defeat (#7a1f1f)
    combat_res_top_victory       800 x 80 the victory banner (#d8b040)
    combat_res_top_defeat        800 x 80 the defeat banner (#5c5c5c)
    row_highlight                738 x 66 rim over a row under the pointer
                                 (#f4f0dc)
    button_item_keep_p           241 x 68 rim over a chosen button (#f0c838)
    button_item_dissolve_ss      241 x 68 the soul-shard button (#5a3c8c)
    button_item_keep_empty       241 x 68 the keep button (#3c6e46)
    button_item_dissolve_gnosis  241 x 68 the gnosis button (#2f6f8f)
    button_item_no_dissolve_ss_n 241 x 68 an item that cannot go there
                                 (#4a4a4a)
    button_inarmy                241 x 68 units still in the army (#33553a)
    button_all_dead_n            241 x 68 none left in the army (#2a2a2a)
    button_resurrect_empty       241 x 68 none chosen yet (#6a5a2a)
    button_resurrect             241 x 68 some chosen (#c0a040)
    button_dead                  241 x 68 the fallen (#5a2a2a)
    button_dead_empty            241 x 68 every fallen unit chosen (#3a2020)
    medical_pvp, medical_pve     16 x 16 the resurrection points' signs
                                 (#e04040, #40c040)
  client/gui/images/loading_thin_left, _middle, _right
                                 8 x 29 the pieces of the resurrection
                                 points' bar (#202838)
  data/icons/units/square/Avicia 60 x 60 a unit type the client does not
                                 know (#808080)

Usage: makeCombatResArt.py DATA-ROOT"""
import os
import sys

import makeCombatHudArt

BUTTON = (241, 68)
FLAT = {
    "combat_res_background_blue": ((800, 600), "#1c3f78"),
    "combat_res_background_red": ((800, 600), "#7a1f1f"),
    "combat_res_top_victory": ((800, 80), "#d8b040"),
    "combat_res_top_defeat": ((800, 80), "#5c5c5c"),
    "button_item_dissolve_ss": (BUTTON, "#5a3c8c"),
    "button_item_keep_empty": (BUTTON, "#3c6e46"),
    "button_item_dissolve_gnosis": (BUTTON, "#2f6f8f"),
    "button_item_no_dissolve_ss_n": (BUTTON, "#4a4a4a"),
    "button_inarmy": (BUTTON, "#33553a"),
    "button_all_dead_n": (BUTTON, "#2a2a2a"),
    "button_resurrect_empty": (BUTTON, "#6a5a2a"),
    "button_resurrect": (BUTTON, "#c0a040"),
    "button_dead": (BUTTON, "#5a2a2a"),
    "button_dead_empty": (BUTTON, "#3a2020"),
    "medical_pvp": ((16, 16), "#e04040"),
    "medical_pve": ((16, 16), "#40c040"),
}
RIMS = {
    "row_highlight": ((738, 66), "#f4f0dc"),
    "button_item_keep_p": (BUTTON, "#f0c838"),
}
BAR_PIECES = ("loading_thin_left", "loading_thin_middle", "loading_thin_right")
BAR_PIECE = ((8, 29), "#202838")
UNKNOWN_UNIT = ((60, 60), "#808080")


def draw(root):
    images = os.path.join(root, "vexa", "client", "gui", "combat_res", "images")
    os.makedirs(images, exist_ok=True)
    for name, (size, colour) in FLAT.items():
        makeCombatHudArt.flat(os.path.join(images, name + ".png"), size, colour)
    for name, (size, rim) in RIMS.items():
        makeCombatHudArt.frame(os.path.join(images, name + ".png"), size, rim)
    gui_images = os.path.join(root, "vexa", "client", "gui", "images")
    os.makedirs(gui_images, exist_ok=True)
    for name in BAR_PIECES:
        makeCombatHudArt.flat(os.path.join(gui_images, name + ".png"), *BAR_PIECE)
    units = os.path.join(root, "vexa", "data", "icons", "units", "square")
    os.makedirs(units, exist_ok=True)
    makeCombatHudArt.flat(os.path.join(units, "Avicia.png"), *UNKNOWN_UNIT)


if __name__ == "__main__":
    draw(sys.argv[1])
