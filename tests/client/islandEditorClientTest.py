#!/usr/bin/env python3
"""The island connections editor in the real client under Xvfb: the client
is started with "--islands" (in place of the title screen) in a fresh
working folder holding a data root laid out from data/ with the generators
(the islands, their islands file and the editor's mesh shapes among them),
and the mod islandeditortest tells where the panel, its buttons and the
island's territories are drawn. Through the X server (xinput.py; the mouse
is locked to the window, so each move is checked against the cursor the
mod reports; the cursor starts in the middle of the screen) the test:

1. clicks Open, which opens the first island of the islands file;
2. clicks territory A (the editor selects it for editing) and then
   territory B (B becomes one of A's neighbours); the console tells
   "Material (ID: <id>)." for each;
3. shoots the screen: A is tinted green (selected), B orange (a neighbour
   under the mouse), a third territory C keeps the ground's own colours;
   the panel lies at the top right, 300 pixels wide, and shows its own
   pictures, not the view beside it; the tooltip stands 32
   pixels right of the cursor, shown, over its dark background;
4. presses F8 (edit mode ends) and clicks Save, which the mod answers with
   Yes ($Platform::messageBoxAnswer): "island_connections.xml" appears in
   the working folder, and Python's own XML reader finds B among A's
   neighbours, B's list unchanged (empty) and no other link;
5. quits (F12): the editor writes "islandautosave.tmp" as it closes, with
   the same link.

KEEP_ISLAND_EDITOR_ROOT=1 keeps the folder of the run.
Usage: islandEditorClientTest.py PATH-TO-THAUMARCHS PATH-TO-DSOC"""
import glob
import os
import re
import shutil
import subprocess
import sys
import threading
import xml.etree.ElementTree as ElementTree

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.normpath(os.path.join(HERE, "..", ".."))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(SOURCE, "tools"))
from clientTimeLimit import compile_and_measure  # noqa: E402
from gladeHost import run_in_temporary_folder  # noqa: E402
from launchClientTest import fail, read, start_xvfb, wait_for  # noqa: E402
from lobbyClientTest import Pointer  # noqa: E402
from shotPixels import png_complete, read_png  # noqa: E402
import makeIslandShapes  # noqa: E402
import modelViewerClientTest  # noqa: E402

MOD = "islandeditortest"
TOOLS = ("makeArt.py", "makeSounds.py", "makeIslandShapes.py", "makeIslandEditorArt.py",
         "makeHeroShapes.py")
# The screen (the layout's resolution).
SIZE = (1024, 768)
PANEL_WIDTH = 300
# The island the editor opens first: the islands file's first entry.
FIRST_ISLAND = "pve/patria"
SAVED = "island_connections.xml"
AUTOSAVE = "islandautosave.tmp"
# Clicks land this far below a territory's joint: on the stone clearing
# round it, off the figure that may stand on the joint.
BELOW_JOINT = 12
# A territory the clicks may use lies this far inside the view's edges.
MARGIN = 80
# Half the side of the square of ground whose colours are checked.
PATCH = 4
TOOLTIP_OFFSET = 32


def lay_out(root):
    """The model viewer's layout with this mod, the shared steps beside it
    and the joints of the first island's territories."""
    modelViewerClientTest.lay_out(root, MOD, TOOLS)
    for shared in ("steps.cs", "cursorReport.cs"):
        shutil.copy(os.path.join(HERE, "common", shared), os.path.join(root, MOD))
    centres = makeIslandShapes.tile_centres()
    with open(os.path.join(root, MOD, "joints.cs"), "w") as joints:
        joints.write("// Where the first island's territories have their joints (the test wrote it).\n")
        joints.write("$IslandTest::Joints = %d;\n" % len(centres))
        for key, (x, y) in sorted(centres.items()):
            z = makeIslandShapes.height(x, y)
            joints.write('$IslandTest::Joint[%d] = "%g %g %g";\n' % (key, x, y, z))


class Run:
    """The client's console and the answers of the mod."""

    def __init__(self, root, limit, process):
        self.console = os.path.join(root, "console.log")
        self.out = os.path.join(root, "out.txt")
        self.limit, self.process = limit, process

    def lines(self):
        return read(self.console).replace("\r", "").splitlines()

    def told(self, prefix, after=0):
        """The words after the prefix of the first line from index after
        on that starts with it; fails when the mod never tells it."""
        found = []

        def look():
            found[:] = [line for line in self.lines()[after:] if line.startswith(prefix)]
            return bool(found) or self.process.poll() is not None
        wait_for(look, self.limit.seconds)
        if not found:
            self.fail("the mod did not tell \"%s\"" % prefix.strip())
        return [int(word) if re.match(r"^-?\d+$", word) else word for word in found[0][len(prefix):].split()]

    def picked(self, material, after):
        """Waits for the console's "Material (ID: <material>)." after the
        line index; fails when another material is picked first."""
        pattern = re.compile(r"Material \(ID: (-?\d+)\)\.")
        seen = []

        def look():
            seen[:] = [int(m.group(1)) for line in self.lines()[after:] for m in [pattern.search(line)] if m]
            return bool(seen) or self.process.poll() is not None
        wait_for(look, self.limit.scaled(30))
        if seen[:1] != [material]:
            self.fail("a click on territory %d picked %s" % (material, seen or "nothing"))

    def fail(self, message):
        fail(message, self.out, self.console)


def stop_when(process, seconds):
    """An event set once the client has ended or the time is up: the
    pointer's waits end with it."""
    stop = threading.Event()

    def watch():
        wait_for(lambda: process.poll() is not None, seconds)
        stop.set()
    threading.Thread(target=watch, daemon=True).start()
    return stop


def choose_territories(places, panel_left):
    """Three territories drawn well inside the view, left of the panel, in
    id order: A, B and C."""
    inside = [key for key, (x, y) in sorted(places.items())
              if MARGIN <= x <= panel_left - MARGIN and MARGIN <= y <= SIZE[1] - MARGIN]
    return inside[:3]


def patch_colour(rows, at):
    """The mean colour of the square of ground round the point."""
    x0, y0 = at
    pixels = [rows[y][x] for y in range(y0 - PATCH, y0 + PATCH + 1)
              for x in range(x0 - PATCH, x0 + PATCH + 1)]
    return tuple(sum(p[c] for p in pixels) / len(pixels) for c in range(3))


def median_colour(rows, box):
    x0, y0, x1, y1 = box
    pixels = sorted(sum(rows[y][x]) for y in range(y0, y1) for x in range(x0, x1))
    middle = pixels[len(pixels) // 2]
    return next(rows[y][x] for y in range(y0, y1) for x in range(x0, x1) if sum(rows[y][x]) == middle)


def tint_problems(rows, targets, places, a, b, c):
    """A selected: green over the others; B a neighbour under the mouse:
    orange (red over green over blue), both where they were clicked; C
    untinted: neither, on the stone clearing round its joint."""
    problems = []
    ca, cb = (patch_colour(rows, targets[key]) for key in (a, b))
    cc = patch_colour(rows, places[c])
    if not (ca[1] > ca[0] + 40 and ca[1] > ca[2] + 40):
        problems.append("territory %d (selected) is not tinted green: %s" % (a, ca))
    if not (cb[0] > cb[1] + 25 and cb[1] > cb[2] + 15):
        problems.append("territory %d (neighbour under the mouse) is not tinted orange: %s" % (b, cb))
    if cc[1] > cc[0] + 40 or cc[0] > cc[1] + 25:
        problems.append("territory %d (neither) is tinted: %s" % (c, cc))
    return problems


def panel_problems(rows, panel):
    """The panel at the top right, 300 wide, its five sections stacked;
    its header section (the file commands) shows its own pictures across
    its width, unlike the view just left of it."""
    x, y, width, height = panel
    problems = []
    if (x, y, width) != (SIZE[0] - PANEL_WIDTH, 0, PANEL_WIDTH) or height < 100:
        problems.append("the panel lies at %s, not at the right %d pixels wide" % (panel, PANEL_WIDTH))
        return problems
    header = median_colour(rows, (x + 4, 4, x + width - 4, 60))
    view = median_colour(rows, (x - 24, 4, x - 4, 60))
    if sum(abs(p - q) for p, q in zip(header, view)) < 60:
        problems.append("the panel's header shows %s, like the view beside it (%s)" % (header, view))
    return problems


def tooltip_problems(rows, tooltip, cursor, background):
    x, y, width, height, visible = tooltip
    problems = []
    if visible != 1 or (x, y) != (cursor[0] + TOOLTIP_OFFSET, cursor[1]) or width < 40 or height < 20:
        problems.append("the tooltip is %s, not shown %d pixels right of the cursor %s" %
                        (tooltip, TOOLTIP_OFFSET, cursor))
        return problems
    inside = median_colour(rows, (x + 2, y + 2, min(x + width - 2, SIZE[0]), min(y + height - 2, SIZE[1])))
    if sum(abs(p - q) for p, q in zip(inside, background)) > 60:
        problems.append("the tooltip shows %s, not its background %s" % (inside, background))
    return problems


def links_of(path, island):
    """Territory id -> neighbour ids of the island's zone in a zone file."""
    document = ElementTree.parse(path).getroot()
    zones = [zone for zone in document.findall("zone") if zone.get("filename") == island]
    if len(zones) != 1:
        return None
    return {int(territory.get("id")): [int(n.get("id")) for n in territory.findall("neighbor")]
            for territory in zones[0].findall("territory")}


def link_problems(path, a, b):
    what = os.path.basename(path)
    try:
        links = links_of(path, FIRST_ISLAND)
    except (OSError, ElementTree.ParseError) as error:
        return ["%s cannot be read: %s" % (what, error)]
    if links is None:
        return ["%s has not one zone of the island %s" % (what, FIRST_ISLAND)]
    problems = []
    if b not in links.get(a, []):
        problems.append("%s: %d is not among the neighbours of %d: %s" % (what, b, a, links.get(a)))
    if links.get(b) != []:
        problems.append("%s: the list of %d changed: %s" % (what, b, links.get(b)))
    others = {key: value for key, value in links.items() if key != a and value}
    if links.get(a) != [b] or others:
        problems.append("%s holds other links: %s" % (what, links))
    return problems


def saved_complete(path):
    try:
        ElementTree.parse(path)
        return True
    except (OSError, ElementTree.ParseError):
        return False


def shoot(root, display, limit):
    path = os.path.join(root, "editor.png")
    subprocess.run(["import", "-display", display, "-window", "root", "PNG24:" + path],
                   check=True, timeout=limit.scaled(30))
    if not wait_for(lambda: png_complete(path), limit.scaled(10)):
        fail("the shot is not complete")
    return read_png(path)


def play(run, root, display):
    """The clicks and keys; the shot, the territories A, B, C with their
    click targets, the cursor and the tooltip at the shot, and the panel."""
    os.environ["DISPLAY"] = display
    from xinput import XInput
    x = XInput()
    stop = stop_when(run.process, run.limit.seconds)
    pointer = Pointer(x, run.console, stop, SIZE, ask_key="F7")
    panel = run.told("check panel ")
    open_button = run.told("check open ")
    save_button = run.told("check save ")
    # The editor starts with the cursor in the middle (the locked mouse
    # moves it from there), not in a corner that pans the view away.
    middle = (SIZE[0] // 2, SIZE[1] // 2)
    if pointer.cursor() != middle:
        run.fail("the cursor does not start in the middle %s" % (middle,))
    if not pointer.click(open_button):
        run.fail("the cursor never reached the Open button")
    # Once the cursor is reported again, the click is in.
    if pointer.cursor() is None:
        run.fail("the client ended after the Open click")
    start = len(run.lines())
    x.key("F9")
    run.told("check territories told", start)
    places = {}
    for line in run.lines()[start:]:
        if line.startswith("check territory "):
            key, px, py = (int(word) for word in line.split()[2:5])
            places[key] = (px, py)
    chosen = choose_territories(places, panel[0])
    if len(chosen) < 3:
        run.fail("fewer than three territories are drawn inside the view: %s" % places)
    a, b, c = chosen
    targets = {key: (px, py + BELOW_JOINT) for key, (px, py) in places.items()}
    for key in (a, b):
        start = len(run.lines())
        if not pointer.click(targets[key]):
            run.fail("the cursor never reached territory %d" % key)
        run.picked(key, start)
    # The tooltip as of the last cursor report (the cursor on B).
    start = len(run.lines())
    if pointer.cursor() != targets[b]:
        run.fail("the cursor left territory %d" % b)
    tooltip = run.told("check tooltip ", start)
    rows = shoot(root, display, run.limit)
    x.key("F8")
    if not pointer.click(save_button):
        run.fail("the cursor never reached the Save button")
    saved = os.path.join(root, SAVED)
    if not wait_for(lambda: saved_complete(saved), run.limit.scaled(30)):
        run.fail("Save wrote no readable %s" % SAVED)
    x.key("F12")
    if not wait_for(lambda: run.process.poll() is not None, run.limit.scaled(60)):
        run.fail("the client did not quit")
    return rows, (a, b, c), places, targets, tooltip, panel


def run_test(client, dsoc, base):
    root = os.path.join(base, "root")
    lay_out(root)
    limit = compile_and_measure(dsoc, glob.glob(os.path.join(root, "**", "*.cs"), recursive=True))
    xvfb, display = start_xvfb(root, limit.scaled(20))
    env = dict(os.environ, DISPLAY=display, SDL_VIDEODRIVER="x11", ALSOFT_DRIVERS="null",
               ALSOFT_LOGLEVEL="0", XDG_CACHE_HOME=os.path.join(root, ".cache"))
    try:
        with open(os.path.join(root, "out.txt"), "w") as output:
            process = subprocess.Popen([client, "--islands", "-m:" + MOD, limit.argument()], cwd=root,
                                       env=env, stdout=output, stderr=subprocess.STDOUT)
        run = Run(root, limit, process)
        try:
            rows, (a, b, c), places, targets, tooltip, panel = play(run, root, display)
        finally:
            process.kill()
            process.wait()
    finally:
        xvfb.kill()
        xvfb.wait()
    picture = read_png(os.path.join(root, "vexa", "client", "gui", "images", "innerbg.png"))
    background = median_colour(picture, (0, 0, len(picture[0]), len(picture)))
    problems = tint_problems(rows, targets, places, a, b, c)
    problems += panel_problems(rows, panel)
    problems += tooltip_problems(rows, tooltip, targets[b], background)
    problems += link_problems(os.path.join(root, SAVED), a, b)
    problems += link_problems(os.path.join(root, AUTOSAVE), a, b)
    if problems:
        fail("; ".join(problems), run.console)
    print("island editor client ok: territories %d then %d linked, saved and autosaved" % (a, b))


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    run_in_temporary_folder("islandEditorClientTest.", "KEEP_ISLAND_EDITOR_ROOT", run_test,
                            os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2]))
