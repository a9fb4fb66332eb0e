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


if __name__ == "__main__":
    draw(sys.argv[1])
