"""The pictures of the precautions screen's pages (buttons, panes, effect
rows) with ImageMagick's `convert`, each kind in a flat colour of its own so
that screenshots can be checked by the colour of a pixel; frames are open
inside.

Files (PNG, below DATA-ROOT/vexa/client/gui/precautions/):
  precaution_button_frame_brons, _gold, _silver   40 x 40 a targeted, an
      untargeted and a group precaution's frame (bronze, gold, silver rim)
  precaution_button_progress_frame     7 x 40 the frame round a target's chance bar
  info_targeted, info_untargeted, info_group, info_cost   40 x 40 the precaution
      information's targeting and cost signs
  info_kill, info_disable_army, info_disable_ability, info_disable_equipment,
  info_debuff   22 x 22 the effect rows' signs
The default frame and the pressed veil are the army screens'
(makeArmyHqArt.py); the enemy target's frame and the portrait shade the
screen's own art script's (makePrecautionsArt.py), which draws these too.

Usage: makePrecautionPanesArt.py DATA-ROOT (or draw(root) from the screen's art script)"""
import os
import subprocess
import sys

FRAMES = {"precaution_button_frame_brons": "#b0703a", "precaution_button_frame_gold": "#f0c030",
          "precaution_button_frame_silver": "#c8ccd4"}
SIGNS = {"info_targeted": "#d04040", "info_untargeted": "#40a0d0", "info_group": "#60c060",
         "info_cost": "#e0c040"}
EFFECTS = {"info_kill": "#a01818", "info_disable_army": "#d08020", "info_disable_ability": "#3050d0",
           "info_disable_equipment": "#8050b0", "info_debuff": "#40a040"}


def convert(*args):
    subprocess.run(["convert", *args], check=True)


def open_frame(path, width, height, colour, rim=3):
    """A rim of the colour round a clear inside."""
    convert("-size", f"{width}x{height}", "xc:none", "-fill", "none", "-stroke", colour,
            "-strokewidth", str(rim), "-draw",
            f"rectangle {rim // 2},{rim // 2} {width - 1 - rim // 2},{height - 1 - rim // 2}",
            "PNG32:" + path + ".png")


def flat(path, size, colour):
    convert("-size", f"{size}x{size}", f"xc:{colour}", "PNG32:" + path + ".png")


def draw(root):
    folder = os.path.join(root, "vexa", "client", "gui", "precautions")
    os.makedirs(folder, exist_ok=True)
    for name, colour in FRAMES.items():
        open_frame(os.path.join(folder, name), 40, 40, colour)
    open_frame(os.path.join(folder, "precaution_button_progress_frame"), 7, 40, "#808890", 1)
    for name, colour in SIGNS.items():
        flat(os.path.join(folder, name), 40, colour)
    for name, colour in EFFECTS.items():
        flat(os.path.join(folder, name), 22, colour)


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    draw(sys.argv[1])
