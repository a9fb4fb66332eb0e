#!/usr/bin/env python3
"""The mission editor's mission-area and terraformer panes in the real client
under Xvfb: the client is started with "--edit" on a copy of the mission
Glade with a MissionArea of its own and a fixed seed for the example
terraformer (editorClientTest.py's data root and X input). After F11 a shot
must show the mission-area map at its place in the pane: the copy's terrain
heights as the greys of the height rule, the area's rectangle in red at the
pixels the map's fit of the terrain block gives it. A click on the
terraformer pane's "new hills" button must bring the example's register into
the preview: the greys of tools/terraformerReference.py replaying the
example's calls. A click on "into the terrain" (the copy's terrain block is
named "Terrain", the terraformer's target) must turn the map into the greys
of the reference register's heights. Then the rectangle's right handle is
dragged 40 pixels to the right and ctrl-s pressed: the saved ".mis", read
by a parser of its own, must hold the MissionArea with its width grown by
40 pixels' worth of world units snapped to twice the square size, and every
other field as it was; the saved ".ter" the reference register's heights
and the example's three materials, their alphas making a whole at every
point, the low ground's on lower ground than the rest's. Over the handle the editor's
left-right cursor shows. Hidden and shown again (F11 twice), the
map shows the grown frame over the new heights and the preview its register.

KEEP_EDITOR_ROOT=1 keeps the folder of the run.
Usage: missionAreaClientTest.py PATH-TO-THAUMARCHS PATH-TO-DSOC"""
import glob
import os
import re
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.normpath(os.path.join(HERE, "..", ".."))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(SOURCE, "tools"))
import editorClientTest  # noqa: E402
import makeEditorCursorArt  # noqa: E402
import makeTerrain  # noqa: E402
from clientTimeLimit import compile_and_measure  # noqa: E402
from editorClientTest import Editor  # noqa: E402
from gladeHost import run_in_temporary_folder  # noqa: E402
from launchClientTest import read  # noqa: E402

MISSION = "vexa/data/missions/areacopy.mis"
TERRAIN = "vexa/data/missions/areacopy.ter"
SEED = 4242
# The example's settings as the copy gives them: block size, square size,
# lowest height, height range, water level; noise interval, roughness, detail.
INFO = (256, 8, 20, 240, 0.2)
NOISE = (4, 0.5, "Normal")
MATERIALS = ["vexa/data/missions/glade_sand.png", "vexa/data/missions/glade_rock.png",
             "vexa/data/missions/glade_ground.png"]
SQUARE = 8
BLOCK = 256 * SQUARE
AREA_FIELDS = {"area": "-512 -384 1024 768", "flightCeiling": "300", "flightCeilingRange": "20",
               "flightFloor": "5"}
# The panes' layout (missionAreaPane.ed.cs, terraformerPane.ed.cs): the map's
# and the preview's top left corners on the screen, both 256 pixels square.
MAP = (4 + 4, 4 + 22)
PREVIEW = (4 + 4, 312 + 22)
SIZE = 256
HILLS_BUTTON = (PREVIEW[0] + 60, PREVIEW[1] + SIZE + 4 + 10)
APPLY_BUTTON = (PREVIEW[0] + 128, PREVIEW[1] + SIZE + 4 + 24 + 10)
# The example's calls (terraformerExampleHeights) with the copy's settings.
EXAMPLE = ["setTerrainInfo|%d|%d|%d|%d|%g" % INFO, "fBm|0|%d|%g|%s|%d" % (NOISE + (SEED,)),
           "smooth|0|0|0.5|2", "erodeThermal|0|0|30|40|3", "scale|0|0|0|1"]
DRAG = 40
RED = (255, 0, 0)


def lay_out(root):
    """The data root, the copy's terrain (its heights returned) and the
    mission copy with its area and seed."""
    original = editorClientTest.lay_out(root)
    with open(os.path.join(root, editorClientTest.MISSION)) as f:
        text = f.read().replace(editorClientTest.TERRAIN, TERRAIN)
    area = "   new MissionArea(GladeArea)\n   {\n%s   };\n" % "".join(
        '      %s = "%s";\n' % item for item in AREA_FIELDS.items())
    opening = re.search(r"new SimGroup\(MissionGroup\)\s*\{\n", text)
    settings = ('$TerraformerExample::Seed = %d;\n$TerraformerExample::Info = "%d %d %d %d %g";\n'
                % ((SEED,) + INFO) + '$TerraformerExample::Noise = "%d %g %s";\n' % NOISE +
                '$TerraformerExample::Materials = "%s";\n' % " ".join(MATERIALS))
    text = settings + text[:opening.end()] + area + text[opening.end():]
    text = text.replace("new TerrainBlock(GladeTerrain)", "new TerrainBlock(Terrain)")
    with open(os.path.join(root, MISSION), "w") as copy:
        copy.write(text)
    os.rename(os.path.join(root, editorClientTest.TERRAIN), os.path.join(root, TERRAIN))
    return original["heights"]


# --- what the shots must show ------------------------------------------------------

def area_pixels(area):
    """The area's rectangle in map pixels: (left, top, right, bottom)."""
    x, y, w, h = area
    scale = SIZE / BLOCK
    left, top = int(x * scale + SIZE / 2), int(y * scale + SIZE / 2)
    return left, top, left + int(w * scale) - 1, top + int(h * scale) - 1


def near_frame(x, y, box, reach=4):
    left, top, right, bottom = box
    inside = left - reach <= x <= right + reach and top - reach <= y <= bottom + reach
    far_in = left + reach < x < right - reach and top + reach < y < bottom - reach
    return inside and not far_in


def check_map(rows, heights, box):
    """The terrain's greys away from the frame, red along its edges."""
    low, high = min(heights), max(heights)
    wrong = checked = 0
    for y in range(SIZE):
        for x in range(SIZE):
            if near_frame(x, y, box):
                continue
            checked += 1
            want = int((heights[x + y * SIZE] - low) / (high - low) * 255)
            p = rows[MAP[1] + y][MAP[0] + x][:3]
            if max(abs(int(c) - want) for c in p) > 2:
                wrong += 1
    problems = []
    if wrong > checked // 100:
        problems.append("%d of %d map pixels are not the terrain's greys" % (wrong, checked))
    left, top, right, bottom = box
    cx, cy = (left + right) // 2, (top + bottom) // 2
    edges = [(x, top) for x in range(left + 5, right - 4) if abs(x - cx) > 4]
    edges += [(x, bottom) for x in range(left + 5, right - 4) if abs(x - cx) > 4]
    edges += [(left, y) for y in range(top + 5, bottom - 4) if abs(y - cy) > 4]
    edges += [(right, y) for y in range(top + 5, bottom - 4) if abs(y - cy) > 4]
    red = sum(1 for x, y in edges if is_red(rows, x, y))
    if red < len(edges) * 0.95:
        problems.append("%d of %d pixels of the area's frame are red" % (red, len(edges)))
    beside = [(x, y + d) for x, y in edges[:20] for d in (-2, 2)]
    if any(is_red(rows, x, y) for x, y in beside):
        problems.append("red lies beside the area's top edge")
    return problems


def is_red(rows, x, y):
    p = rows[MAP[1] + y][MAP[0] + x][:3]
    return all(abs(int(a) - b) <= 30 for a, b in zip(p, RED))


def cursor_drawn(rows, name, at, hot=(16, 16)):
    """Whether the editor's cursor of that name (makeEditorCursorArt's
    shape: white inside, a black rim) is drawn with its hot spot at a screen
    point."""
    inside = makeEditorCursorArt.SHAPES[name]
    size = makeEditorCursorArt.SIZE
    white = black = whites = blacks = 0
    for y in range(size):
        for x in range(size):
            rim = not inside(x, y) and any(inside(x + dx, y + dy) for dx in (-1, 0, 1)
                                           for dy in (-1, 0, 1)
                                           if 0 <= x + dx < size and 0 <= y + dy < size)
            if not inside(x, y) and not rim:
                continue
            p = rows[at[1] - hot[1] + y][at[0] - hot[0] + x][:3]
            if inside(x, y):
                whites += 1
                white += min(p) >= 235
            else:
                blacks += 1
                black += max(p) <= 20
    return white >= whites * 0.95 and black >= blacks * 0.95


def reference_register():
    """The example's register 0 by the reference, row by row."""
    out = subprocess.run([sys.executable, os.path.join(SOURCE, "tools", "terraformerReference.py"),
                          "run", str(SIZE), "values:0"] + EXAMPLE,
                         check=True, capture_output=True, text=True).stdout
    return [[float(v) for v in line.split()] for line in out.splitlines() if line.strip()]


def preview_greys(values):
    """The preview's rows as it turns values into greys (bottom row first)."""
    return [[max(0, min(255, int(v * 255))) for v in row] for row in reversed(values)]


def terrain_words(values):
    """The height words the register gives the terrain: the lowest height
    plus the normalised value times the range, in 32nds."""
    flat = [v for row in values for v in row]
    low, high = min(flat), max(flat)
    return [int(32 * (INFO[2] + (v - low) / (high - low) * INFO[3])) for v in flat]


def check_preview(rows, greys):
    wrong = 0
    for y in range(SIZE):
        for x in range(SIZE):
            p = rows[PREVIEW[1] + y][PREVIEW[0] + x][:3]
            if max(abs(int(c) - greys[y][x]) for c in p) > 2:
                wrong += 1
    distinct = len({g for row in greys for g in row})
    if distinct < 64:
        return ["the example's register has only %d greys" % distinct]
    if wrong > SIZE * SIZE // 100:
        return ["%d preview pixels differ from the reference register's greys" % wrong]
    return []


# --- the saved mission --------------------------------------------------------------

def mission_area_fields(text):
    """The fields of the one MissionArea block of a mission text."""
    blocks = re.findall(r"new MissionArea\(GladeArea\)\s*\{(.*?)\};", text, re.S)
    if len(blocks) != 1:
        return None
    return dict(re.findall(r'^\s*(\w+)\s*=\s*"([^"]*)";', blocks[0], re.M))


def snapped_width(width, pixels):
    """The width after a drag of that many pixels: a / b to the nearest
    integer with halves away from zero, times b = twice the square size."""
    grown, step = width + pixels * BLOCK // SIZE, 2 * SQUARE
    quotient = abs(grown) / step
    rounded = int(quotient + 0.5) if quotient % 1 != 0.5 else int(quotient) + 1
    return (rounded if grown >= 0 else -rounded) * step


def check_terrain(path, words):
    try:
        with open(path, "rb") as f:
            saved = makeTerrain.read_file(f.read())
    except (OSError, ValueError) as error:
        return ["the saved terrain does not read: %s" % error]
    problems = []
    far = sum(1 for a, b in zip(saved["heights"], words) if abs(a - b) > 2)
    if far:
        problems.append("%d saved heights differ from the reference register's" % far)
    names = [n.decode() if isinstance(n, bytes) else n for n in saved["names"]]
    if [n for n in names if n] != MATERIALS:
        problems.append("the saved terrain's materials are %s" % names)
        return problems
    return problems + check_alphas(saved["alphas"], saved["heights"])


def check_alphas(alphas, heights):
    """Every point's three alphas about a whole; each material somewhere;
    the low ground's material (slot 0) on lower ground than the rest's
    (slot 2)."""
    sums = [sum(alphas[s][i] for s in range(3)) for i in range(len(heights))]
    if min(sums) < 250 or max(sums) > 255:
        return ["the saved alphas add up to %d..%d" % (min(sums), max(sums))]
    covered = [[i for i, v in enumerate(alphas[s]) if v > 128] for s in range(3)]
    if not all(covered):
        return ["a material covers no point: %s" % [len(c) for c in covered]]
    low, rest = (sum(heights[i] for i in c) / len(c) for c in (covered[0], covered[2]))
    if low >= rest:
        return ["the low ground's material lies %d high, the rest's %d" % (low, rest)]
    return []


def check_saved(text):
    fields = mission_area_fields(text)
    if fields is None:
        return ["the saved mission does not hold the MissionArea once"]
    x, y, w, h = map(int, AREA_FIELDS["area"].split())
    want = dict(AREA_FIELDS, area="%d %d %d %d" % (x, y, snapped_width(w, DRAG), h))
    problems = []
    for name, value in want.items():
        saved = fields.get(name)
        same = saved is not None and (saved == value if name == "area"
                                      else float(saved) == float(value))
        if not same:
            problems.append("the saved %s is %r, not %r" % (name, saved, value))
    return problems


# --- the run ------------------------------------------------------------------------

def drive(editor, heights):
    editor.wait_logged("The mission editor is ready", editor.limit.scaled(120))
    editor.x.key("F11")
    editor.wait_logged("Editor shown.", editor.limit.scaled(30))
    area = tuple(map(int, AREA_FIELDS["area"].split()))
    box = area_pixels(area)
    rows = editor.shot_until(lambda r: is_red(r, box[0] + 8, box[1]), "the area's frame",
                             editor.limit.scaled(30))
    problems = check_map(rows, heights, box)
    if problems:
        editor.fail("; ".join(problems))

    values = reference_register()
    greys = preview_greys(values)
    editor.x.move(*HILLS_BUTTON)
    editor.x.click()
    editor.wait_logged("Terraformer preview of seed %d." % SEED, editor.limit.scaled(60))
    rows = editor.shot_until(lambda r: not check_preview(r, greys), "the example's register",
                             editor.limit.scaled(30))
    words = terrain_words(values)
    editor.x.move(*APPLY_BUTTON)
    editor.x.click()
    editor.wait_logged("The terraformer's hills went into the terrain.", editor.limit.scaled(60))
    rows = editor.shot_until(lambda r: not check_map(r, words, box), "the hills on the map",
                             editor.limit.scaled(30))

    handle = (MAP[0] + box[2], MAP[1] + (box[1] + box[3]) // 2)
    editor.x.move(*handle)
    editor.shot_until(lambda r: cursor_drawn(r, "leftRightCursor", handle),
                      "the left-right cursor over the right handle", editor.limit.scaled(30))
    editor.x.button(True)
    editor.x.move(handle[0] + DRAG, handle[1])
    editor.x.button(False)
    width = snapped_width(area[2], DRAG)
    editor.wait_logged("Mission area %d %d %d %d." % (area[0], area[1], width, area[3]),
                       editor.limit.scaled(30))
    editor.x.hold("Control_L")
    editor.x.key("s")
    editor.x.hold("Control_L", down=False)
    editor.wait_logged("Saved the mission to " + MISSION, editor.limit.scaled(30))
    problems = check_saved(read(os.path.join(editor.root, MISSION)))
    problems += check_terrain(os.path.join(editor.root, TERRAIN), words)
    if problems:
        editor.fail("; ".join(problems))
    reopen(editor, area[:2] + (width, area[3]), words, greys)


def reopen(editor, area, words, greys):
    """The editor hidden and shown again: the map finds the grown area and
    the terrain anew, the preview keeps its register."""
    editor.x.key("F11")
    editor.wait_logged("Editor hidden.", editor.limit.scaled(30))
    editor.x.key("F11")
    editor.wait_logged("Editor shown.", editor.limit.scaled(30))
    box = area_pixels(area)
    rows = editor.shot_until(lambda r: is_red(r, box[2], box[1] + 8), "the grown area's frame",
                             editor.limit.scaled(30))
    problems = check_map(rows, words, box) + check_preview(rows, greys)
    if problems:
        editor.fail("after showing the editor again: " + "; ".join(problems))


def run(client, dsoc, base):
    root = os.path.join(base, "root")
    heights = lay_out(root)
    scripts = glob.glob(os.path.join(root, "**", "*.cs"), recursive=True)
    limit = compile_and_measure(dsoc, scripts)
    editor = Editor(client, root, limit, MISSION)
    try:
        drive(editor, heights)
    finally:
        editor.stop()
    print("mission area client ok")


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    run_in_temporary_folder("missionAreaClientTest.", "KEEP_EDITOR_ROOT", run,
                            os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2]))
