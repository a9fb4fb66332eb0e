#!/usr/bin/env python3
"""Draws the front end's pictures into a data root with ImageMagick's
`convert`: plain shapes, gradients and captions in the DejaVu faces, so the
project ships no borrowed art.

Usage: tools/makeArt.py DATA-ROOT
Files (PNG unless said, below DATA-ROOT/vexa/client/gui/):
  main_menu/title_screen/title_background      DXT1 DDS, 1280 x 800 (drawn at 1600 x 1000) night sky,
                                               moon, sea, island, title (what matters
                                               within x 175 to 1425 of the 1600)
  main_menu/title_screen/login_background      DXT5 DDS, 440 x 190 framed panel behind the login
  main_menu/title_screen/credits_background    1280 x 800 dusk gradient
  main_menu/title_screen/logo_alpha            DXT5 DDS, 800 x 600 the name in its middle, transparent
                                               around it (the loading screen centres it)
  main_menu/title_screen/<en|de>/<button>_n/_h/_d/_i
                                               167 x 50 captioned buttons: login,
                                               account, options, cinematic, credits,
                                               terms, quit, big_button_ok
  main_menu/images/createaccount_background    800 x 600 parchment panel
  main_menu/images/race_<thu|nih|cov>_background  800 x 600 tinted panels
  main_menu/images/button_race_<thu|nih|cov>_n/_h/_d/_i  163 x 39
  images/big_button_ok_n/_h/_d/_i              167 x 50
  images/loadingbar_l/_m/_r                    24 / 1 / 24 x 32 the loading bar's frame, open
                                               where the bar's fill shows (x from 17,
                                               y 9 to 22)
Files (PNG, below DATA-ROOT/vexa/client/materials/):
  warning                                      64 x 64 magenta and black checker of 8 x 8
                                               squares: what a surface without a material
                                               draws with
and the lobby's and army panes' pictures (makeLobbyArt.py,
makeWorldPaneArt.py, makeLobbyChatArt.py, makeArmyHqArt.py) and the outdoor scene's (makeOutdoorArt.py).
"""
import multiprocessing
import os
import subprocess
import sys

import ddsWriter
import makeArmyHqArt
import makeLobbyArt
import makeLobbyChatArt
import makeOutdoorArt
import makeWorldPaneArt

FONT = "DejaVu-Serif-Bold"
SANS = "DejaVu-Sans-Bold"

CAPTIONS = {
    "en": {"login": "Log in", "account": "New account", "options": "Options",
           "cinematic": "Cinematic", "credits": "Credits", "terms": "Terms of use",
           "quit": "Quit", "big_button_ok": "OK"},
    "de": {"login": "Anmelden", "account": "Neues Konto", "options": "Optionen",
           "cinematic": "Film", "credits": "Mitwirkende", "terms": "Nutzungsbedingungen",
           "quit": "Beenden", "big_button_ok": "OK"},
}

# Button states: fill top, fill bottom, border, text colour.
STATES = {
    "_n": ("#4a3b22", "#2a2114", "#b8995a", "#f0e2b6"),
    "_h": ("#6a5530", "#3a2d18", "#f0d490", "#fff4d0"),
    "_d": ("#2a2114", "#4a3b22", "#f0d490", "#d8c898"),
    "_i": ("#3a3a3a", "#262626", "#6a6a6a", "#8a8a8a"),
    "_p": ("#241c10", "#5a4828", "#fff0a0", "#fff4d0"),
}


# Every picture is one group of a few `convert` runs: starting ImageMagick
# and loading its fonts costs far more than drawing these pictures.
PENDING = []


def convert(*args):
    """Draws one picture: args are its `convert` arguments, the last one the
    file it goes to. Drawn by draw_pending."""
    PENDING.append(args)


def target(path):
    """What `convert` writes for a picture: a PNG as it is, a ".dds" picture
    as raw 8-bit RGBA beside it, which compress_pending encodes."""
    if path.endswith(".dds"):
        return ["-depth", "8", "-write", "RGBA:" + path + ".rgba"]
    return ["-write", "PNG32:" + path]


def draw_pending(runs=4):
    """Draws the pictures asked for, in a few `convert` runs side by side;
    each picture is a parenthesised group of its own settings, written as
    8-bit RGBA whatever its colours (the client shows no more than 8 bits a
    channel, and one format for all keeps its uploads alike)."""
    batches = [PENDING[at::runs] for at in range(runs)]
    processes = []
    for batch in filter(None, batches):
        command = ["convert", "-respect-parentheses"]
        for *steps, path in batch:
            command += ["(", *steps, *target(path), "+delete", ")"]
        processes.append(subprocess.Popen(command + ["-size", "1x1", "xc:none", "null:"]))
    failed = [process for process in processes if process.wait() != 0]
    PENDING.clear()
    if failed:
        sys.exit("makeArt: convert failed")
    compress_pending()


# The pictures stored block-compressed: path -> (width, height).
COMPRESSED = {}


def compressed(size, *args):
    """Draws one picture of the given size ("WxH") stored as a DXT1 (opaque)
    or DXT5 DDS file: the client reads and uploads it as it is, in an eighth
    or a quarter of its pixels' memory, where a PNG is inflated into fresh
    memory first. The last argument is the file's path without extension;
    a PNG of the same name, which loading would find first, is removed."""
    *steps, base = args
    width, height = (int(side) for side in size.split("x"))
    COMPRESSED[base + ".dds"] = (width, height)
    if os.path.exists(base + ".png"):
        os.remove(base + ".png")
    convert(*steps, base + ".dds")


def encode(job):
    path, (width, height) = job
    with open(path + ".rgba", "rb") as f:
        rgba = f.read()
    os.remove(path + ".rgba")
    with open(path, "wb") as f:
        f.write(ddsWriter.dds(width, height, rgba))


def compress_pending():
    if not COMPRESSED:
        return
    with multiprocessing.Pool(min(4, len(COMPRESSED))) as pool:
        pool.map(encode, COMPRESSED.items())
    COMPRESSED.clear()


def button(path, width, height, caption, state, pointsize):
    """A rounded button: the gradient is cut to the rounded shape (the
    corners stay transparent), then framed."""
    top, bottom, border, text = STATES[state]
    shape = f"roundrectangle 1,1 {width - 2},{height - 2} 8,8"
    args = ["-size", f"{width}x{height}", f"gradient:{top}-{bottom}", "-alpha", "set",
            "(", "-size", f"{width}x{height}", "xc:none", "-fill", "white", "-draw", shape, ")",
            "-compose", "DstIn", "-composite", "-compose", "Over",
            "-fill", "none", "-stroke", border, "-strokewidth", "2", "-draw", shape]
    if caption:
        args += ["-stroke", "none", "-fill", text, "-font", SANS, "-pointsize", str(pointsize),
                 "-gravity", "center", "-annotate", "+0+0", caption]
    convert(*args, path + state + ".png")


# The full-screen pictures are drawn on a 1600 x 1000 canvas and stored at
# 1280 x 800: a screen up to 1280 wide needs no more, and every start decodes
# and uploads the title picture before the title screen shows.
STORED_SIZE = "1280x800"


def title_background(path):
    """The title screen draws the picture as high as the screen and centred,
    so a screen narrower than 16:10 cuts its sides: at 5:4 only x 175 to
    1425 (of the 1600 drawn) shows. The moon stays inside that, above and
    right of the title."""
    compressed(STORED_SIZE, "-size", "1600x1000", "gradient:#0b1330-#24406a",
            "-fill", "#f4f1d010", "-draw", "circle 1330,95 1330,165",
            "-fill", "#f4f1d018", "-draw", "circle 1330,95 1330,150",
            "-fill", "#f4f1d0", "-draw", "circle 1330,95 1330,135",
            "-fill", "#0e2a44", "-draw", "rectangle 0,700 1600,1000",
            "-fill", "#1c3a2a", "-draw", "ellipse 520,720 420,90 180,360",
            "-fill", "#284a34", "-draw", "polygon 250,700 420,520 560,610 700,470 880,700",
            "-fill", "#d8c27a", "-font", FONT, "-pointsize", "120", "-gravity", "north",
            "-annotate", "+0+140", "THAUMARCHS",
            "-fill", "#a8b8d8", "-pointsize", "34", "-annotate", "+0+290",
            "the islands await their masters", "-resize", STORED_SIZE, path)


def login_background(path):
    compressed("440x190", "-size", "440x190", "xc:none", "-fill", "#101820d0", "-stroke",
               "#b8995a", "-strokewidth", "3", "-draw", "roundrectangle 2,2 437,187 14,14", path)


def loading_bar(path):
    """The frame around the loading bar's fill: a dark rounded band with a
    gold rim, its inside (rows 9 to 22) left open."""
    frame = ["-fill", "#101820", "-stroke", "#b8995a", "-strokewidth", "2"]
    # The bar draws its right piece one middle width past its end: a middle
    # of one pixel (stretched anyway) keeps the right cap but its last,
    # empty column on the bar.
    for piece, width, shape, channel in (
            ("_l", 24, "roundrectangle 1,1 40,30 10,10", "7x14+17+9"),
            ("_m", 1, "rectangle -2,1 3,30", "1x14+0+9"),
            ("_r", 24, "roundrectangle -17,1 21,30 10,10", "7x14+0+9")):
        convert("-size", f"{width}x32", "xc:none", *frame, "-draw", shape, "-alpha", "set",
                "-region", channel, "-alpha", "transparent", "+region", path + piece + ".png")


def plain_panel(path, top, bottom, label=None):
    """An 800 x 600 framed gradient. The label is written faintly in the free
    column of the home-island screen, between the race buttons (right edge at
    x 213) and the race text (from x 577): centred on x 455, at most about
    220 pixels wide."""
    args = ["-size", "800x600", f"gradient:{top}-{bottom}", "-fill", "none", "-stroke", "#b8995a",
            "-strokewidth", "4", "-draw", "rectangle 2,2 797,597"]
    if label:
        args += ["-stroke", "none", "-fill", "#ffffff30", "-font", FONT, "-pointsize", "48",
                 "-gravity", "center", "-annotate", "+55+0", label]
    convert(*args, path + ".png")


def main(root):
    gui = os.path.join(root, "vexa", "client", "gui")
    title = os.path.join(gui, "main_menu", "title_screen")
    images = os.path.join(gui, "main_menu", "images")
    shared = os.path.join(gui, "images")
    for folder in (title, images, shared):
        os.makedirs(folder, exist_ok=True)

    title_background(os.path.join(title, "title_background"))
    login_background(os.path.join(title, "login_background"))
    convert("-size", STORED_SIZE, "gradient:#2a1530-#c0704a",
            os.path.join(title, "credits_background.png"))
    compressed("800x600", "-size", "800x600", "xc:none", "-fill", "none", "-stroke", "#b8995a",
               "-strokewidth", "3", "-draw", "ellipse 400,300 330,95 0,360",
               "-stroke", "none", "-fill", "#d8c27a", "-font", FONT, "-pointsize", "80",
               "-gravity", "center", "-annotate", "+0-8", "THAUMARCHS",
               "-fill", "#a8b8d8", "-pointsize", "22", "-annotate", "+0+52",
               "~ islands of power ~", os.path.join(title, "logo_alpha"))
    for language, captions in CAPTIONS.items():
        folder = os.path.join(title, language)
        os.makedirs(folder, exist_ok=True)
        for name, caption in captions.items():
            # A long caption shrinks to fit 150 of the 167 pixels (DejaVu
            # Sans Bold runs about 0.7 of its size a character).
            size = 20 if len(caption) <= 14 else min(15, int(150 / (0.7 * len(caption))))
            for state in STATES:
                button(os.path.join(folder, name), 167, 50, caption, state, size)

    plain_panel(os.path.join(images, "createaccount_background"), "#3a3024", "#1c1812")
    for key, (top, label) in {"thu": ("#3a2418", "Thul"), "nih": ("#221a3a", "Nihilim"),
                              "cov": ("#183a2a", "Covenant")}.items():
        plain_panel(os.path.join(images, f"race_{key}_background"), top, "#101010", label)
        for state in STATES:
            button(os.path.join(images, f"button_race_{key}"), 163, 39, label, state, 18)

    for state in STATES:
        button(os.path.join(shared, "big_button_ok"), 167, 50, "OK", state, 20)
    loading_bar(os.path.join(shared, "loadingbar"))
    makeLobbyArt.draw(root, convert)
    makeWorldPaneArt.draw(root, convert)
    makeLobbyChatArt.draw(root, convert)

    materials = os.path.join(root, "vexa", "client", "materials")
    os.makedirs(materials, exist_ok=True)
    squares = [f"rectangle {x},{y} {x + 7},{y + 7}" for y in range(0, 64, 8)
               for x in range(0, 64, 8) if (x + y) % 16 == 0]
    convert("-size", "64x64", "xc:#000000", "-fill", "#ff00ff",
            *[arg for square in squares for arg in ("-draw", square)],
            os.path.join(materials, "warning.png"))
    makeArmyHqArt.draw(root, convert)
    makeOutdoorArt.draw(root, convert)
    draw_pending()


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    main(sys.argv[1])
