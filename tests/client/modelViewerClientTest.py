#!/usr/bin/env python3
"""The model viewer in the real client under Xvfb: the client is started
with "--models" (in place of the title screen) on a data root laid out from
data/ with the generators, the soldier's shape among them, and the test mod
modelviewtest sets the viewer to four soldiers five apart. The mod logs
where each model's feet lie on the screen; in the shot of the whole screen
(ImageMagick's import) each of the four stands there as a figure (pixels
unlike the empty view's background just above its feet), the four stand in
two columns of two (the models 0 and 1 share a column on the screen, 2 and
3 another, the columns apart), and between the two columns lies only
background. The viewer's panels show along the top.

KEEP_VIEWER_ROOT=1 keeps the folder of the run.
Usage: modelViewerClientTest.py PATH-TO-THAUMARCHS PATH-TO-DSOC"""
import glob
import os
import shutil
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.normpath(os.path.join(HERE, "..", ".."))
sys.path.insert(0, HERE)
from clientTimeLimit import compile_and_measure  # noqa: E402
from gladeHost import run_in_temporary_folder  # noqa: E402
from launchClientTest import fail, read, start_xvfb, wait_for  # noqa: E402
from shotPixels import png_complete, read_png  # noqa: E402

MOD = "modelviewtest"
TOOLS = ("makeSounds.py", "makeLightingImages.py", "makeSoldier.py", "makeHeroShapes.py",
         "makeViewerArt.py")
MODELS = 4
# How far above a model's feet its figure is looked for (pixels), and how
# many pixels unlike the background make a figure.
FIGURE_RISE = 40
FIGURE_HALF_WIDTH = 12
FIGURE_PIXELS = 12
# The row and column steps on the screen agree for both rows and columns
# within this many pixels (the perspective), and each step is longer than
# MIN_STEP.
STEP_REACH = 6
MIN_STEP = 15
# The ground's axes: this many red pixels at least.
AXIS_PIXELS = 20


def lay_out(root, mod=MOD, tools=TOOLS):
    """The data root: data/, the mod's folder and what the tools draw, at
    a resolution of 1024 x 768."""
    shutil.copytree(os.path.join(SOURCE, "data"), root)
    shutil.copytree(os.path.join(HERE, mod), os.path.join(root, mod))
    for tool in tools:
        subprocess.run([sys.executable, os.path.join(SOURCE, "tools", tool), root], check=True,
                       stdout=subprocess.DEVNULL)
    with open(os.path.join(root, "vexa", "system", "preferences.xml"), "w") as prefs:
        prefs.write('<?xml version="1.0" encoding="UTF-8"?>\n<settings><video><resolution>'
                    '1024 768</resolution></video></settings>\n')


def differs(pixel, background):
    return sum(abs(int(a) - b) for a, b in zip(pixel[:3], background)) > 30


def figure_pixels(rows, feet, background):
    x0, y0 = feet
    return sum(1 for y in range(max(0, y0 - FIGURE_RISE), min(len(rows), y0 + 3))
               for x in range(max(0, x0 - FIGURE_HALF_WIDTH), min(len(rows[0]), x0 + FIGURE_HALF_WIDTH))
               if differs(rows[y][x], background))


def background_of(rows, places):
    """The view's empty colour: the most common colour of the rows between
    the panels and the check box (below every model's figure)."""
    counts = {}
    lowest = max(y for _, y in places) + 10
    for y in range(lowest, min(len(rows) - 40, lowest + 60)):
        for x in range(0, len(rows[0]), 4):
            colour = tuple(int(c) for c in rows[y][x][:3])
            counts[colour] = counts.get(colour, 0) + 1
    return max(counts, key=counts.get)


def near(a, b, reach):
    return abs(a[0] - b[0]) <= reach and abs(a[1] - b[1]) <= reach


def background_between(rows, a, b, background):
    """Pixels unlike the background in a thin box above the point half-way
    between two feet."""
    x, y = (a[0] + b[0]) // 2, (a[1] + b[1]) // 2
    return sum(1 for yy in range(y - FIGURE_RISE // 2, y) for xx in range(x - 2, x + 3)
               if differs(rows[yy][xx], background))


def check_shot(rows, places):
    background = background_of(rows, places)
    problems = []
    for index, feet in enumerate(places):
        found = figure_pixels(rows, feet, background)
        if found < FIGURE_PIXELS:
            problems.append("model %d shows %d figure pixels above its feet at %s" % (index, found, feet))
    p0, p1, p2, p3 = places
    # Two rows of two: model 1 stands to model 0 as model 3 to model 2
    # (the row step), and model 2 to model 0 as model 3 to model 1 (the
    # column step); the two steps differ.
    row_step = (p1[0] - p0[0], p1[1] - p0[1])
    column_step = (p2[0] - p0[0], p2[1] - p0[1])
    if not near(row_step, (p3[0] - p2[0], p3[1] - p2[1]), STEP_REACH) or \
            not near(column_step, (p3[0] - p1[0], p3[1] - p1[1]), STEP_REACH):
        problems.append("the models do not stand in two rows of two: %s" % (places,))
    if near(row_step, (0, 0), MIN_STEP) or near(column_step, (0, 0), MIN_STEP) or \
            near(row_step, column_step, MIN_STEP):
        problems.append("the models' rows and columns do not part on the screen: %s" % (places,))
    # Between neighbours of a row and of a column lies the view's background.
    for a, b in ((p0, p2), (p1, p3), (p0, p1), (p2, p3)):
        between = background_between(rows, a, b, background)
        if between > 2:
            problems.append("%d pixels between the models at %s and %s are not background" %
                            (between, a, b))
    return problems


def places_of(text):
    """Where the mod says each model's feet lie."""
    places = []
    for index in range(MODELS):
        line = [l for l in text.splitlines() if l.startswith("viewer model %d " % index)]
        words = line[0].split() if line else []
        if len(words) != 5:
            fail("the mod did not tell where model %d stands" % index)
        places.append((int(words[3]), int(words[4])))
    return places


def axis_pixels(rows):
    """The ground's red axis pixels on the screen."""
    return sum(1 for row in rows for p in row if p[0] > 100 and p[1] < 70 and p[2] < 70)


def show_ground(display, console, limit, out):
    """Presses "g" until the mod has shown the ground."""
    os.environ["DISPLAY"] = display
    from xinput import XInput
    keys = XInput()

    def shown():
        keys.key("g")
        return "viewer ground on" in read(console)
    if not wait_for(shown, limit.scaled(30)):
        fail("the mod did not show the ground", out, console)


def shoot_until(root, display, limit, condition):
    """Shots of the screen until one meets the condition: its rows, or None."""
    found = []

    def shot():
        path = os.path.join(root, "ground.png")
        subprocess.run(["import", "-display", display, "-window", "root", "PNG24:" + path],
                       check=True, timeout=limit.scaled(30))
        found[:] = [read_png(path)] if png_complete(path) else []
        return bool(found) and condition(found[0])
    return found[0] if wait_for(shot, limit.scaled(30)) else None


def run(client, dsoc, base):
    root = os.path.join(base, "root")
    lay_out(root)
    limit = compile_and_measure(dsoc, glob.glob(os.path.join(root, "**", "*.cs"), recursive=True))
    console = os.path.join(root, "console.log")
    xvfb, display = start_xvfb(root, limit.scaled(20))
    env = dict(os.environ, DISPLAY=display, SDL_VIDEODRIVER="x11", ALSOFT_DRIVERS="null",
               ALSOFT_LOGLEVEL="0", XDG_CACHE_HOME=os.path.join(root, ".cache"))
    out = os.path.join(root, "out.txt")
    try:
        with open(out, "w") as output:
            process = subprocess.Popen([client, "--models", "-m:" + MOD, limit.argument()], cwd=root,
                                       env=env, stdout=output, stderr=subprocess.STDOUT)
        try:
            if not wait_for(lambda: "viewer shot ready" in read(console) or process.poll() is not None,
                            limit.seconds):
                fail("the mod did not ask for the shot", out, console)
            if process.poll() is not None:
                fail("the client ended before the shot", out, console)
            shot = os.path.join(root, "viewer.png")
            subprocess.run(["import", "-display", display, "-window", "root", "PNG24:" + shot],
                           check=True, timeout=limit.scaled(30))
            if not png_complete(shot):
                fail("the shot is not complete")
            places = places_of(read(console))
            show_ground(display, console, limit, out)
            if shoot_until(root, display, limit, lambda rows: axis_pixels(rows) >= AXIS_PIXELS) is None:
                fail("no shot showed the ground's axes", out, console)
        finally:
            process.kill()
            process.wait()
    finally:
        xvfb.kill()
        xvfb.wait()
    if "viewer models %d" % MODELS not in read(console):
        fail("the viewer did not show %d models" % MODELS, console)
    rows = read_png(shot)
    problems = check_shot(rows, places)
    if axis_pixels(rows):
        problems.append("the ground's axes show before the ground is on")
    if problems:
        fail("; ".join(problems), console)
    print("model viewer client ok")


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    run_in_temporary_folder("modelViewerClientTest.", "KEEP_VIEWER_ROOT", run,
                            os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2]))
