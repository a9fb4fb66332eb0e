#!/usr/bin/env python3
"""The battle chat's pictures, with ImageMagick's `convert`: each one flat
colour of its own, so that screenshots can be checked by the colour of a
pixel. (The channel tabs are makeLobbyChatArt.py's.)

Files (PNG, below DATA-ROOT/vexa/):
  client/gui/combat/images/chat/chat_close[_p]
                                32 x 27 the chat's open/close button; "_p"
                                (pressed: the chat is open) a lighter shade
  client/gui/combat/images/dialog_event
                                40 x 40 the event queue's icon of new dialogue
  data/icons/units/square/<race><Captain|Civ>
                                40 x 40 dialogue portraits, named after the race
                                phrase of each language (PORTRAITS)

Usage: makeBattleChatArt.py DATA-ROOT"""
import os
import subprocess
import sys

OPEN_BUTTON = ("#5a7a3a", "#9fce6f")
DIALOG_EVENT = "#c080ff"
PORTRAIT_SIZE = (40, 40)
# Race phrase texts of the shipped languages (English and German) with the
# colours of their captain and civilian portraits.
PORTRAITS = {
    "Thul": ("#b04830", "#e0a090"),
    "Nihilim": ("#483080", "#a090d0"),
    "Covenant": ("#307a48", "#90d0a8"),
    "Bund": ("#2a6a40", "#80c098"),
}


def convert(*args):
    subprocess.run(["convert", *args], check=True)


def flat(path, size, colour):
    convert("-size", "%dx%d" % size, f"xc:{colour}", "PNG32:" + path)


def draw(root):
    combat = os.path.join(root, "vexa", "client", "gui", "combat", "images")
    chat = os.path.join(combat, "chat")
    squares = os.path.join(root, "vexa", "data", "icons", "units", "square")
    for folder in (chat, squares):
        os.makedirs(folder, exist_ok=True)
    flat(os.path.join(chat, "chat_close.png"), (32, 27), OPEN_BUTTON[0])
    flat(os.path.join(chat, "chat_close_p.png"), (32, 27), OPEN_BUTTON[1])
    flat(os.path.join(combat, "dialog_event.png"), (40, 40), DIALOG_EVENT)
    for race, (captain, civilian) in PORTRAITS.items():
        flat(os.path.join(squares, race + "Captain.png"), PORTRAIT_SIZE, captain)
        flat(os.path.join(squares, race + "Civ.png"), PORTRAIT_SIZE, civilian)


if __name__ == "__main__":
    draw(sys.argv[1])
