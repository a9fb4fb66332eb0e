#!/usr/bin/env python3
"""A real client under Xvfb (1024 x 768) hosts the mission Glade in a
player-versus-player match for a stand-in game server of its own
(tests/client/assemblymaptest) and shows the assembly's battle map. The
stand-in describes a stronghold, a tactical and a victory location; the
screen is shot with ImageMagick's import, and each marker's picture
(drawn by tools/makeAssemblyArt.py in a colour of its kind) must stand
where the minimap's formula puts the location the stand-in sent: the
square 8 pixels inside the map's left, right and bottom edges, the world
centred on the origin, larger y higher up.
KEEP_ASSEMBLY_MAP_ROOT=1 keeps the folder of the run.
Usage: assemblyMapClientTest.py PATH-TO-THAUMARCHS PATH-TO-DSOC"""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "..", "tools"))
from gladeHost import hosted_glade, run_in_temporary_folder, shoot  # noqa: E402
from launchClientTest import fail, read  # noqa: E402
from shotPixels import read_png  # noqa: E402
import makeAssemblyArt  # noqa: E402

MOD = "assemblymaptest"
# (action point type, id, x, y, marker picture) in the order of their ids.
LOCATIONS = [(11, 21, 0.0, 0.0, "overview_type_stronghold"),
             (9, 22, 100.7, 150.2, "overview_type_tactical"),
             (10, 23, -200.0, -120.9, "overview_type_victory")]
NEAR = 40


def colour(hex_colour):
    return tuple(int(hex_colour[i:i + 2], 16) for i in (1, 3, 5))


def near(pixel, want):
    return all(abs(a - b) <= NEAR for a, b in zip(pixel[:3], want))


def logged(host, prefix):
    for line in read(host.console).replace("\r", "").splitlines():
        if line.startswith(prefix):
            return [int(float(v)) for v in line[len(prefix):].split()]
    fail("the mod did not log %r" % prefix, host.console)


def marker_centre(box, world, x, y):
    """Where the map draws the middle of a marker of a location at (x, y)."""
    left, top, width, height = box
    side = width - 16
    corner = (left + 8, top + height - width + 8)
    w = makeAssemblyArt.MARKER_SIZE
    across = int(side * (int(x) + world[0] // 2) / world[0])
    up = int(side * (1 - (int(y) + world[1] // 2) / world[1]))
    return corner[0] + across - w // 2 + w // 2, corner[1] + up - w // 2 + w // 2


def run(client, dsoc, base):
    with hosted_glade(client, dsoc, base, MOD, 240, tools=("makeAssemblyArt.py",)) as glade:
        host, server, wait, logs = glade.host, glade.server, glade.wait, glade.logs
        host.wait_logged("assembly map host ready", wait(90), *logs)
        for ap_type, ap_id, x, y, _ in LOCATIONS:
            server.send("send action_point_info ap_type=%d ap_id=%d x=%s y=%s" % (ap_type, ap_id, x, y))
        host.wait_logged("assembly map ready", wait(60), *logs)
        rows = read_png(shoot(host, "map.png", wait(30)))
        box = logged(host, "map at ")
        world = logged(host, "world ")
        checks = []
        for index, (_, _, x, y, picture) in enumerate(LOCATIONS):
            told = logged(host, "marker %d " % index)
            checks.append("check marker %d at %s" % (index, told == [int(x), int(y)]))
            cx, cy = marker_centre(box, world, x, y)
            want = colour(makeAssemblyArt.MARKERS[picture])
            checks.append("check marker %d drawn %s" % (index, near(rows[cy][cx], want) or rows[cy][cx]))
        # Beside the centre marker lies the map's own ground, no marker.
        cx, cy = marker_centre(box, world, 0, 0)
        ground = rows[cy][cx - 30]
        markers = [colour(c) for c in makeAssemblyArt.MARKERS.values()]
        checks.append("check ground %s" % (not any(near(ground, m) for m in markers) or ground))
        expected = ["check marker %d at True" % i for i in range(3)]
        expected = [line for i in range(3) for line in (expected[i], "check marker %d drawn True" % i)]
        expected.append("check ground True")
        if checks != expected:
            fail("expected:\n%s\nfound:\n%s\n(map %s, world %s)" % (
                "\n".join(expected), "\n".join(checks), box, world), *logs)
        print("assembly map: three markers where the locations lie (map %s, world %s)" % (box, world))


def main(client, dsoc):
    run_in_temporary_folder("assemblyMapClientTest.", "KEEP_ASSEMBLY_MAP_ROOT", run,
                            os.path.abspath(client), os.path.abspath(dsoc))


if __name__ == "__main__":
    main(*sys.argv[1:3])
