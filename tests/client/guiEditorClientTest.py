#!/usr/bin/env python3
"""The GUI editor in the real client under Xvfb, driven through the X
server (mod guieditortest). The mod shows its screen (editMe.gui: a dark
blue page with one grey button); the test presses F10 and the GUI editor
opens on it. A click on the button selects it: a shot must show the eight
black 5 x 5 knobs outlined in white at the button's corners and edge
middles and the green guide lines from its left and top edges towards the
editing area's edges. The button is dragged 30 pixels to the right; the
inspector's row showing the button's text gets a new text typed with
Return; File, Save is picked from the menu bar. A reader of the saved file
(below) must find the button's "position" x grown by 30, its "text" the
typed one, the text around the object markers kept, and the compiled file
beside it. F9 makes the mod load the saved screen again: its button must
come back with the new text and place. F8 opens the debugger's source pane
on the loaded script with a breakpoint: a shot must show the red "#" in the
gutter of that line alone, its text red too, and a light "-" before the
other lines that hold code.

KEEP_GUI_EDITOR_ROOT=1 keeps the folder of the run.
Usage: guiEditorClientTest.py PATH-TO-THAUMARCHS PATH-TO-DSOC"""
import glob
import os
import re
import shutil
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.normpath(os.path.join(HERE, "..", ".."))
sys.path.insert(0, HERE)
from clientTimeLimit import compile_and_measure  # noqa: E402
from editorClientTest import Editor  # noqa: E402
from gladeHost import run_in_temporary_folder  # noqa: E402
from launchClientTest import read, start_xvfb, wait_for  # noqa: E402

MOD = "guieditortest"
SCREEN = MOD + "/editMe.gui"
NEW_TEXT = "Fresh words"
MOVE = 30
# The menu bar's fill (editorProfiles.ed.cs), which its drop-down lists share.
MENU_FILL = (212, 208, 200)
MENU_HEIGHT = 20


def lay_out(root):
    shutil.copytree(os.path.join(SOURCE, "data"), root)
    shutil.copytree(os.path.join(HERE, MOD), os.path.join(root, MOD))
    for tool in ("makeSounds.py", "makeLightingImages.py", "makeEditorCursorArt.py",
                 "makeGuiControlArt.py", "makeGuiContainerArt.py"):
        subprocess.run([sys.executable, os.path.join(SOURCE, "tools", tool), root], check=True,
                       stdout=subprocess.DEVNULL)


class Client(Editor):
    """The client on its Xvfb screen running the mod, and the X input that
    drives it (the mission editor test's helpers: logs, shots, stopping)."""

    def __init__(self, program, root, limit):
        self.root, self.limit = root, limit
        self.console = os.path.join(root, "console.log")
        self.xvfb, display = start_xvfb(root, limit.scaled(20))
        env = dict(os.environ, DISPLAY=display, SDL_VIDEODRIVER="x11", ALSOFT_DRIVERS="null",
                   ALSOFT_LOGLEVEL="0", XDG_CACHE_HOME=os.path.join(root, ".cache"))
        with open(os.path.join(root, "out.txt"), "w") as out:
            self.process = subprocess.Popen([program, "-m:" + MOD, limit.argument()], cwd=root,
                                            env=env, stdout=out, stderr=subprocess.STDOUT)
        os.environ["DISPLAY"] = display
        from xinput import XInput
        self.x = XInput()
        self.shots = 0

    def logged(self, text, seconds=30):
        self.wait_logged(text, self.limit.scaled(seconds))

    def last_place(self, label, seconds=30, condition=lambda place: True):
        """The numbers of the last "<label> x y w h" line the mod logged,
        once one meets the condition."""
        found = []

        def logged():
            lines = re.findall(r"^%s ([-\d ]+)$" % re.escape(label), read(self.console), re.M)
            if lines:
                found[:] = [[int(n) for n in lines[-1].split()]]
            return bool(found) and condition(found[0])
        if not wait_for(logged, self.limit.scaled(seconds)):
            self.fail("no %r line as wanted; the last: %s" % (label, found))
        return found[0]

    def shot_without(self, problems, what, seconds=30):
        """Shots until problems(rows) finds none; the last shot's rows."""
        found = [[], []]

        def shown():
            found[0] = self.shoot()
            found[1] = problems(found[0])
            return not found[1]
        if not wait_for(shown, self.limit.scaled(seconds)):
            self.fail("no shot showed %s: %s" % (what, "; ".join(found[1])))
        return found[0]

    def click_at(self, x, y):
        self.x.move(x, y)
        self.x.click()


# --- what the shots must show ------------------------------------------------------------

def near(pixel, colour, tolerance=40):
    return all(abs(int(a) - b) <= tolerance for a, b in zip(pixel, colour))


def knob_problems(rows, left, top, width, height):
    """The eight knobs around the rectangle: black 5 x 5 squares with a
    white outline one pixel out; and the green guides from its left and top
    edges towards the area's top and left."""
    right, bottom = left + width - 1, top + height - 1
    middle_x, middle_y = (left + right) >> 1, (top + bottom) >> 1
    problems = []
    for x, y in ((left, top), (left, middle_y), (left, bottom), (right, top), (right, middle_y),
                 (right, bottom), (middle_x, top), (middle_x, bottom)):
        inside = [rows[y + dy][x + dx] for dy in range(-2, 3) for dx in range(-2, 3)]
        outline = [rows[y + d][x - 3] for d in range(-3, 4)] + \
                  [rows[y + d][x + 3] for d in range(-3, 4)] + \
                  [rows[y - 3][x + d] for d in range(-3, 4)] + \
                  [rows[y + 3][x + d] for d in range(-3, 4)]
        if not all(near(p, (0, 0, 0), 10) for p in inside):
            problems.append("the knob at %d, %d is not black" % (x, y))
        if not all(near(p, (255, 255, 255), 10) for p in outline):
            problems.append("the knob at %d, %d has no white outline" % (x, y))
    for x, y, what in ((left - 12, top, "left of the top edge"), (left, top - 12, "above the left edge"),
                       (left - 12, bottom, "left of the bottom edge"),
                       (right, top - 12, "above the right edge")):
        p = rows[y][x]
        if not (p[1] > p[0] + 60 and p[1] > p[2] + 40):
            problems.append("no green guide %s (%d, %d is %s)" % (what, x, y, p))
    return problems


def menu_list_box(rows):
    """The File menu's drop-down list: (left, top, right, bottom) of the
    menu fill below the bar near the screen's left, or None."""
    hits = [(x, y) for y in range(MENU_HEIGHT + 1, 200) for x in range(0, 300)
            if near(rows[y][x], MENU_FILL, 6)]
    if len(hits) < 200:
        return None
    xs, ys = [x for x, _ in hits], [y for _, y in hits]
    return min(xs), min(ys), max(xs), max(ys)


def red(p):
    return p[0] > 150 and p[1] < 80 and p[2] < 80


def breakpoint_problems(rows, view, lines, broken, breakable):
    left, top, width, height = view
    row_height = height // lines
    problems = []
    for line in range(1, lines + 1):
        y0 = top + (line - 1) * row_height
        gutter = sum(1 for y in range(y0, y0 + row_height)
                     for p in rows[y][left + 4:left + 11] if red(p))
        text = sum(1 for y in range(y0, y0 + row_height)
                   for p in rows[y][left + 44:left + 200] if red(p))
        if line == broken and (gutter < 4 or text < 20):
            problems.append("line %d shows no red \"#\" and text (%d, %d red pixels)" %
                            (line, gutter, text))
        if line != broken and gutter:
            problems.append("line %d has red in its gutter" % line)
        marked = sum(1 for y in range(y0, y0 + row_height)
                     for p in rows[y][left + 4:left + 11] if min(p) > 150)
        if (line in breakable) != (marked > 0):
            problems.append("line %d %s a \"-\"" % (line, "lacks" if marked == 0 else "shows"))
    return problems


# --- the saved screen --------------------------------------------------------------------

def read_screen(path):
    """The saved button's position and text, and whether the text after the
    object markers was kept."""
    text = read(path)
    block = re.search(r"new GuiButtonCtrl\(EditMeButton\)\s*\{(.*?)\};", text, re.S)
    if not block:
        return None
    fields = dict((name.lower(), value) for name, value in
                  re.findall(r'^\s*(\w+)\s*=\s*"((?:[^"\\]|\\.)*)"\s*;', block.group(1), re.M))
    return fields, "// Kept after the screen." in text.split("//--- OBJECT WRITE END ---")[-1]


# --- the run -----------------------------------------------------------------------------

def select_and_drag(client):
    client.logged("check ready")
    client.x.move(900, 700)
    client.x.key("F10")
    client.logged("GUI editor shown on EditMeScreen")
    left, top, width, height = client.last_place("button at", condition=lambda p: p[0] > 100)
    client.click_at(left + width // 2, top + height // 2)
    client.x.move(600, 600)  # the pointer off the knobs
    client.shot_without(lambda rows: knob_problems(rows, left, top, width, height),
                      "the selected button's knobs and guides")
    client.x.move(left + width // 2, top + height // 2)
    client.x.button(True)
    for step in range(1, 7):
        client.x.move(left + width // 2 + step * MOVE // 6, top + height // 2)
    client.x.button(False)
    # The mod logs the place as it goes: the drag's end is the last one.
    wanted = [left + MOVE, top, width, height]
    client.last_place("button at", condition=lambda place: place == wanted)


def type_text(client):
    row = client.last_place("text row at")
    client.click_at(row[0] + row[2] // 2, row[1] + row[3] // 2)
    client.x.key("End")
    for _ in range(len("Press me") + 2):
        client.x.key("BackSpace")
    client.x.type_text(NEW_TEXT)
    client.x.key("Return")
    client.logged("button text " + NEW_TEXT)


def save(client):
    client.click_at(12, MENU_HEIGHT // 2)
    box = []

    def listed(rows):
        box[:] = [menu_list_box(rows)]
        return [] if box[0] else ["no drop-down list under the menu bar"]
    client.shot_without(listed, "the File menu's list")
    left, top, right, bottom = box[0]
    row_height = (bottom - top + 1 - 6) / 2
    client.click_at((left + right) // 2, int(top + 3 + row_height * 1.5))
    client.logged("Saved the screen to " + SCREEN + ".")
    path = os.path.join(client.root, SCREEN)
    saved = read_screen(path)
    if not saved:
        client.fail("the saved screen holds no EditMeButton:\n" + read(path))
    fields, kept = saved
    problems = []
    if fields.get("position") != "%d 120" % (100 + MOVE):
        problems.append("position %r, wanted %r" % (fields.get("position"), "%d 120" % (100 + MOVE)))
    if fields.get("text") != NEW_TEXT:
        problems.append("text %r, wanted %r" % (fields.get("text"), NEW_TEXT))
    if not kept:
        problems.append("the text after the object markers is gone")
    if not os.path.exists(path + ".dso"):
        problems.append("no compiled file beside the saved screen")
    if problems:
        client.fail("the saved screen: " + "; ".join(problems))


def reload_and_debug(client):
    client.x.key("F9")
    client.logged('check reloaded "%s" at %d 120' % (NEW_TEXT, 100 + MOVE))
    client.x.key("F8")
    left, top, width, height, lines = client.last_place("source view at")
    if lines * 10 > height:
        client.fail("the source view is %d pixels tall for %d lines" % (height, lines))
    # The comment and the function's head hold no code; the other lines but
    # the braces are breakable (line 4 shows its "#" instead).
    breakable = (5, 6, 7)
    client.shot_without(lambda rows: breakpoint_problems(rows, (left, top, width, height), lines, 4,
                                                         breakable),
                      "the breakpoint's line in the source pane")


def run(program, dsoc, base):
    root = os.path.join(base, "root")
    lay_out(root)
    scripts = glob.glob(os.path.join(root, "**", "*.cs"), recursive=True)
    limit = compile_and_measure(dsoc, scripts + [os.path.join(root, SCREEN)])
    client = Client(program, root, limit)
    try:
        select_and_drag(client)
        type_text(client)
        save(client)
        reload_and_debug(client)
    finally:
        client.stop()
    print("gui editor client ok")


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    run_in_temporary_folder("guiEditorClientTest.", "KEEP_GUI_EDITOR_ROOT", run,
                            os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2]))
