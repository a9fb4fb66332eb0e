"""The lobby chat's and the online window's pictures, drawn by makeArt.py
(which calls draw) with ImageMagick's `convert`, in the look of
makeLobbyArt.py's buttons (a flat rounded square in a colour of its own with
a white sign; "_i" the shared grey).

Files (PNG, below DATA-ROOT/vexa/client/gui/):
  combat/images/chat/channel_<battle|dialogue|main|cv|zone|private|help>_*
                                     32 x 27 the chat's channel tabs
  lobby/images/tab_<online|friends|ignored>_*
                                     32 x 27 the online window's tabs
  lobby/images/onlinelist_<ignore|unignore|addfriend|removefriend|unranked>_*
                                     20 x 20 the user lists' buttons
  lobby/images/status_<invalid|online|...|afk>
                                     12 x 12 a user's chat status: a dot in
                                     the status's colour
  images/race_<thul|nihilim|cov>     15 x 12 a user's race: a flat badge"""
import os

from makeLobbyArt import RIM, sign_button, state_buttons

CHANNELS = {
    "channel_battle": ("#a83232", "\u2694"),
    "channel_dialogue": ("#7d6a4f", "\u201c"),
    "channel_main": ("#3f7fbf", "M"),
    "channel_cv": ("#8a5fb0", "C"),
    "channel_zone": ("#3f9f6f", "Z"),
    "channel_private": ("#c08a2e", "\u2709"),
    "channel_help": ("#2e9fa8", "?"),
}
ONLINE_TABS = {
    "tab_online": ("#3f9f6f", "\u263a"),
    "tab_friends": ("#c08a2e", "\u2665"),
    "tab_ignored": ("#8a3f3f", "\u2298"),
}
LIST_BUTTONS = {
    "onlinelist_ignore": ("#b03a2e", "\u2298"),
    "onlinelist_unignore": ("#2e8b57", "\u2713"),
    "onlinelist_addfriend": ("#c08a2e", "+"),
    "onlinelist_removefriend": ("#7a5a2a", "\u2212"),
    "onlinelist_unranked": ("#5a6fb0", "\u2694"),
}
STATUSES = {
    "status_invalid": "#606060", "status_online": "#3fbf3f", "status_offline": "#808080",
    "status_playing": "#d04040", "status_requesting": "#e0a030", "status_rmission": "#c060c0",
    "status_mission": "#9040c0", "status_chat": "#40a0e0", "status_admin": "#f0f040",
    "status_afk": "#e07020",
}
RACES = {"race_thul": "#3f6fbf", "race_nihilim": "#9f3f3f", "race_cov": "#3f9f5f"}


def draw(root, convert):
    """Asks convert (makeArt.py's) for every picture of the chat and the lists."""
    gui = os.path.join(root, "vexa", "client", "gui")
    chat = os.path.join(gui, "combat", "images", "chat")
    lobby = os.path.join(gui, "lobby", "images")
    images = os.path.join(gui, "images")
    for folder in (chat, lobby, images):
        os.makedirs(folder, exist_ok=True)
    for name, (colour, sign) in CHANNELS.items():
        state_buttons(convert, chat, name, colour, sign, (32, 27), 15)
    for name, (colour, sign) in ONLINE_TABS.items():
        state_buttons(convert, lobby, name, colour, sign, (32, 27), 15)
    for name, (colour, sign) in LIST_BUTTONS.items():
        state_buttons(convert, lobby, name, colour, sign, (20, 20), 12)
    for name, colour in STATUSES.items():
        convert("-size", "12x12", "xc:none", "-fill", colour, "-stroke", "#202020",
                "-draw", "circle 5.5,5.5 5.5,1", os.path.join(lobby, name + ".png"))
    for name, colour in RACES.items():
        sign_button(convert, os.path.join(images, name), (15, 12), colour, RIM, "", 8)
