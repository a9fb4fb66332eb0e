#!/usr/bin/env python3
"""The pictures of the battle screen's victory bar and of the objectives
button's flash, with ImageMagick's `convert`: each one flat colour of its
own, so that screenshots can be checked by the colour of a pixel.

Files (PNG, below DATA-ROOT/vexa/client/gui/combat/images/):
  victorybar_main        294 x 44 the bar's background (dark slate); the
                         sides' fills are drawn over its fill area
  victorybar_divider     4 x 17 the divider between the two fills (pale gold)
  objectives_flash       a strip of four 32 x 14 pieces of the objectives
                         button's flash, white at rising then falling
                         strength, between magenta separator lines (a bitmap
                         array: row 0 and the columns between the pieces)

Usage: makeVictoryBarArt.py DATA-ROOT"""
import os
import sys

import makeCombatHudArt

FLAT = {
    "victorybar_main": ((294, 44), "#23303a"),
    "victorybar_divider": ((4, 17), "#f2e2a0"),
}
# The objectives button's size; the pieces' strengths are the squad
# buttons' flash's.
FLASH_PIECE = (32, 14)


def draw(root):
    combat = os.path.join(root, "vexa", "client", "gui", "combat", "images")
    os.makedirs(combat, exist_ok=True)
    for name, (size, colour) in FLAT.items():
        makeCombatHudArt.flat(os.path.join(combat, name + ".png"), size, colour)
    makeCombatHudArt.flash_strip(os.path.join(combat, "objectives_flash.png"), FLASH_PIECE)


if __name__ == "__main__":
    draw(sys.argv[1])
