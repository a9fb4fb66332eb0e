#!/usr/bin/env python3
"""The shape viewer in the real client under Xvfb: the client is started
with "--show" on the folder of the viewer's sample shape (a red bar drawn
by tools/makeViewerShapes.py) in a data root laid out from data/. Through
the X server the test clicks the viewer's Open button, the file list's
first row ("redbox.dts") and Load. A shot then has red pixels at the
canvas's centre (the orbited shape) and one background colour in the
view's corners; with the thread stopped (the Stop button) two shots agree;
after Play a later shot differs (the bar spins).

KEEP_SHOW_ROOT=1 keeps the folder of the run.
Usage: shapeViewerClientTest.py PATH-TO-THAUMARCHS PATH-TO-DSOC"""
import glob
import os
import re
import shutil
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.normpath(os.path.join(HERE, "..", ".."))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(SOURCE, "tools"))
from clientTimeLimit import compile_and_measure  # noqa: E402
from editorClientTest import Editor  # noqa: E402
from gladeHost import run_in_temporary_folder  # noqa: E402
from launchClientTest import read, wait_for  # noqa: E402

FOLDER = "vexa/data/shapes/viewer"
TOOLS = ("makeSounds.py", "makeEditorCursorArt.py", "makeGuiTreeArt.py", "makeViewerShapes.py")
# The editor's panel and button fills (editorGui.ed.cs).
BUTTON = (196, 196, 204)
PANEL_WIDTH = 220
DIALOG = (440, 320)


def lay_out(root):
    shutil.copytree(os.path.join(SOURCE, "data"), root)
    for tool in TOOLS:
        subprocess.run([sys.executable, os.path.join(SOURCE, "tools", tool), root], check=True,
                       stdout=subprocess.DEVNULL)


def is_red(p):
    return p[0] > 120 and p[1] < 60 and p[2] < 60


class Viewer(Editor):
    """The client on its Xvfb screen and the X input that drives it; the
    shots, waits and stop are the editor test's."""

    def __init__(self, client, root, limit):
        super().__init__(client, root, limit, arguments=("--show", FOLDER))

    def click_at(self, x, y):
        self.x.move(x, y)
        self.x.click()


# --- finding the screen in a shot ----------------------------------------------------------

def first_buttons(rows):
    """The first screen row crossing the panel's top buttons: (y, left,
    right) of its button fill, or None."""
    for y, row in enumerate(rows):
        xs = [x for x, p in enumerate(row) if tuple(p[:3]) == BUTTON]
        if len(xs) > 100:
            return y, min(xs), max(xs)
    return None


def view_corners(rows, view):
    x, y, w, h = view
    return [rows[y + dy][x + dx][:3] for dx, dy in ((10, 40), (10, h - 10), (w // 4, h - 10))]


def centre_block(rows, view, reach=6):
    x, y, w, h = view
    cx, cy = x + w // 2, y + h // 2
    return [rows[py][px][:3] for py in range(cy - reach, cy + reach + 1)
            for px in range(cx - reach, cx + reach + 1)]


def view_pixels(rows, view, right):
    """The view's pixels left of the panel (which starts at right)."""
    x, y, w, h = view
    return [tuple(p[:3]) for row in rows[y:y + h] for p in row[x:min(x + w, right)]]


# --- the run --------------------------------------------------------------------------------

def drive(viewer):
    viewer.wait_logged("Shape viewer open.", viewer.limit.scaled(120))
    # The window has settled when two shots show the panel's buttons in
    # one place.
    previous = []

    def settled(r):
        found = first_buttons(r)
        same = found is not None and bool(previous) and previous[-1] == found
        previous.append(found)
        return same
    rows = viewer.shot_until(settled, "the viewer's panel", viewer.limit.scaled(30))
    top, left, right = first_buttons(rows)
    # Open (the panel's first button): the dialog says where it stands.
    viewer.click_at(left + 30, top + 3)
    viewer.wait_logged("Shape viewer dialog at ", viewer.limit.scaled(30))
    said = re.search(r"Shape viewer dialog at (\d+) (\d+), view at (-?\d+) (-?\d+) (\d+) (\d+)\.",
                     read(viewer.console))
    dx, dy = int(said.group(1)), int(said.group(2))
    view = tuple(int(said.group(i)) for i in range(3, 7))
    files = (dx + 212 + 30, dy + 26 + 6)
    # Inside the Load button, clear of its caption.
    load = (dx + DIALOG[0] - 212 + 8, dy + DIALOG[1] - 28 + 6)
    viewer.shot_until(lambda r: tuple(r[load[1]][load[0]][:3]) == BUTTON,
                      "the open dialog", viewer.limit.scaled(30))
    viewer.click_at(*files)
    viewer.click_at(*load)
    viewer.wait_logged("Shape viewer loads redbox.dts.", viewer.limit.scaled(30))
    rows = viewer.shot_until(lambda r: all(is_red(p) for p in centre_block(r, view)),
                             "red at the centre", viewer.limit.scaled(60))
    corners = view_corners(rows, view)
    if any(is_red(p) for p in corners) or len(set(tuple(p) for p in corners)) != 1:
        viewer.fail("the view's corners are not one background colour: %s" % corners)
    # Stopped, the bar stands still; playing, it turns.
    row_y = top + 3 + 24
    viewer.click_at(right - 30, row_y)
    shots = [view_pixels(viewer.shoot(), view, left - 6)]

    def stands_still(_):
        shots.append(view_pixels(viewer.shoot(), view, left - 6))
        return shots[-1] == shots[-2]
    if not wait_for(lambda: stands_still(None), viewer.limit.scaled(30)):
        viewer.fail("the stopped shape still moves")
    still = shots[-1]
    if not any(is_red(p) for p in still):
        viewer.fail("the stopped shape is not drawn")
    viewer.click_at(left + 30, row_y)
    viewer.shot_until(lambda r: view_pixels(r, view, left - 6) != still,
                      "the bar turning after Play", viewer.limit.scaled(30))


def run(client, dsoc, base):
    root = os.path.join(base, "root")
    lay_out(root)
    scripts = glob.glob(os.path.join(root, "**", "*.cs"), recursive=True)
    limit = compile_and_measure(dsoc, scripts)
    viewer = Viewer(client, root, limit)
    try:
        drive(viewer)
    finally:
        viewer.stop()
    print("shape viewer client ok")


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    run_in_temporary_folder("shapeViewerClientTest.", "KEEP_SHOW_ROOT", run,
                            os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2]))
