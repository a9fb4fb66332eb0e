#!/usr/bin/env python3
"""The world editor in the real client under Xvfb: the client edits a copy
of the glade (editorClientTest's layout) with a box (the battle props'
building with a line-of-sight detail, so that exact ray casts hit it)
standing 100 units along the ray through the middle of the editor's view.
Through the X server the test opens the editor (F11) and saves (ctrl-s),
switches to the world view (ctrl-w): a shot shows the world editor's side
pane, its toolbar (the move button on, in amber, beside slate buttons) and
the mission tree's rows. One click on the view's middle, the view's very
first frame not waited for, selects the box: a shot then shows the yellow
selection box, the gizmo's (0, 128, 128) axes, the yellow handle icon of the
selected box and the box's row highlighted in the tree. It drags the box 100
pixels right, presses ctrl-z and ctrl-s: the saved mission equals the first
save. It drags it again and saves: now the box's "position" x has grown,
and every other line of the saved mission is the same as before. Then a
click on the mission group's row empties the selection (the yellow box
goes) and a click on the box's row selects it again (the yellow box is
back); the toolbar's lock button puts the locked icon on the box's row and
the unlock button takes it off; a click on the toolbar's rotate button makes rotate the mode (the
log says so, and the amber moves one button right).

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
# The side pane (worldEditorPane.ed.cs, makeWorldEditorHandleArt.py): the
# toolbar's tiles, the one that is on in amber; the mission tree's ground,
# its light text and its selected row's blue.
BUTTON_ON = (214, 162, 40)
BUTTON_OFF = (70, 78, 96)
BUTTON_STEP = 26
TREE_GROUND = (34, 36, 42)
TREE_TEXT = (230, 220, 190)
TREE_SELECTED = (40, 70, 140)
# The tree's icon of a locked object (tools/makeGuiTreeArt.py); the lock
# and unlock buttons' places in the toolbar after the move button.
TREE_LOCKED = (240, 90, 90)
LOCK_BUTTON = (5, 1)
UNLOCK_BUTTON = (6, 1)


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
    text += ('package WorldEditorClientTest { function EWorldEditor::onSelect(%this, %id) {'
             ' Parent::onSelect(%this, %id);'
             ' echo("world editor selects " @ %id.getClassName() SPC %id.getName()); } };\n'
             'activatePackage(WorldEditorClientTest);\n')

    with open(path, "w") as f:
        f.write(text)
    return original


def count(rows, colour, box):
    """Pixels near the colour (the grid plane's faint white is blended over
    the lines drawn before it)."""
    left, top, right, bottom = box
    return sum(1 for y in range(top, bottom) for p in rows[y][left:right]
               if all(abs(int(c) - w) <= 30 for c, w in zip(p[:3], colour)))


def where(rows, colour, box, near=0):
    """The box (left, top, right, bottom) of the pixels of that colour
    inside a box; None without any."""
    left, top, right, bottom = box
    hits = [(x, y) for y in range(top, bottom) for x in range(left, right)
            if all(abs(int(c) - w) <= near for c, w in zip(rows[y][x][:3], colour))]
    if not hits:
        return None
    return (min(x for x, _ in hits), min(y for _, y in hits), max(x for x, _ in hits) + 1,
            max(y for _, y in hits) + 1)


def pane_shown(rows, panel):
    """The toolbar's amber button (one whole 22 x 22 tile inside its frame)
    and the tree's ground with rows of text on it: (button, tree) or None."""
    on = where(rows, BUTTON_ON, panel)
    tree = where(rows, TREE_GROUND, panel)
    if not on or not tree or (on[2] - on[0], on[3] - on[1]) != (22, 22):
        return None
    if count(rows, BUTTON_OFF, panel) < 10 * 22 * 10 or count(rows, TREE_TEXT, tree) < 40:
        return None
    return on, tree


def selected_row(rows, tree):
    """The middle of the tree's selected row, or None."""
    found = where(rows, TREE_SELECTED, tree, near=12)
    if not found or found[3] - found[1] < 10:
        return None
    return (found[1] + found[3]) // 2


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
    view = (0, 0, tree[0] - 4, 768)
    panel = (tree[0] - 4, 0, 1024, 768)
    centre = (view[2] // 2, 384)
    editor.x.move(*centre)
    # The click follows ctrl-w at once: the world view has drawn no frame
    # yet when the client takes it, and picks all the same.
    ctrl(editor, "w")
    editor.x.click()
    if not wait_for(lambda: "world editor selects TSStatic EditedBox" in read(editor.console),
                    editor.limit.scaled(30)):
        editor.fail("the click on the view's middle did not select the box")
    shown = []

    def selected_everywhere(rows):
        shown[:] = [pane_shown(rows, panel)]
        return (shown[0] is not None and selected_row(rows, shown[0][1]) is not None and
                count(rows, SELECTION_YELLOW, view) > 40 and count(rows, GIZMO_AXIS, view) > 10 and
                count(rows, HANDLE_YELLOW, view) > 4)
    rows = editor.shot_until(selected_everywhere, "the selection box, the gizmo, the selected handle, the "
                             "toolbar and the box's row in the tree", editor.limit.scaled(30))
    move_button, tree_area = shown[0]
    box_row = selected_row(rows, tree_area)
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
    pick_in_tree(editor, view, tree_area, box_row)
    lock_in_tree(editor, tree_area, box_row, move_button)
    switch_mode(editor, panel, move_button)


def pick_in_tree(editor, view, tree_area, box_row):
    """The mission group's row (the first) empties the selection; the box's
    row selects the box again."""
    left, top = tree_area[0], tree_area[1]
    editor.x.move(left + 60, top + 10)
    editor.x.click()
    editor.shot_until(lambda rows: count(rows, SELECTION_YELLOW, view) < 10,
                      "the view without the selection box", editor.limit.scaled(30))
    selects = read(editor.console).count("world editor selects TSStatic EditedBox")
    editor.x.move(left + 90, box_row)
    editor.x.click()
    if not wait_for(lambda: read(editor.console).count("world editor selects TSStatic EditedBox") > selects,
                    editor.limit.scaled(30)):
        editor.fail("a click on the box's row did not select the box")
    editor.shot_until(lambda rows: count(rows, SELECTION_YELLOW, view) > 40,
                      "the selection box of the box picked in the tree", editor.limit.scaled(30))


def toolbar_button(move_button, place):
    column, row = place
    return ((move_button[0] + move_button[2]) // 2 + column * BUTTON_STEP,
            (move_button[1] + move_button[3]) // 2 + row * BUTTON_STEP)


def lock_in_tree(editor, tree_area, box_row, move_button):
    """The lock button locks the selected box: its row shows the locked
    icon; the unlock button takes it away."""
    row = (tree_area[0], box_row - 9, tree_area[2], box_row + 9)
    for place, locked in ((LOCK_BUTTON, True), (UNLOCK_BUTTON, False)):
        editor.x.move(*toolbar_button(move_button, place))
        editor.x.click()
        editor.shot_until(lambda rows: (count(rows, TREE_LOCKED, row) > 50) == locked,
                          "the box's row %s the locked icon" % ("with" if locked else "without"),
                          editor.limit.scaled(30))


def switch_mode(editor, panel, move_button):
    """The rotate button, right of the move button, makes rotate the mode
    and takes the amber."""
    editor.x.move(*toolbar_button(move_button, (1, 0)))
    editor.x.click()
    editor.wait_logged("The world editor's mode is rotate.", editor.limit.scaled(30))
    moved_on = (move_button[0] + BUTTON_STEP, move_button[1], move_button[2] + BUTTON_STEP, move_button[3])
    editor.shot_until(lambda rows: where(rows, BUTTON_ON, panel) == moved_on,
                      "the rotate button on", editor.limit.scaled(30))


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
