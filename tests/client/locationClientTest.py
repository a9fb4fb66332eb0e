#!/usr/bin/env python3
"""A real client under Xvfb hosts the mission Glade (its data root laid out
with tools/makeBattleProps.py) for a stand-in game server of its own, with a
location at the glade's middle (tests/client/locationhosttest): the screen
is shot with ImageMagick's import while the location is neutral and again
once a squad of the player has taken it (the test starts the match to
let the mod go on). The location's flag (magenta,
emissive) is sunk out of sight until "Taken01" raises it: the first shot
holds none of its pixels, the second a patch of them. The mod's "check "
lines must equal its expected.txt.
KEEP_LOCATION_ROOT=1 keeps the folder of the run.
Usage: locationClientTest.py PATH-TO-THAUMARCHS PATH-TO-DSOC"""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from gladeHost import hosted_glade, run_in_temporary_folder, shoot  # noqa: E402
from launchClientTest import fail, read  # noqa: E402
from shotPixels import read_png  # noqa: E402

MOD = "locationhosttest"
# Fewer flag pixels than this in the taken shot: the flag is not shown.
FLAG_PIXELS_MIN = 40


def flag_pixels(path):
    """The pixels of the shot in the flag's magenta."""
    return sum(1 for row in read_png(path) for r, g, b in (p[:3] for p in row)
               if r > 180 and b > 120 and g < 110 and r > 1.5 * g)


def run(client, dsoc, base):
    with hosted_glade(client, dsoc, base, MOD, 180) as glade:
        host, server, wait, logs = glade.host, glade.server, glade.wait, glade.logs
        host.wait_logged("location neutral ready", wait(90), *logs)
        neutral = flag_pixels(shoot(host, "neutral.png", wait(30)))
        server.send("send match_update kind=22")
        host.wait_logged("location taken ready", wait(60), *logs)
        taken = flag_pixels(shoot(host, "taken.png", wait(30)))
        lines = host.checks() + [
            "check no flag while neutral %s" % (neutral == 0),
            "check flag once taken %s" % (taken >= FLAG_PIXELS_MIN)]
        expected = read(os.path.join(HERE, MOD, "expected.txt")).splitlines() + [
            "check no flag while neutral True", "check flag once taken True"]
        if lines != expected:
            fail("expected:\n%s\nlogged:\n%s\n(flag pixels: %d neutral, %d taken)" % (
                "\n".join(expected), "\n".join(lines), neutral, taken), *logs)
        print("location flag shown once taken (%d flag pixels)" % taken)


def main(client, dsoc):
    run_in_temporary_folder("locationClientTest.", "KEEP_LOCATION_ROOT", run,
                            os.path.abspath(client), os.path.abspath(dsoc))


if __name__ == "__main__":
    main(*sys.argv[1:3])
