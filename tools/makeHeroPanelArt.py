"""The hero panel's pictures with ImageMagick's `convert`, each kind in a
flat colour of its own, so that screenshots can be checked by the colour of
a pixel. Frames are open inside: what lies under them shows through.

Files (PNG, below DATA-ROOT/vexa/client/gui/combat/images/):
  thpanel/thpanel_panel          63 x 415 the column (violet, gold rim), open
                                 where the summon button (0, 5, 56 x 56) and
                                 the purchase lock (6, 384, 26 x 26) lie, since
                                 the panel draws it after them
  thpanel/thpanel_summon_n/_h/_d/_i
                                 56 x 56 the summon button: a blue disc
  thpanel/tribute_frame          76 x 22 a gold frame round the tribute
  thpanel/thpanel_divider        18 x 31 a gold bar between a row's buttons
  thpanel/thpanel_background     31 x 31 a consumable button's dark ground
  thpanel/thpanel_font_shade     31 x 31 a dark patch behind the stock count
                                 (x 21 to 29, y 18 to 29), clear elsewhere
  thpanel/thpanel_hilight        31 x 31 a white frame (pointer over it)
  thpanel/thpanel_depressed      31 x 31 a dark frame (pressed)
  thpanel/purchaselock_locked    26 x 26 the lock shut (red)
  thpanel/purchaselock_unlocked  26 x 26 the lock open (green)
  thpanel/purchaselock_hilight   26 x 26 a white frame
  thpanel/locked_animation       a bitmap array of four 26 x 26 red veils
  thpanel/activated_animation, summon_animation
                                 bitmap arrays of four 56 x 56 rings
  autocast_round_animation, autocast_square_animation
                                 bitmap arrays of four 40 x 40 rings, squares
  small_frame_default, small_frame_gold
                                 31 x 31 a consumable button's frames
  dialog_event                   32 x 32 a notice's icon
  portrait_buttons/Thaumarch     40 x 40 the hero's portrait
Below DATA-ROOT/vexa/client/gui/: port, 25 x 25 a consumable's place-holder.
Below DATA-ROOT/vexa/data/icons/items/: icon_<type id> of the consumables of
CONSUMABLE_ICONS, 36 x 36 one flat colour each (the stand-in's consumables).

Usage: makeHeroPanelArt.py DATA-ROOT"""
import os
import subprocess
import sys

PANEL = "#3a2c4a"
RIM = "#b8995a"
SUMMON = "#3070c0"
LOCKED, UNLOCKED = "#a02828", "#28a040"
BUTTON_GROUND = "#1a1a22"
# The consumables' icons by item type id (matchplayer.CONSUMABLES).
CONSUMABLE_ICONS = {7: "#3c64c8", 8: "#3ca050", 9: "#c8a03c"}
# The places the panel's children take (the panel's own layout).
SUMMON_BOX = (0, 5, 56, 56)
LOCK_BOX = (6, 384, 26, 26)


def convert(*args):
    """Writes 8-bit RGBA whatever the drawing holds."""
    subprocess.run(["convert", *args[:-1], "PNG32:" + args[-1]], check=True)


def flat(path, size, colour):
    convert("-size", "%dx%d" % size, f"xc:{colour}", path + ".png")


def frame(path, size, rim, width=2):
    w, h = size
    convert("-size", f"{w}x{h}", "xc:none", "-fill", "none", "-stroke", rim,
            "-strokewidth", str(width), "-draw", f"rectangle 1,1 {w - 2},{h - 2}", path + ".png")


def panel(path):
    """The column with a gold rim, cleared over the summon button and the
    lock."""
    args = ["-size", "63x415", f"xc:{PANEL}", "-fill", "none", "-stroke", RIM,
            "-strokewidth", "2", "-draw", "rectangle 1,1 61,413", "-alpha", "set"]
    for x, y, w, h in (SUMMON_BOX, LOCK_BOX):
        args += ["-region", f"{w}x{h}+{x}+{y}", "-alpha", "transparent", "+region"]
    convert(*args, path + ".png")


def disc(path, size, fill, rim):
    edge = size - 1
    convert("-size", f"{size}x{size}", "xc:none", "-fill", fill, "-stroke", rim,
            "-strokewidth", "2", "-draw", f"circle {edge / 2},{edge / 2} {edge / 2},1",
            path + ".png")


def animation(path, size, colour, shape):
    """A bitmap array (magenta lines between the clear frames) of four
    frames, the shape fading out."""
    w, h = size
    width = 1 + 4 * (w + 1)
    args = ["-size", f"{width}x{h + 2}", "xc:none", "-fill", "#ff00ff",
            "-draw", f"rectangle 0,0 {width - 1},0", "-draw", f"rectangle 0,{h + 1} {width - 1},{h + 1}"]
    args += [arg for index in range(5)
             for arg in ("-draw", f"rectangle {index * (w + 1)},0 {index * (w + 1)},{h + 1}")]
    args += ["-fill", "none", "-strokewidth", "3"]
    for index, alpha in enumerate(("c0", "90", "60", "30")):
        left = 1 + (w + 1) * index
        args += ["-stroke", colour + alpha]
        if shape == "ring":
            args += ["-draw", f"circle {left + w // 2},{1 + h // 2} {left + w // 2},4"]
        else:
            args += ["-draw", f"rectangle {left + 2},3 {left + w - 3},{h - 2}"]
    convert(*args, path + ".png")


def draw(root):
    gui = os.path.join(root, "vexa", "client", "gui")
    combat = os.path.join(gui, "combat", "images")
    thpanel = os.path.join(combat, "thpanel")
    portraits = os.path.join(combat, "portrait_buttons")
    items = os.path.join(root, "vexa", "data", "icons", "items")
    for folder in (thpanel, portraits, items):
        os.makedirs(folder, exist_ok=True)

    panel(os.path.join(thpanel, "thpanel_panel"))
    for state, (fill, rim) in {"_n": (SUMMON, RIM), "_h": ("#4080d0", "#f0d490"),
                               "_d": ("#204c90", RIM), "_i": (SUMMON, "#808080")}.items():
        disc(os.path.join(thpanel, "thpanel_summon" + state), 56, fill, rim)
    frame(os.path.join(thpanel, "tribute_frame"), (76, 22), RIM)
    convert("-size", "18x31", "xc:none", "-fill", RIM, "-draw", "rectangle 8,3 9,27",
            os.path.join(thpanel, "thpanel_divider.png"))
    flat(os.path.join(thpanel, "thpanel_background"), (31, 31), BUTTON_GROUND)
    convert("-size", "31x31", "xc:none", "-fill", "#00000080", "-draw", "rectangle 21,18 29,29",
            os.path.join(thpanel, "thpanel_font_shade.png"))
    frame(os.path.join(thpanel, "thpanel_hilight"), (31, 31), "#ffffff")
    frame(os.path.join(thpanel, "thpanel_depressed"), (31, 31), "#202020")
    frame(os.path.join(thpanel, "purchaselock_locked"), (26, 26), LOCKED, 4)
    frame(os.path.join(thpanel, "purchaselock_unlocked"), (26, 26), UNLOCKED, 4)
    frame(os.path.join(thpanel, "purchaselock_hilight"), (26, 26), "#ffffff")
    animation(os.path.join(thpanel, "locked_animation"), (26, 26), "#ff4040", "square")
    animation(os.path.join(thpanel, "activated_animation"), (56, 56), "#f0d490", "ring")
    animation(os.path.join(thpanel, "summon_animation"), (56, 56), "#ffffff", "ring")
    animation(os.path.join(combat, "autocast_round_animation"), (40, 40), "#f0d490", "ring")
    animation(os.path.join(combat, "autocast_square_animation"), (40, 40), "#f0d490", "square")
    frame(os.path.join(combat, "small_frame_default"), (31, 31), RIM)
    frame(os.path.join(combat, "small_frame_gold"), (31, 31), "#ffd700", 3)
    disc(os.path.join(combat, "dialog_event"), 32, "#d0b060", RIM)
    disc(os.path.join(portraits, "Thaumarch"), 40, SUMMON, RIM)
    flat(os.path.join(gui, "port"), (25, 25), "#404040")
    for type_id, colour in CONSUMABLE_ICONS.items():
        flat(os.path.join(items, "icon_%d" % type_id), (36, 36), colour)


if __name__ == "__main__":
    draw(sys.argv[1])
