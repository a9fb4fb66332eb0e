#!/usr/bin/env python3
"""The mission editor in the real client under Xvfb: the client is started
with "--edit" on a copy of the mission Glade (a ".mis" beside a hilly
terrain of its own, tools/makeTerrain.py's hills with the glade's ground),
in a data root laid out from data/ with the generators, the editor's
cursors among them. Through the X server the test presses F11 (the editor
screen shows: the object creator's two groups as rows in the groups' dark
red), clicks the first group's expand box (its three items show in the
items' dark blue), clicks the first item (a new Sun goes into the mission)
and presses ctrl-s, then F11 again (the creator has gone). The saved
".mis" must hold the mission's objects and the new Sun between its object
markers, the text around them kept; the saved ".ter", read strictly, must
hold the copy's heights, materials and alpha maps. A second run on a mission file that is not there
logs an error naming it and starts the way to the title screen.

With the TerrainEditor class in the build the test also holds the left
button over the view's middle with "raiseHeight" (the brush's red outline
shows there first) for a second before saving: then the saved heights are
raised under the brush and equal everywhere else. A build without the class
says so and skips that part.

KEEP_EDITOR_ROOT=1 keeps the folder of the run.
Usage: editorClientTest.py PATH-TO-THAUMARCHS PATH-TO-DSOC"""
import glob
import os
import re
import shutil
import signal
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.normpath(os.path.join(HERE, "..", ".."))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(SOURCE, "tools"))
import makeTerrain  # noqa: E402
from clientTimeLimit import compile_and_measure  # noqa: E402
from gladeHost import run_in_temporary_folder  # noqa: E402
from launchClientTest import fail, read, start_xvfb, wait_for  # noqa: E402
from shotPixels import png_complete, read_png  # noqa: E402

MISSION = "vexa/data/missions/editcopy.mis"
TERRAIN = "vexa/data/missions/editcopy.ter"
GROUND = "vexa/data/missions/glade_ground.png"
BEGIN = "//--- OBJECT WRITE BEGIN ---"
END = "//--- OBJECT WRITE END ---"
KEPT = "// kept after the objects"
TOOLS = ("makeSounds.py", "makeLightingImages.py", "makeBattleProps.py", "makeEditorCursorArt.py",
         "makeGuiContainerArt.py", "makeWorldEditorHandleArt.py", "makeGuiTreeArt.py")
# The creator tree's look (editorGui.ed.cs and the tree's own colours).
TREE_FILL = (236, 233, 216)
ROW = 11
GROUP_RED = (128, 0, 0)
ITEM_BLUE = (0, 0, 128)


def lay_out(root):
    shutil.copytree(os.path.join(SOURCE, "data"), root)
    for tool in TOOLS:
        subprocess.run([sys.executable, os.path.join(SOURCE, "tools", tool), root], check=True,
                       stdout=subprocess.DEVNULL)
    with open(os.path.join(SOURCE, "data", "vexa", "data", "missions", "glade.cs")) as glade:
        text = glade.read()
    text = text.replace("vexa/data/missions/glade.ter", TERRAIN)
    if TERRAIN not in text or "new SimGroup(MissionGroup)" not in text:
        fail("the glade names no terrain file to replace or has no mission group")
    # A mission file keeps its objects between the markers that saving
    # writes them between; the text around them stays.
    at = text.index("new SimGroup(MissionGroup)")
    text = text[:at] + BEGIN + "\n" + text[at:] + END + "\n" + KEPT + "\n"
    with open(os.path.join(root, MISSION), "w") as copy:
        copy.write(text)
    makeTerrain.write_hills(os.path.join(root, TERRAIN), [GROUND])
    with open(os.path.join(root, TERRAIN), "rb") as original:
        return makeTerrain.read_file(original.read())


class Editor:
    """The client on its Xvfb screen and the X input that drives it."""

    def __init__(self, client, root, limit, mission=MISSION, arguments=None):
        self.root, self.limit = root, limit
        self.console = os.path.join(root, "console.log")
        self.xvfb, display = start_xvfb(root, limit.scaled(20))
        env = dict(os.environ, DISPLAY=display, SDL_VIDEODRIVER="x11", ALSOFT_DRIVERS="null",
                   ALSOFT_LOGLEVEL="0", XDG_CACHE_HOME=os.path.join(root, ".cache"))
        with open(os.path.join(root, "out.txt"), "w") as out:
            self.process = subprocess.Popen([client, *(arguments or ("--edit", mission))], cwd=root, env=env,
                                            stdout=out, stderr=subprocess.STDOUT)
        os.environ["DISPLAY"] = display
        from xinput import XInput
        self.x = XInput()
        self.shots = 0

    def wait_logged(self, text, seconds):
        if not wait_for(lambda: text in read(self.console), seconds):
            self.fail("the client did not log %r" % text)

    def fail(self, message):
        fail(message, os.path.join(self.root, "out.txt"), self.console)

    def shoot(self):
        self.shots += 1
        path = os.path.join(self.root, "shot%d.png" % self.shots)
        partial = path + ".part.png"
        subprocess.run(["import", "-display", os.environ["DISPLAY"], "-window", "root",
                        "PNG24:" + partial], check=True, timeout=self.limit.scaled(30))
        os.rename(partial, path)
        if not png_complete(path):
            self.fail("the shot %s is not complete" % path)
        return read_png(path)

    def shot_until(self, condition, what, seconds):
        """Shots until condition(rows) holds; the last shot's rows."""
        found = []

        def shown():
            found[:] = [self.shoot()]
            return condition(found[0])
        if not wait_for(shown, seconds):
            self.fail("no shot showed %s" % what)
        return found[0]

    def stop(self):
        if self.process.poll() is None:
            self.process.send_signal(signal.SIGCONT)
            self.process.kill()
            self.process.wait()
        self.xvfb.terminate()
        self.xvfb.wait()


# --- the creator tree in a shot ----------------------------------------------------------

def tree_box(rows):
    """The creator tree's fill: (left, top, right, bottom) of its largest
    rectangle, or None."""
    hits = [(x, y) for y, row in enumerate(rows) for x, p in enumerate(row)
            if tuple(p[:3]) == TREE_FILL]
    if len(hits) < 1000:
        return None
    xs, ys = [x for x, _ in hits], [y for _, y in hits]
    return min(xs), min(ys), max(xs), max(ys)


def rows_in(rows, box, colour):
    """The tree rows holding at least three pixels near that colour."""
    left, top, right, bottom = box
    counts = {}
    for y in range(top, bottom + 1):
        for p in rows[y][left:right + 1]:
            if all(abs(int(a) - b) <= 40 for a, b in zip(p[:3], colour)):
                counts[(y - top) // ROW] = counts.get((y - top) // ROW, 0) + 1
    return sorted(r for r, n in counts.items() if n >= 3)


def tree_rows(rows):
    box = tree_box(rows)
    if not box:
        return None, [], []
    return box, rows_in(rows, box, GROUP_RED), rows_in(rows, box, ITEM_BLUE)


# --- the brush ----------------------------------------------------------------------

def red_outline_pixels(rows, centre, reach=120):
    cx, cy = centre
    return sum(1 for y in range(cy - reach, cy + reach) for p in rows[y][cx - reach:cx + reach]
               if p[0] > 200 and p[1] < 60 and p[2] < 60)


def raise_under_brush(editor, view_centre):
    """The brush's outline under the mouse, then a second's stroke."""
    editor.x.move(*view_centre)
    editor.shot_until(lambda rows: red_outline_pixels(rows, view_centre) > 40,
                      "the brush's red outline", editor.limit.scaled(30))
    editor.x.button(True, pause=1.0)
    editor.x.button(False)


def check_raised(original, saved):
    changed = [i for i in range(makeTerrain.POINTS) if saved[i] != original[i]]
    if not changed:
        return "no height changed under the brush"
    lower = [i for i in changed if saved[i] < original[i]]
    xs = [i % makeTerrain.SIZE for i in changed]
    ys = [i // makeTerrain.SIZE for i in changed]
    if lower:
        return "%d heights went down" % len(lower)
    # A 5 x 5 brush, with room for the pointer settling on a neighbour.
    if max(xs) - min(xs) > 6 or max(ys) - min(ys) > 6:
        return "heights changed outside the brush: x %d..%d, y %d..%d" % (
            min(xs), max(xs), min(ys), max(ys))
    return None


# --- the run ------------------------------------------------------------------------

def check_mission(text):
    """The saved objects between the markers, once, with the text around
    them kept; the terrain file named as it is or beside the mission."""
    problems = []
    if text.count(BEGIN) != 1 or text.count(END) != 1 or KEPT not in text.split(END)[-1]:
        problems.append("the saved mission does not keep one object part and the text after it")
    for needed in ("new SimGroup(MissionGroup)", "new TerrainBlock(GladeTerrain)",
                   "new Sun(GladeSun)", "new fxTreeReplicator(GladeTrees)"):
        if text.count(needed) != 1:
            problems.append("the saved mission holds %s %d times" % (needed, text.count(needed)))
    named = re.findall(r'terrainFile\s*=\s*"([^"]*)"', text)
    if named not in ([TERRAIN], ["./" + os.path.basename(TERRAIN)]):
        problems.append("the saved terrain block names %s" % named)
    if len(re.findall(r"new Sun\(", text)) != 2:
        problems.append("the saved mission does not hold the created Sun beside the glade's")
    return problems


def check_terrain(original, path, raised):
    try:
        with open(path, "rb") as f:
            saved = makeTerrain.read_file(f.read())
    except (OSError, ValueError) as error:
        return ["the saved terrain does not read: %s" % error]
    problems = []
    if saved["names"] != original["names"] or saved["alphas"] != original["alphas"]:
        problems.append("the saved terrain's materials differ")
    if raised:
        problem = check_raised(original["heights"], saved["heights"])
        if problem:
            problems.append(problem)
    elif saved["heights"] != original["heights"]:
        problems.append("the saved terrain's heights differ")
    return problems


def drive(editor, original):
    editor.wait_logged("The mission editor is ready", editor.limit.scaled(120))
    editor.x.key("F11")
    editor.wait_logged("Editor shown.", editor.limit.scaled(30))
    box, red, blue = tree_rows(editor.shot_until(lambda rows: len(tree_rows(rows)[1]) == 2,
                                                 "the creator's two groups",
                                                 editor.limit.scaled(30)))
    if red != [0, 1] or blue:
        editor.fail("the collapsed creator shows red rows %s and blue rows %s" % (red, blue))
    left, top = box[0], box[1]
    editor.x.move(left + 6, top + 5)
    editor.x.click()
    box, red, blue = tree_rows(editor.shot_until(lambda rows: len(tree_rows(rows)[2]) == 3,
                                                 "the first group's items",
                                                 editor.limit.scaled(30)))
    # The clicked group is selected (the highlight colour); the second stays red.
    if red != [4] or blue != [1, 2, 3]:
        editor.fail("the expanded creator shows red rows %s and blue rows %s" % (red, blue))
    editor.x.move(left + 2 * ROW + 10, top + ROW + 5)
    editor.x.click()
    editor.wait_logged("Created Sun", editor.limit.scaled(30))
    raised = "no class TerrainEditor" not in read(editor.console)
    if raised:
        raise_under_brush(editor, ((left - 4) // 2, 384))
    else:
        print("skipped: the brush outline and the raised heights (this build has no class "
              "TerrainEditor)")
    editor.x.hold("Control_L")
    editor.x.key("s")
    editor.x.hold("Control_L", down=False)
    editor.wait_logged("Saved the mission to " + MISSION, editor.limit.scaled(30))
    if "Saved the terrain to " + TERRAIN not in read(editor.console):
        editor.fail("the terrain was not saved")
    editor.x.key("F11")
    editor.wait_logged("Editor hidden.", editor.limit.scaled(30))
    editor.shot_until(lambda rows: tree_box(rows) is None, "the view without the editor",
                      editor.limit.scaled(30))
    problems = check_mission(read(os.path.join(editor.root, MISSION)))
    problems += check_terrain(original, os.path.join(editor.root, TERRAIN), raised)
    if problems:
        editor.fail("; ".join(problems))


def check_missing_mission(client, root, limit):
    """A mission file that is not there: an error naming it, then the
    title screen's way as without "--edit"."""
    console = os.path.join(root, "console.log")
    env = dict(os.environ, SDL_VIDEODRIVER="offscreen", ALSOFT_DRIVERS="null", ALSOFT_LOGLEVEL="0",
               XDG_CACHE_HOME=os.path.join(root, ".cache"))
    with open(os.path.join(root, "out.txt"), "w") as out:
        process = subprocess.Popen([client, "--edit", "vexa/data/missions/nosuch.mis"], cwd=root,
                                   env=env, stdout=out, stderr=subprocess.STDOUT)
    try:
        said = wait_for(lambda: "ui/mainMenu/frontEnd.cs" in read(console), limit.scaled(120))
        text = read(console)
    finally:
        process.kill()
        process.wait()
    if not said or "there is no mission file vexa/data/missions/nosuch.mis" not in text:
        fail("a missing mission did not lead to its error and the title screen's start",
             os.path.join(root, "out.txt"), console)


def run(client, dsoc, base):
    root = os.path.join(base, "root")
    original = lay_out(root)
    scripts = glob.glob(os.path.join(root, "**", "*.cs"), recursive=True)
    limit = compile_and_measure(dsoc, scripts)
    editor = Editor(client, root, limit)
    try:
        drive(editor, original)
    finally:
        editor.stop()
    check_missing_mission(client, root, limit)
    print("editor client ok")


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    run_in_temporary_folder("editorClientTest.", "KEEP_EDITOR_ROOT", run,
                            os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2]))
