#!/usr/bin/env python3
"""The building field's and the process queue's pictures with ImageMagick's
`convert`: each picture one flat colour of its own, so that screenshots can
be checked by the colour of a pixel; frames are open inside.

Files (PNG, below DATA-ROOT/vexa/client/gui/combat/images/):
  building_neutral, building_enemy_owned
                          198 x 56 the field's backgrounds of a building
                          without owner (grey) and of another player's (red);
                          the own building's, building_owned, is drawn by
                          makePrecautionsArt.py (a flat place-holder colour)
  building_upgrade_lv1..3 40 x 40 the badge over the portrait: a frame in
                          bronze, silver and gold
  buildings/<type>[race]  40 x 40 the portraits of the building types
                          (Stronghold, Tactical, Victory location), without
                          owner and for the races 1 to 3 (BUILDING_TYPES)
  portrait_buttons/<icon> 40 x 40 the unit offers and queued spawns of the
                          stand-in's unit types (UNIT_ICONS)
  Upgrade<id>_<race>_0<level>
                          40 x 40 the upgrade offers of the stand-in's
                          upgrades (its names "Upgrade<id>")
  tactical_<race>_0<level>, stronghold_<race>_0<level>
                          40 x 40 a queued upgrade's picture (but for
                          tactical_cov_03, which makeCombatHudArt.py draws)

Usage: makeBuildingFieldArt.py DATA-ROOT"""
import os
import shutil
import subprocess
import sys

BACKGROUNDS = {"building_neutral": "#6a6a6a", "building_enemy_owned": "#8c2020"}
BADGES = {1: "#a0642c", 2: "#c0c0c8", 3: "#e0b428"}
# Each type's colour; a race darkens it by a step.
BUILDING_TYPES = {"Stronghold": (200, 120, 40), "Tactical": (40, 140, 200), "Victory location": (200, 40, 170)}
RACES = (1, 2, 3)
RACE_WORDS = ("thul", "nih", "cov")
UNIT_ICONS = {"icon_pikemen": "#c03090", "icon_archers": "#30a0c0", "icon_riders": "#a0c030"}
UPGRADE_IDS = (1, 2, 3, 4)
LEVELS = (1, 2, 3, 4)
# Drawn by makeCombatHudArt.py, whose picture the event queue's tests know.
DRAWN_ELSEWHERE = {"tactical_cov_03"}
ICON = (40, 40)


def convert(*args):
    """Writes 8-bit RGBA whatever the drawing holds."""
    subprocess.run(["convert", *args[:-1], "PNG32:" + args[-1]], check=True)


def flat(path, size, colour):
    convert("-size", "%dx%d" % size, f"xc:{colour}", path + ".png")


def frame(path, size, rim, width=3):
    w, h = size
    convert("-size", f"{w}x{h}", "xc:none", "-fill", "none", "-stroke", rim,
            "-strokewidth", str(width), "-draw", f"rectangle 1,1 {w - 2},{h - 2}", path + ".png")


def shade(rgb, step):
    """The colour a step darker (race 1 one step, ...)."""
    return "#%02x%02x%02x" % tuple(max(0, c - 30 * step) for c in rgb)


class Icons:
    """Flat 40 x 40 icons, each in a colour of its own: one colour step per
    icon, and a colour drawn once is copied for the next file of it."""

    def __init__(self):
        self.drawn = {}
        self.count = 0

    def next_colour(self):
        self.count += 1
        n = self.count
        return "#%02x%02x%02x" % (40 + (n * 53) % 200, 40 + (n * 97) % 200, 40 + (n * 151) % 200)

    def draw(self, path, colour=None):
        colour = colour or self.next_colour()
        if colour in self.drawn:
            shutil.copyfile(self.drawn[colour], path + ".png")
            return
        flat(path, ICON, colour)
        self.drawn[colour] = path + ".png"


def draw(root):
    combat = os.path.join(root, "vexa", "client", "gui", "combat", "images")
    buildings = os.path.join(combat, "buildings")
    portraits = os.path.join(combat, "portrait_buttons")
    for folder in (buildings, portraits):
        os.makedirs(folder, exist_ok=True)

    for name, colour in BACKGROUNDS.items():
        flat(os.path.join(combat, name), (198, 56), colour)
    for level, rim in BADGES.items():
        frame(os.path.join(combat, "building_upgrade_lv%d" % level), ICON, rim)
    icons = Icons()
    for kind, rgb in BUILDING_TYPES.items():
        icons.draw(os.path.join(buildings, kind), shade(rgb, 0))
        for race in RACES:
            icons.draw(os.path.join(buildings, kind + str(race)), shade(rgb, race))
    for name, colour in UNIT_ICONS.items():
        icons.draw(os.path.join(portraits, name), colour)
    for word in RACE_WORDS:
        for level in LEVELS:
            for upgrade in UPGRADE_IDS:
                icons.draw(os.path.join(combat, "Upgrade%d_%s_0%d" % (upgrade, word, level)))
            for kind in ("tactical", "stronghold"):
                name = "%s_%s_0%d" % (kind, word, level)
                if name not in DRAWN_ELSEWHERE:
                    icons.draw(os.path.join(combat, name))


def main(argv):
    if len(argv) != 2:
        sys.stderr.write(__doc__ + "\n")
        return 2
    draw(argv[1])
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
