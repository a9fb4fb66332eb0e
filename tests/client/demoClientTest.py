#!/usr/bin/env python3
"""A demo recorded by the real client and played back by a fresh one.

A hosting client (mod demohosttest) gives a connecting client (mod
demorecordtest) a camera over loopback UDP; the connecting client records
10 s of it while it drives, then both quit. A third client (mod
demoplaytest), without a host, plays the recording in a data root of its
own. Both clients run one tick a frame (common/demoClock.cs) and log
their control object's place each frame, before its tick: the recorder's
frames lie on the tick boundaries, so it logs its tick states R(k); the
player's lie half a tick off them, so it logs its camera half way between
the state it started tick k from and the one it reached, P(k). A played
tick must start where the recorded one did, R(k-1), and drive as far
(2.56 units, trigger 0 held, or none): its end is E(k) = 2 P(k) - R(k-1).
That end is the recorded R(k) too, but where a host packet moved the
recording camera after the tick (a full control update, forced every 5 s
while recording, and those that follow while the host and the client
disagree; the playing camera takes it before its next tick, from R(k));
such ticks must be a minority. The playback ends with "demoPlaybackComplete". The "check " lines of
each log must equal its mod's expected.txt. Each client runs under SDL's
offscreen driver and OpenAL Soft's null backend, with a time limit scaled
by the machine (clientTimeLimit.py). DEMO_KEEP=1 keeps the folder.
Usage: demoClientTest.py PATH-TO-THAUMARCHS PATH-TO-DSOC"""
import glob
import math
import os
import shutil
import socket
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import clientTimeLimit  # noqa: E402
from gladeHost import run_in_temporary_folder  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE_ROOT = os.path.dirname(os.path.dirname(HERE))
HOST, RECORDER, PLAYER = "demohosttest", "demorecordtest", "demoplaytest"
RECORDED_TICKS = 313
# What a tick drives the camera: 2 x 40 units a second for 32 ms; the
# recorder drives for 250 ticks (some more when its frames run late).
TICK_DRIVE = 2.56
DRIVEN_TICKS = 240
# The places agree to float rounding: the same moves on the same state.
TOLERANCE = 0.01


def fail(message, *logs):
    print(message)
    for log in logs:
        if os.path.exists(log):
            print("--- " + log)
            with open(log, encoding="utf-8", errors="replace") as f:
                print(f.read()[-6000:])
    sys.exit(1)


def prepare(base, mod, dsoc, port=None):
    """A data root of the mod's own; returns it and the run's time limit."""
    root = os.path.join(base, mod)
    shutil.copytree(os.path.join(SOURCE_ROOT, "data"), root)
    shutil.copytree(os.path.join(HERE, mod), os.path.join(root, mod))
    for script in glob.glob(os.path.join(HERE, "common", "*.cs")):
        shutil.copy(script, os.path.join(root, mod))
    if port is not None:
        with open(os.path.join(root, mod, "port.cs"), "w") as f:
            f.write("$testPort = %d;\n" % port)
    subprocess.run([sys.executable, os.path.join(SOURCE_ROOT, "tools", "makeSounds.py"), root], check=True)
    scripts = glob.glob(os.path.join(root, "**", "*.cs"), recursive=True)
    return root, clientTimeLimit.compile_and_measure(dsoc, scripts)


def start(client, root, mod, limit):
    env = dict(os.environ, SDL_VIDEODRIVER="offscreen", ALSOFT_DRIVERS="null", ALSOFT_LOGLEVEL="0",
               XDG_CACHE_HOME=os.path.join(root, ".cache"))
    out = open(os.path.join(root, "out.txt"), "w")
    return subprocess.Popen(["timeout", "--kill-after=10", str(limit.seconds), client, "-m:" + mod,
                             limit.argument()], cwd=root, env=env, stdout=out, stderr=subprocess.STDOUT)


def log_lines(root):
    path = os.path.join(root, "console.log")
    if not os.path.exists(path):
        return []
    with open(path, encoding="utf-8", errors="replace") as f:
        return [line.rstrip("\r\n") for line in f]


def finish(process, root, mod):
    status = process.wait()
    log = os.path.join(root, "console.log")
    if status != 0:
        fail("%s: the client exited with status %d" % (mod, status), os.path.join(root, "out.txt"), log)
    with open(os.path.join(HERE, mod, "expected.txt")) as f:
        expected = f.read().split("\n")
    checks = [line for line in log_lines(root) if line.startswith("check ")]
    if checks != [line for line in expected if line]:
        fail("%s logged %s, expected %s" % (mod, checks, expected), log)


def places(root):
    """The sampled places by tick."""
    found = {}
    for line in log_lines(root):
        words = line.split()
        if len(words) == 5 and words[0] == "tick":
            found[int(words[1])] = tuple(float(w) for w in words[2:])
    return found


def free_udp_port():
    with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def record(client, dsoc, base):
    port = free_udp_port()
    host_root, host_limit = prepare(base, HOST, dsoc, port)
    recorder_root, recorder_limit = prepare(base, RECORDER, dsoc, port)
    host = start(client, host_root, HOST, host_limit)
    deadline = time.monotonic() + host_limit.seconds
    while not any(line.startswith("host listening on port") for line in log_lines(host_root)):
        if host.poll() is not None or time.monotonic() > deadline:
            host.kill()
            fail("the host did not listen", os.path.join(host_root, "console.log"))
        time.sleep(0.1)
    recorder = start(client, recorder_root, RECORDER, recorder_limit)
    finish(recorder, recorder_root, RECORDER)
    finish(host, host_root, HOST)
    return recorder_root


def main(client, dsoc, base):
    recorder_root = record(client, dsoc, base)
    recorded = places(recorder_root)
    if sorted(recorded) != list(range(RECORDED_TICKS + 1)):
        fail("the recorder logged ticks %s" % sorted(recorded)[:5], os.path.join(recorder_root, "console.log"))
    driven = sum(math.dist(recorded[k], recorded[k + 1]) for k in range(1, RECORDED_TICKS))
    if driven < 500:
        fail("the recorder drove %.1f units only" % driven, os.path.join(recorder_root, "console.log"))

    player_root, limit = prepare(base, PLAYER, dsoc)
    shutil.copy(os.path.join(recorder_root, RECORDER, "walk.dem"), os.path.join(player_root, PLAYER))
    player = start(client, player_root, PLAYER, limit)
    finish(player, player_root, PLAYER)
    played = places(player_root)
    log = os.path.join(player_root, "console.log")
    if sorted(played) != sorted(recorded):
        fail("played ticks %d..%d, recorded 1..%d" % (min(played, default=0), max(played, default=0),
                                                       RECORDED_TICKS), log)
    corrected = 0
    for tick in range(1, RECORDED_TICKS + 1):
        begin = recorded[tick - 1]
        end = tuple(2 * p - q for p, q in zip(played[tick], begin))
        drive = math.dist(begin, end)
        if abs(drive - TICK_DRIVE) > TOLERANCE and (drive > TOLERANCE or tick < DRIVEN_TICKS):
            fail("tick %d: played from the recorded %s to %s, %.3f units" % (tick, begin, end, drive), log)
        if math.dist(end, recorded[tick]) > TOLERANCE:
            corrected += 1
    if corrected > RECORDED_TICKS // 3:
        fail("%d of %d played ticks ended away from the recorded place" % (corrected, RECORDED_TICKS), log)
    if math.dist(played[0], recorded[0]) > TOLERANCE:
        fail("played from %s, recorded from %s" % (played[0], recorded[0]), log)
    print("demo recorded and played back: %d ticks, %.1f units driven, %d ended where the host moved the recorder"
          % (RECORDED_TICKS, driven, corrected))


if __name__ == "__main__":
    run_in_temporary_folder("demoClient", "DEMO_KEEP", main, os.path.abspath(sys.argv[1]),
                            os.path.abspath(sys.argv[2]))
