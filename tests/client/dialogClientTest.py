#!/usr/bin/env python3
"""A real client under Xvfb hosts the mission Glade (its data root laid out
with tools/makeBattleProps.py) for a stand-in game server of its own
(tests/client/dialoghosttest): once its battle is up the stand-in
describes a dialog action point (type 15, without a button text) and
activates it. The host's match sends the splash to its own client over the
battle connection, and the client's match opens the dialog's box. The
screen is shot with ImageMagick's import before and with the box: the box
dims the view around its panel, the panel's gold frame stands where the
mod says the panel is, and its title and message stand in their text
colours where the mod says those controls are. The mod's "check "
lines say that the box holds the record's heading and splash text and the
phrase "gui_ok" on its button. A click on the button through the X server
closes the box and makes the stand-in log exactly one report that the
player acknowledged the dialog (reason 4), before the peer time-out the
mod sends once the box has gone.
KEEP_DIALOG_ROOT=1 keeps the folder of the run.
Usage: dialogClientTest.py PATH-TO-THAUMARCHS PATH-TO-DSOC"""
import os
import re
import sys
import threading
import urllib.parse

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from gladeHost import hosted_glade, run_in_temporary_folder, shoot  # noqa: E402
from launchClientTest import fail, read  # noqa: E402
from lobbyClientTest import Pointer  # noqa: E402
from shotPixels import read_png  # noqa: E402

MOD = "dialoghosttest"
AP_ID = 7
HEADING = "Hear me, captain"
SPLASH = "Hold the bridge until dawn"
REPORT = "MATCHSTATE ActivationStateChanged ap=%d reason=4 value=0" % AP_ID
# The texts' colours (vexa/client/gui/kitProfiles.cs) and how near a pixel
# must come to count; fewer such pixels than TEXT_MIN: the text is not shown.
TITLE_COLOUR = (255, 232, 160)
MESSAGE_COLOUR = (236, 226, 196)
NEAR = 25
TEXT_MIN = 30
# The share of the panel's outline in its frame's gold at least.
FRAMED_MIN = 0.8
# The dimmed view around the panel is at most this share of its brightness
# before (the dimmer's alpha 140 of 255 leaves 0.45).
DIMMED_MAX = 0.7


def ok_phrase():
    """The English phrase "gui_ok" of the data root."""
    text = read(os.path.join(HERE, "..", "..", "data", "vexa", "system", "locale",
                             "locale_en.xml"))
    return re.search(r'<phrase id="gui_ok" text="([^"]*)"', text).group(1)


def place(lines, name):
    """x, y, width, height the mod gave with "place <name> ..."."""
    for line in lines:
        if line.startswith("place %s " % name):
            return tuple(int(float(v)) for v in line.split()[2:6])
    fail("the mod did not tell the place of the %s" % name)


def near_count(rows, box, colour):
    x, y, w, h = box
    return sum(1 for row in rows[y:y + h] for p in row[x:x + w]
               if all(abs(a - b) <= NEAR for a, b in zip(p[:3], colour)))


def frame_share(rows, box):
    """The share of the panel's outline, 1 and 2 pixels inside its place,
    in the frame's gold."""
    x, y, w, h = box
    ring = set()
    for inset in (1, 2):
        left, top, right, bottom = x + inset, y + inset, x + w - 1 - inset, y + h - 1 - inset
        ring |= {(c, r) for c in range(left, right + 1) for r in (top, bottom)}
        ring |= {(c, r) for r in range(top, bottom + 1) for c in (left, right)}
    gold = sum(1 for c, r in ring if rows[r][c][0] > 150 and rows[r][c][1] > 110 and
               rows[r][c][0] > rows[r][c][2] + 60)
    return gold / len(ring)


def brightness_outside(rows, box):
    x, y, w, h = box
    return sum(sum(p[:3]) for r, row in enumerate(rows) for c, p in enumerate(row)
               if not (x <= c < x + w and y <= r < y + h))


def console_lines(host):
    return read(host.console).replace("\r", "").splitlines()


def run(client, dsoc, base):
    stop = threading.Event()
    with hosted_glade(client, dsoc, base, MOD, 240) as glade:
        host, server, wait, logs = glade.host, glade.server, glade.wait, glade.logs
        try:
            host.wait_logged("dialog host ready", wait(90), *logs)
            before = read_png(shoot(host, "before.png", wait(30)))
            server.send("send action_point_info ap_type=15 ap_id=%d x=0 y=-60 splash=%s heading=%s" % (
                AP_ID, urllib.parse.quote(SPLASH), urllib.parse.quote(HEADING)))
            server.send("send action_point_activated ap_id=%d" % AP_ID)
            host.wait_logged("dialog shown ready", wait(60), *logs)
            shown = read_png(shoot(host, "dialog.png", wait(30)))
            lines = console_lines(host)
            title, message, panel = (place(lines, n) for n in ("title", "message", "panel"))
            # The title's line and the message's first lines, clear of the
            # panel's frame, whose gold comes near the title's colour.
            title_box = (title[0] + 8, title[1], title[2] - 16, 30)
            message_box = (message[0] + 8, message[1], message[2] - 16, 40)
            pixels = {"title": (near_count(before, title_box, TITLE_COLOUR),
                                near_count(shown, title_box, TITLE_COLOUR)),
                      "message": (near_count(before, message_box, MESSAGE_COLOUR),
                                  near_count(shown, message_box, MESSAGE_COLOUR))}
            outside = (brightness_outside(before, panel), brightness_outside(shown, panel))
            frame = (frame_share(before, panel), frame_share(shown, panel))
            aim = [line for line in lines if line.startswith("aim ok ")]
            if not aim:
                fail("the mod did not aim at the button", *logs)
            target = tuple(int(v) for v in aim[0].split()[2:4])
            os.environ["DISPLAY"] = ":" + read(os.path.join(host.root, "display.txt")).split()[0]
            from xinput import XInput
            size = (len(before[0]), len(before))
            if not Pointer(XInput(), host.console, stop, size).click(target, locked=False):
                fail("the pointer never reached the button", *logs)
            host.wait_logged("dialog closed ready", wait(60), *logs)
            server.wait(lambda line: line == "MATCHSTATE PeerTimeout", wait(60))
            reports = [line for line in server.seen if line.startswith("MATCHSTATE ActivationStateChanged")]
            checks = [line for line in console_lines(host) if line.startswith("check ")] + [
                "check title shown %s" % (pixels["title"][1] >= TEXT_MIN > pixels["title"][0]),
                "check message shown %s" % (pixels["message"][1] >= TEXT_MIN > pixels["message"][0]),
                "check panel framed %s" % (frame[1] >= FRAMED_MIN > frame[0]),
                "check view dimmed %s" % (outside[1] <= DIMMED_MAX * outside[0]),
                "check reports %s" % reports]
            expected = [
                "check dialog title " + HEADING, "check dialog message " + SPLASH,
                "check dialog button " + ok_phrase(), "check dialog closed 1",
                "check title shown True", "check message shown True", "check panel framed True",
                "check view dimmed True",
                "check reports %s" % [REPORT]]
            if checks != expected:
                fail("expected:\n%s\nlogged:\n%s\n(text pixels before, with the box: %s; the "
                     "panel's gold outline %s; brightness around the panel %s)" % (
                         "\n".join(expected), "\n".join(checks), pixels, frame, outside), *logs)
            print("dialog shown, acknowledged once (text pixels %s)" % pixels)
        finally:
            stop.set()


def main(client, dsoc):
    run_in_temporary_folder("dialogClientTest.", "KEEP_DIALOG_ROOT", run,
                            os.path.abspath(client), os.path.abspath(dsoc))


if __name__ == "__main__":
    main(*sys.argv[1:3])
