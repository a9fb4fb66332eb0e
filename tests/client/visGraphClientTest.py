#!/usr/bin/env python3
"""The visibility graph's debug lines in the real client: the test mod
vgnodestest hosts the mission Glade with its path-finding script
(tools/makeGladePaths.py) on a private Xvfb screen of 1024 x 768, which the
client's window fills, and asks for two shots of the whole screen, taken
here with ImageMagick's import: one with "$drawVgNodes" off, one with it
on (the pointer moved to where the mod says tells it that a shot is
taken). The mod logs where the client's ghost of each node stands; its ground
point is projected through the mod's camera (310 up at (0, -20), pitched
1.5 rad down, 90 degrees across). With the lines on, pure green pixels lie
within a few pixels of every node's point; with them off, none do.

Usage: visGraphClientTest.py PATH-TO-THAUMARCHS PATH-TO-DSOC"""
import glob
import math
import os
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.normpath(os.path.join(HERE, "..", ".."))
sys.path.insert(0, HERE)
from launchClientTest import fail, read, wait_for  # noqa: E402
from clientTimeLimit import compile_and_measure  # noqa: E402
from shotPixels import read_png  # noqa: E402
from lobbyClientTest import start_xvfb  # noqa: E402

MOD = "vgnodestest"
SIZE = (1024, 768)
CAMERA, PITCH = (0.0, -20.0, 310.0), 1.5
# How far from a node's projected point its green line may start (the
# projection's rounding and the line's width).
REACH = 4


def project(point, width, height):
    """Column and row of a world point in the mod's view."""
    forward = (0.0, math.cos(PITCH), -math.sin(PITCH))
    up = (0.0, math.sin(PITCH), math.cos(PITCH))
    v = [p - c for p, c in zip(point, CAMERA)]
    depth = sum(a * b for a, b in zip(v, forward))
    x = v[0]
    z = sum(a * b for a, b in zip(v, up))
    return width / 2 + (width / 2) * x / depth, height / 2 - (width / 2) * z / depth


def green(pixel):
    r, g, b = pixel
    return g > 200 and r < 60 and b < 60


def greens_near(rows, at):
    cx, cy = int(round(at[0])), int(round(at[1]))
    return sum(1 for y in range(cy - REACH, cy + REACH + 1) for x in range(cx - REACH, cx + REACH + 1)
               if 0 <= y < len(rows) and 0 <= x < len(rows[0]) and green(rows[y][x]))


def prepare(root):
    shutil.copytree(os.path.join(SOURCE, "data"), root, dirs_exist_ok=True)
    shutil.copytree(os.path.join(HERE, MOD), os.path.join(root, MOD))
    for shared in glob.glob(os.path.join(HERE, "common", "*.cs")):
        shutil.copy(shared, os.path.join(root, MOD))
    os.makedirs(os.path.join(root, MOD, "shots"))
    for tool in ("makeSounds.py", "makeLightingImages.py", "makeBattleProps.py", "makeGladePaths.py"):
        subprocess.run([sys.executable, os.path.join(SOURCE, "tools", tool), root], check=True,
                       stdout=subprocess.DEVNULL)
    with open(os.path.join(root, "vexa", "system", "preferences.xml"), "w") as prefs:
        prefs.write('<?xml version="1.0" encoding="UTF-8"?>\n<settings><video><resolution>'
                    '%d %d</resolution></video></settings>\n' % SIZE)


def lines(console):
    return read(console).replace("\r", "").splitlines()


def run(client, dsoc, root):
    limit = compile_and_measure(dsoc, glob.glob(os.path.join(root, "**", "*.cs"), recursive=True))
    console = os.path.join(root, "console.log")
    xvfb, display = start_xvfb(root, SIZE, limit.scaled(20))
    env = dict(os.environ, DISPLAY=display, SDL_VIDEODRIVER="x11", ALSOFT_DRIVERS="null", ALSOFT_LOGLEVEL="0",
               XDG_CACHE_HOME=os.path.join(root, ".cache"))
    try:
        with open(os.path.join(root, "out.txt"), "w") as out:
            process = subprocess.Popen([client, "-m:" + MOD, limit.argument()], cwd=root, env=env, stdout=out,
                                       stderr=subprocess.STDOUT)
        try:
            os.environ["DISPLAY"] = display
            from xinput import XInput
            pointer = XInput()
            for name in ("off", "on"):
                asked = lambda: [l.split() for l in lines(console) if l.startswith("shot " + name + " ")]
                if not wait_for(lambda: asked() or process.poll() is not None, limit.seconds):
                    fail("the mod did not ask for the shot %r" % name, console)
                if process.poll() is not None:
                    fail("the client ended before the shot %r" % name, console, os.path.join(root, "out.txt"))
                shot = os.path.join(root, MOD, "shots", name + ".png")
                subprocess.run(["import", "-display", display, "-window", "root", "-depth", "8", "PNG24:" + shot],
                               check=True, timeout=limit.scaled(30))
                # Taken: the pointer goes where the mod looks for it (moved
                # until the mod has gone on, in case a move is missed).
                x, y = int(asked()[0][2]), int(asked()[0][3])
                done = "shot on" if name == "off" else "check shots taken"

                def nudge():
                    pointer.move(x - 1, y)
                    pointer.move(x, y, 0.3)
                    return any(l.startswith(done) for l in lines(console)) or process.poll() is not None
                if not wait_for(nudge, limit.seconds):
                    fail("the mod did not see the pointer after the shot %r" % name, console)
            process.wait(limit.seconds)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()
            fail("the client did not quit within %d s" % limit.seconds, console)
    finally:
        xvfb.kill()
        xvfb.wait()
    if process.returncode != 0:
        fail("the client ended with %d" % process.returncode, console, os.path.join(root, "out.txt"))
    return console


def check(root, console):
    log = lines(console)
    expected = read(os.path.join(HERE, MOD, "expected.txt")).splitlines()
    checks = [l for l in log if l.startswith("check ")]
    if checks != expected or any("OpenGL error" in l for l in log):
        fail("checks %r, not %r" % (checks, expected), console)
    nodes = [tuple(float(v) for v in l.split()[2:5]) for l in log if l.startswith("node ")]
    if len(nodes) != 8:
        fail("%d node positions logged" % len(nodes), console)
    off = read_png(os.path.join(root, MOD, "shots", "off.png"))
    on = read_png(os.path.join(root, MOD, "shots", "on.png"))
    if (len(on[0]), len(on)) != SIZE:
        fail("the shot is %d x %d" % (len(on[0]), len(on)))
    for i, node in enumerate(nodes):
        at = project(node, *SIZE)
        lit, unlit = greens_near(on, at), greens_near(off, at)
        if lit == 0 or unlit != 0:
            fail("node %d at %s, projected to (%.1f, %.1f): %d green pixels with the lines on, %d off"
                 % (i, node, at[0], at[1], lit, unlit))
    print("visGraphClientTest: green lines at all %d nodes, none with the lines off" % len(nodes))


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    root = tempfile.mkdtemp(prefix="vgnodes-")
    try:
        prepare(root)
        console = run(os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2]), root)
        check(root, console)
    finally:
        shutil.rmtree(root)


if __name__ == "__main__":
    main()
