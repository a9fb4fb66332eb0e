#!/usr/bin/env python3
"""The precautions screen's pictures with ImageMagick's `convert`: each a
flat colour of its own, frames a coloured rim open inside, so that
screenshots can be checked by the colour of a pixel.

Files (PNG, below DATA-ROOT/vexa/client/gui/precautions/):
  precaution_background, tabbook_background, your_precautions_background,
  enemy_targets_background, precaution_info_background,
  target_info_background, player_background, enemy_background
                              64 x 64 the screen's backgrounds, drawn
                              stretched (BACKGROUNDS)
  identify_background         754 x 317 the identified-targets overlay
  identify_units, identify_abilities, identify_equipments
                              40 x 40 the overlay's row icons
  precaution_button_frame_progress  40 x 40 an enemy target's frame, open
                              inside (TARGET_FRAME)
  hilight_frame               388 x 192 the frame round the field on turn,
                              a 4-pixel rim (HILIGHT)
  timer_frame, timer_frame_disabled  142 x 74 the frame round portrait and
                              countdown, a 3-pixel rim
  detection_probability       77 x 26 the detection badge (BADGE)
  player_skipped, precaution_failed  40 x 40 large log icons
  logevent_inform, logevent_killed, logevent_disabled, logevent_debuffed
                              15 x 15 small log icons
and below DATA-ROOT/vexa/client/gui/combat/images/:
  building_owned              40 x 40 the log entries' icon until one is set
  squad_portrait_shade        40 x 40 a half-transparent dark shade

The slot frame over the overlay's icons is the army screens'
(makeArmyHqArt.py); the pages' own pictures are makePrecautionPanesArt.py's,
drawn from here too.

Usage: makePrecautionsArt.py DATA-ROOT"""
import os
import subprocess
import sys

import makePrecautionPanesArt

BACKGROUNDS = {
    "precaution_background": "#182028",
    "tabbook_background": "#283848",
    "your_precautions_background": "#304c30",
    "enemy_targets_background": "#4c3030",
    "precaution_info_background": "#30404c",
    "target_info_background": "#4c4030",
    "player_background": "#203c58",
    "enemy_background": "#582030",
}
IDENTIFY_BACKGROUND = "#3a2e4a"
IDENTIFY_ICONS = {"identify_units": "#c08030", "identify_abilities": "#3080c0",
                  "identify_equipments": "#80c030"}
TARGET_FRAME = "#b04040"
SHADE = "#00000080"
HILIGHT = "#f0e040"
HILIGHT_RIM = 4
TIMER_FRAME = "#a0a0b0"
TIMER_FRAME_DISABLED = "#505050"
BADGE = "#c03090"
LARGE_ICONS = {"player_skipped": "#909040", "precaution_failed": "#a02020"}
SMALL_ICONS = {"logevent_inform": "#40a0f0", "logevent_killed": "#f02020",
               "logevent_disabled": "#f0a020", "logevent_debuffed": "#a020f0"}
PLACEHOLDER = "#606870"


def convert(*args):
    subprocess.run(["convert", *args], check=True)


def flat(path, size, colour):
    convert("-size", "%dx%d" % size, "xc:" + colour, "PNG32:" + path + ".png")


def frame(path, size, colour, rim):
    """A rim of the colour round a transparent inside."""
    w, h = size
    convert("-size", "%dx%d" % size, "xc:none", "-fill", "none", "-stroke", colour,
            "-strokewidth", str(rim),
            "-draw", "rectangle %g,%g %g,%g" % (rim / 2 - 0.5, rim / 2 - 0.5, w - rim / 2 - 0.5,
                                                h - rim / 2 - 0.5),
            "PNG32:" + path + ".png")


def draw(root):
    folder = os.path.join(root, "vexa", "client", "gui", "precautions")
    combat = os.path.join(root, "vexa", "client", "gui", "combat", "images")
    for each in (folder, combat):
        os.makedirs(each, exist_ok=True)
    for name, colour in BACKGROUNDS.items():
        flat(os.path.join(folder, name), (64, 64), colour)
    flat(os.path.join(folder, "identify_background"), (754, 317), IDENTIFY_BACKGROUND)
    for name, colour in IDENTIFY_ICONS.items():
        flat(os.path.join(folder, name), (40, 40), colour)
    frame(os.path.join(folder, "precaution_button_frame_progress"), (40, 40), TARGET_FRAME, 2)
    frame(os.path.join(folder, "hilight_frame"), (388, 192), HILIGHT, HILIGHT_RIM)
    frame(os.path.join(folder, "timer_frame"), (142, 74), TIMER_FRAME, 3)
    frame(os.path.join(folder, "timer_frame_disabled"), (142, 74), TIMER_FRAME_DISABLED, 3)
    flat(os.path.join(folder, "detection_probability"), (77, 26), BADGE)
    for name, colour in LARGE_ICONS.items():
        flat(os.path.join(folder, name), (40, 40), colour)
    for name, colour in SMALL_ICONS.items():
        flat(os.path.join(folder, name), (15, 15), colour)
    flat(os.path.join(combat, "building_owned"), (40, 40), PLACEHOLDER)
    flat(os.path.join(combat, "squad_portrait_shade"), (40, 40), SHADE)
    makePrecautionPanesArt.draw(root)


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    draw(sys.argv[1])
