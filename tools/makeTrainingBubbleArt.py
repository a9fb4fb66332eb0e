#!/usr/bin/env python3
"""The pictures of the combat display's training overview and speech
bubbles with ImageMagick's `convert`: each picture one flat colour of its
own, so that screenshots can be checked by the colour of a pixel; frames are
open inside.

Files (PNG), below DATA-ROOT/vexa/client/gui/combat/images/:
  overview_type_stronghold.png, overview_type_tactical.png,
  overview_type_victory          32 x 32 a row's kind of action point
                                 (TYPE_ICONS; the first two named with their
                                 extension, as the rows load them)
  overview_progressframe         85 x 8 a rim round the progress bar, clear
                                 inside
  overview_action_<action>       16 x 16 the train and upgrade icons
                                 (ACTION_ICONS)
below DATA-ROOT/vexa/client/gui/images/:
  dialogue_point_b               19 x 19 the bubble's tail
  dialogue_corner_<ll|lr|ur|ul>  12 x 12 the bubble box's corners
  dialogue_vert_<l|r>            12 x 12 its left and right edges
  dialogue_horiz_<t|b>           12 x 12 its top and bottom edges
  dialogue_<side>                39 x 39 the off-screen arrows, one colour per
                                 side of the screen (ARROWS)

Usage: makeTrainingBubbleArt.py DATA-ROOT"""
import os
import subprocess
import sys

TYPE_ICONS = {
    "overview_type_stronghold.png": "#8040c0",
    "overview_type_tactical.png": "#4080c0",
    "overview_type_victory": "#e0c020",
}
ACTION_ICONS = {
    "overview_action_train": "#30b060",
    "overview_action_upgrade_lvl1": "#c06030",
    "overview_action_upgrade_lvl2": "#d07040",
    "overview_action_upgrade_lvl3": "#e08050",
}
PROGRESS_FRAME = ("overview_progressframe", (85, 8), "#b8995a")
TAIL = ("dialogue_point_b", (19, 19), "#f0f0e8")
BOX_PIECE = 12
BOX_RIM = "#e8e4d0"
BOX_PIECES = ["dialogue_corner_" + c for c in ("ll", "lr", "ur", "ul")] + \
    ["dialogue_vert_l", "dialogue_vert_r", "dialogue_horiz_t", "dialogue_horiz_b"]
ARROW_SIZE = 39
ARROWS = {
    "dialogue_ul": "#d03030", "dialogue_u": "#d08030", "dialogue_ur": "#c0c030",
    "dialogue_hl": "#30c030", "dialogue_hr": "#30c0c0",
    "dialogue_ll": "#3060d0", "dialogue_l": "#8030d0", "dialogue_lr": "#d030a0",
}


def convert(*args):
    """Writes 8-bit RGBA whatever the drawing holds."""
    subprocess.run(["convert", *args[:-1], "PNG32:" + args[-1]], check=True)


def file_name(path):
    return path if path.endswith(".png") else path + ".png"


def flat(path, size, colour):
    convert("-size", "%dx%d" % size, f"xc:{colour}", file_name(path))


def frame(path, size, rim):
    w, h = size
    convert("-size", f"{w}x{h}", "xc:none", "-fill", "none", "-stroke", rim,
            "-strokewidth", "1", "-draw", f"rectangle 0,0 {w - 1},{h - 1}", file_name(path))


def draw(root):
    combat = os.path.join(root, "vexa", "client", "gui", "combat", "images")
    images = os.path.join(root, "vexa", "client", "gui", "images")
    os.makedirs(combat, exist_ok=True)
    os.makedirs(images, exist_ok=True)
    for name, colour in TYPE_ICONS.items():
        flat(os.path.join(combat, name), (32, 32), colour)
    for name, colour in ACTION_ICONS.items():
        flat(os.path.join(combat, name), (16, 16), colour)
    name, size, rim = PROGRESS_FRAME
    frame(os.path.join(combat, name), size, rim)
    name, size, colour = TAIL
    flat(os.path.join(images, name), size, colour)
    for name in BOX_PIECES:
        flat(os.path.join(images, name), (BOX_PIECE, BOX_PIECE), BOX_RIM)
    for name, colour in ARROWS.items():
        flat(os.path.join(images, name), (ARROW_SIZE, ARROW_SIZE), colour)


if __name__ == "__main__":
    draw(sys.argv[1])
