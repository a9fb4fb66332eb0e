"""The assembly panes' pictures with ImageMagick's `convert`, each kind in a
flat colour of its own, so that screenshots can be checked by the colour of
a pixel.

Files (PNG, below DATA-ROOT/vexa/client/gui/combat/images/):
  overview_type_stronghold   16 x 16 a stronghold's marker on the minimap (red)
  overview_type_tactical     16 x 16 a tactical location's marker (cyan)
  overview_type_victory      16 x 16 a victory location's marker (gold)
  squad_stat_meleespeed      16 x 14 the melee speed row's sign
  squad_stat_rangespeed      16 x 14 the ranged speed row's sign
The assembly's other pictures (slot frames, stat signs, the inactive veil)
are the army headquarters' (makeArmyHqArt.py, makeLobbyArt.py).

Usage: makeAssemblyArt.py DATA-ROOT"""
import os
import subprocess
import sys

MARKERS = {"overview_type_stronghold": "#e02020", "overview_type_tactical": "#20c8e8",
           "overview_type_victory": "#f0d020"}
MARKER_SIZE = 16
STAT_SIGNS = {"squad_stat_meleespeed": "#c08040", "squad_stat_rangespeed": "#40a0c0"}


def convert(*args):
    subprocess.run(["convert", *args], check=True)


def marker(path, colour):
    """A filled disc with a dark rim on a clear square."""
    edge = MARKER_SIZE - 1
    convert("-size", f"{MARKER_SIZE}x{MARKER_SIZE}", "xc:none", "-fill", colour, "-stroke", "#202020",
            "-draw", f"circle {edge / 2},{edge / 2} {edge / 2},1", "PNG32:" + path)


def stat_sign(path, colour):
    """Two chevrons: a speed."""
    convert("-size", "16x14", "xc:none", "-fill", "none", "-stroke", colour, "-strokewidth", "2",
            "-draw", "polyline 2,2 7,7 2,12", "-draw", "polyline 8,2 13,7 8,12", "PNG32:" + path)


def draw(root):
    combat = os.path.join(root, "vexa", "client", "gui", "combat", "images")
    os.makedirs(combat, exist_ok=True)
    for name, colour in MARKERS.items():
        marker(os.path.join(combat, name + ".png"), colour)
    for name, colour in STAT_SIGNS.items():
        stat_sign(os.path.join(combat, name + ".png"), colour)


if __name__ == "__main__":
    draw(sys.argv[1])
