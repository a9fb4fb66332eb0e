#!/usr/bin/env python3
"""The world editor in the real client under Xvfb: the client edits a copy
of the glade (editorClientTest's layout) with a box (the battle props'
building with a line-of-sight detail, so that exact ray casts hit it)
standing 100 units along the ray through the middle of the editor's view.
Through the X server the test opens the editor (F11) and saves (ctrl-s),
switches to the world view (ctrl-w) and clicks the view's middle: a shot
then shows the yellow selection box, the gizmo's (0, 128, 128) axes and the
yellow handle icon of the selected box. It drags the box 100 pixels right,
presses ctrl-z and ctrl-s: the saved mission equals the first save. It
drags it again and saves: now the box's "position" x has grown, and every
other line of the saved mission is the same as before.

KEEP_WORLD_EDITOR_ROOT=1 keeps the folder of the run.
Usage: worldEditorClientTest.py PATH-TO-THAUMARCHS PATH-TO-DSOC"""
import glob
import os
import re
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import editorClientTest as base  # noqa: E402
import dtsWriter  # noqa: E402
import makeBattleProps  # noqa: E402
from clientTimeLimit import compile_and_measure  # noqa: E402
from gladeHost import run_in_temporary_folder  # noqa: E402
from launchClientTest import read, wait_for  # noqa: E402

# 100 units along the ray through the view's middle from the editor's
# starting camera (editor.ed.cs: 200 above the ground at "0 -120", pitched
# down by 0.9), its middle on that ray.
BOX = ('   new TSStatic(EditedBox) {\n'
       '      position = "0 -57.8" SPC (editorGroundHeight("0 -120") + 115.2);\n'
       '      scale = "2 2 2";\n'
       '      shapeName = "vexa/data/shapes/battle/editedBox.dts";\n   };\n')
SELECTION_YELLOW = (255, 255, 0)
GIZMO_AXIS = (0, 128, 128)
HANDLE_YELLOW = (255, 220, 0)


def box_shape():
    """The battle props' building with a line-of-sight detail over its own
    meshes, so that exact ray casts (the world editor's picks) hit it."""
    names = ['root', 'roof', 'walls', 'cap', 'detail64', 'Idle01', 'LOS-9']
    return dtsWriter.write({
        'names': names,
        'nodes': [(0, -1), (1, 0)],
        'objects': [(2, 1, 0, 0), (3, 1, 1, 1)],
        'subshapes': [(0, 0, 0, 2, 2, 0)],
        'details': [(4, 0, 0, 64.0, 0, -1), (6, 0, 0, -1.0, 0, -1)],
        'objectStates': [(1.0, 0, 0), (1.0, 0, 0)],
        'meshes': [makeBattleProps.box_mesh([((-4.0, -4.0, 0.0), (4.0, 4.0, 5.0))]),
                   makeBattleProps.box_mesh([((-1.0, -1.0, 0.0), (1.0, 1.0, 1.5))])],
        'materials': [{'name': 'building.png'}],
        'defaultTranslations': [(0.0, 0.0, 0.0), (0.0, 0.0, 5.0)],
        'nodeRotations': [(0, 0, 0, 32767), (0, 0, 23170, 23170)],
        'nodeTranslations': [(0.0, 0.0, 5.0)] * 2,
        'sequences': [],
        'bounds': (-4.0, -4.0, 0.0, 4.0, 4.0, 6.5),
        'center': (0.0, 0.0, 3.25),
        'radius': 7.0,
    })


def lay_out(root):
    original = base.lay_out(root)
    with open(os.path.join(root, "vexa", "data", "shapes", "battle", "editedBox.dts"), "wb") as out:
        out.write(box_shape())
    path = os.path.join(root, base.MISSION)
    with open(path) as f:
        text = f.read()
    # The box as the mission group's last member.
    at = text.rindex("};", 0, text.index(base.END))
    text = text[:at] + BOX + text[at:]
    text += ('function EWorldEditor::onSelect(%this, %id) { echo("world editor selects " @ %id.getClassName()'
             ' SPC %id.getName()); }\n')

    with open(path, "w") as f:
        f.write(text)
    return original


def count(rows, colour, box):
    """Pixels near the colour (the grid plane's faint white is blended over
    the lines drawn before it)."""
    left, top, right, bottom = box
    return sum(1 for y in range(top, bottom) for p in rows[y][left:right]
               if all(abs(int(c) - w) <= 30 for c, w in zip(p[:3], colour)))


def box_position(text):
    found = re.search(r'new TSStatic\(EditedBox\) \{[^}]*?position = "([^"]*)"', text)
    return found.group(1) if found else None


def ctrl(editor, key):
    editor.x.hold("Control_L")
    editor.x.key(key)
    editor.x.hold("Control_L", down=False)


def drag_right(editor, start, pixels):
    x, y = start
    editor.x.move(x, y)
    editor.x.button(True)
    for step in range(1, 11):
        editor.x.move(x + pixels * step // 10, y)
    editor.x.button(False)


def save(editor, saves):
    ctrl(editor, "s")
    if not wait_for(lambda: read(editor.console).count("Saved the mission to ") >= saves,
                    editor.limit.scaled(30)):
        editor.fail("the mission was not saved")
    with open(os.path.join(editor.root, base.MISSION)) as f:
        return f.read()


def drive(editor):
    editor.wait_logged("The mission editor is ready", editor.limit.scaled(120))
    editor.x.key("F11")
    editor.wait_logged("Editor shown.", editor.limit.scaled(30))
    tree = base.tree_box(editor.shot_until(lambda rows: base.tree_box(rows) is not None,
                                           "the editor's panel", editor.limit.scaled(30)))
    if "The world editor is missing" in read(editor.console):
        editor.fail("the world editor was not built")
    original = save(editor, 1)
    ctrl(editor, "w")
    view = (0, 0, tree[0] - 4, 768)
    centre = (view[2] // 2, 384)
    editor.x.move(*centre)

    # A click the client takes before the world view's first frame has no
    # projection of that view to cast its ray through (it selects whatever
    # the stale ray meets): click again until the box is the one selected.
    def box_selected():
        editor.x.click()
        return wait_for(lambda: "world editor selects TSStatic EditedBox" in read(editor.console),
                        editor.limit.scaled(5))
    if not wait_for(box_selected, editor.limit.scaled(60)):
        editor.fail("no click on the view's middle selected the box")
    editor.shot_until(lambda rows: count(rows, SELECTION_YELLOW, view) > 40 and
                      count(rows, GIZMO_AXIS, view) > 10 and count(rows, HANDLE_YELLOW, view) > 4,
                      "the selection box, the gizmo and the selected handle", editor.limit.scaled(30))
    drag_right(editor, centre, 100)
    ctrl(editor, "z")
    undone = save(editor, 2)
    if undone != original:
        editor.fail("the mission saved after ctrl-z differs from the one saved before the drag")
    drag_right(editor, centre, 100)
    moved = save(editor, 3)
    before, after = box_position(undone), box_position(moved)
    if before is None or after is None:
        editor.fail("the saved missions hold no box: %s, %s" % (before, after))
    if not float(after.split()[0]) > float(before.split()[0]) + 1:
        editor.fail("the drag did not move the box right: %s to %s" % (before, after))
    others = [(a, b) for a, b in zip(undone.splitlines(), moved.splitlines()) if a != b]
    if len(undone.splitlines()) != len(moved.splitlines()) or len(others) != 1:
        editor.fail("the two saves differ in more than the box's position: %s" % others[:4])


def run(client, dsoc, folder):
    root = os.path.join(folder, "root")
    lay_out(root)
    scripts = glob.glob(os.path.join(root, "**", "*.cs"), recursive=True)
    limit = compile_and_measure(dsoc, scripts)
    editor = base.Editor(client, root, limit)
    try:
        drive(editor)
    finally:
        editor.stop()
    print("world editor client ok")


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    run_in_temporary_folder("worldEditorClientTest.", "KEEP_WORLD_EDITOR_ROOT", run,
                            os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2]))
