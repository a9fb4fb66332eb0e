#!/usr/bin/env python3
"""A battle between real clients over loopback UDP, each on its own data
root (with the battle props drawn by tools/makeBattleProps.py) and connected
over TLS to a stand-in game server of its own that this test drives:

  host (battlehosttest, Xvfb)       joiner (battlejointest, Xvfb)
  match_info: local 1, host 1       match_info: local 2; pvp_match_data;
  pvp_match_data mission=glade        match_update 18 (match ready)
  -> initMatch hosts the battle     -> connectToMatch joins as player 2
     on the port the match names
  binds the joiner: player 2, team 1, then setTeam(3)  -> team 3 arrives
  its copy of the joiner's camera   the camera moves forward
  follows; the host player's        an update aimed at the host player's
  camera stays where it was         camera (ghosted there too)
  match_update 22 (match start) to both: trees replicated, both views shot
  from the same camera placement: tree pixels at the same places
  the joiner stopped (SIGSTOP): the host logs "Client %d timed out." and
  its stand-in reads a PeerTimeout (match-state part 23); then the test
  stops the host

A third client, the prober (battleprobetest, offscreen), is told by its
stand-in that it is player 7, then 1 (the host's), then 2 once the joiner
holds it: the host refuses each of its battle connections (the claims
start once the host's own view has been drawn; a claim the host leaves
unanswered is made again). (The probes need
a process of their own: the host takes a request from the address of a live
connection for that peer reconnecting.)

The "check " lines of each console log must equal the mod's expected.txt.
Every wait scales with the machine (clientTimeLimit.py: the time the script
compiler took for the host's data root); the clients learn their limit from
the command line. KEEP_BATTLE_ROOT=1 keeps the folder of the run.
Usage: battleClientTest.py PATH-TO-THAUMARCHS PATH-TO-DSOC"""
import glob
import os
import queue
import re
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.normpath(os.path.join(HERE, "..", ".."))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(SOURCE, "tools"))
from clientTimeLimit import compile_and_measure  # noqa: E402
from launchClientTest import fail, read, start_xvfb, wait_for  # noqa: E402
from shotPixels import png_complete, read_png  # noqa: E402
import launchClient  # noqa: E402

# The tree texture of tools/makeBattleProps.py: green over the grey-brown
# ground and the black sky.
TREE_GREEN_MIN = 60
PEER_TIMEOUT = "MATCHSTATE PeerTimeout"


def free_udp_port():
    with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


class StandIn:
    """A stand-in game server over TLS whose event lines are collected:
    gameserver.py, or the program of tools/standInGameServer and its
    arguments given. port is the first port its READY line names, ports
    all of them."""
    def __init__(self, state, log, limit, program=("gameserver.py",)):
        self.lines = queue.Queue()
        self.seen = []
        self.log = open(log, "w")
        self.process = subprocess.Popen(
            [sys.executable, "-u", os.path.join(SOURCE, "tools", "standInGameServer", program[0]),
             *program[1:],
             "--cert", os.path.join(state, "server.pem"), "--key", os.path.join(state, "server.key")],
            stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        threading.Thread(target=self.read, daemon=True).start()
        words = self.wait(lambda line: line.startswith("READY"), limit.scaled(20)).split()
        self.ports = [int(word) for word in words[1:]]
        self.port = self.ports[0]

    def read(self):
        for line in self.process.stdout:
            self.log.write(line)
            self.log.flush()
            self.lines.put(line.strip())

    def wait(self, condition, seconds):
        """The first line from now on (or seen before) that meets condition."""
        for line in self.seen:
            if condition(line):
                return line
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            try:
                line = self.lines.get(timeout=0.2)
            except queue.Empty:
                continue
            self.seen.append(line)
            if condition(line):
                return line
        fail("the stand-in game server said no line the test waited for", self.log.name)

    def send(self, command):
        self.process.stdin.write(command + "\n")
        self.process.stdin.flush()

    def stop(self):
        if self.process.poll() is None:
            try:
                self.send("quit")
                self.process.wait(5)
            except (OSError, subprocess.TimeoutExpired):
                self.process.kill()
                self.process.wait()
        self.log.close()


class Client:
    """One real client with a test mod (and the mods' shared steps) on its
    own Xvfb screen."""
    def __init__(self, base, mod, client, port_lines, tools=()):
        self.root = os.path.join(base, mod)
        self.mod = mod
        shutil.copytree(os.path.join(SOURCE, "data"), self.root)
        shutil.copytree(os.path.join(HERE, mod), os.path.join(self.root, mod))
        for shared in glob.glob(os.path.join(HERE, "common", "*.cs")):
            shutil.copy(shared, os.path.join(self.root, mod))
        os.makedirs(os.path.join(self.root, mod, "shots"))
        with open(os.path.join(self.root, mod, "port.cs"), "w") as out:
            out.write("\n".join(port_lines) + "\n")
        for tool in ("makeSounds.py", "makeLightingImages.py", "makeBattleProps.py") + tuple(tools):
            subprocess.run([sys.executable, os.path.join(SOURCE, "tools", tool), self.root],
                           check=True, stdout=subprocess.DEVNULL)
        self.client = client
        self.console = os.path.join(self.root, "console.log")
        self.xvfb = None
        self.process = None

    def compile(self, dsoc):
        """Compiles the data root's scripts; the time limit that took gives."""
        scripts = glob.glob(os.path.join(self.root, "**", "*.cs"), recursive=True)
        return compile_and_measure(dsoc, scripts)

    def connect_to(self, server, state):
        """Points the preferences at the stand-in game server."""
        options = {"--state": state, "--server": None, "--chat": None, "--update": None}
        endpoints = {"matchserver": {"ip": "127.0.0.1", "port": str(server.port),
                                     "sslport": str(server.port), "hpport": "1",
                                     "cafile": os.path.join(state, "ca.pem")}}
        # A data root of its own: the preferences file the client reads
        # unasked is the run's.
        launchClient.write_preferences(self.root, options, endpoints, launchClient.PREFERENCES)

    def start(self, screen, limit, run_seconds):
        """On a private Xvfb screen, or with SDL's offscreen driver; the mod
        may take run_seconds."""
        env = dict(os.environ, SDL_VIDEODRIVER="offscreen", ALSOFT_DRIVERS="null",
                   ALSOFT_LOGLEVEL="0", XDG_CACHE_HOME=os.path.join(self.root, ".cache"))
        if screen:
            self.xvfb, display = start_xvfb(self.root, limit.scaled(20))
            env.update(DISPLAY=display, SDL_VIDEODRIVER="x11")
        with open(os.path.join(self.root, "out.txt"), "w") as out:
            self.process = subprocess.Popen(
                [self.client, "-m:" + self.mod, "testlimit=%d" % run_seconds], cwd=self.root,
                env=env, stdout=out, stderr=subprocess.STDOUT)

    def logged(self, text):
        return text in read(self.console)

    def wait_logged(self, text, seconds, *logs):
        if not wait_for(lambda: self.logged(text), seconds):
            fail("%s did not log %r" % (self.mod, text), self.console, *logs)

    def checks(self):
        return [line for line in read(self.console).replace("\r", "").splitlines()
                if line.startswith("check ")]

    def stop(self):
        if self.process and self.process.poll() is None:
            self.process.send_signal(signal.SIGCONT)
            self.process.kill()
            self.process.wait()
        if self.xvfb:
            self.xvfb.terminate()
            self.xvfb.wait()
            self.xvfb = None


def tree_pixels(path):
    """The places of the shot where the trees' green dominates."""
    rows = read_png(path)
    return {(x, y) for y, row in enumerate(rows) for x, pixel in enumerate(row)
            if pixel[1] > TREE_GREEN_MIN and pixel[1] > 1.5 * max(pixel[0], pixel[2])}


def compare_shots(host, joiner, seconds):
    """Check lines about the two views: enough tree pixels, at the same places."""
    shots = [os.path.join(c.root, c.mod, "shots", "view.png") for c in (host, joiner)]
    if not all(wait_for(lambda path=path: png_complete(path), seconds) for path in shots):
        return ["check shots missing"]
    trees = [tree_pixels(path) for path in shots]
    lines = ["check trees in both views %s" % (min(len(t) for t in trees) > 200)]
    union = trees[0] | trees[1]
    same = len(trees[0] & trees[1]) / len(union) if union else 0.0
    lines.append("check tree pixels at the same places %s" % (same > 0.98))
    if same <= 0.98:
        lines.append("(only %.3f of %d tree pixels agree)" % (same, len(union)))
    return lines


def run(client, dsoc, base):
    state = os.path.join(base, "state")
    launchClient.make_certificates(state)
    host_port = free_udp_port()
    join_port = free_udp_port()
    probe_port = free_udp_port()
    host = Client(base, "battlehosttest", client, ["$Pref::Net::Port = %d;" % host_port])
    joiner = Client(base, "battlejointest", client, ["$Pref::Net::Port = %d;" % join_port])
    prober = Client(base, "battleprobetest", client,
                    ["$Pref::Net::Port = %d;" % probe_port, "$hostPort = %d;" % host_port])
    clients = (host, joiner, prober)
    limit = host.compile(dsoc)
    for c in (joiner, prober):
        c.compile(dsoc)
    # Each wait below takes its number of seconds at most on an idle
    # machine, scaled with this one; the clients live through all of them.
    wait = limit.scaled
    servers = [StandIn(state, os.path.join(base, name + "-gameserver.log"), limit)
               for name in ("host", "join", "probe")]
    host_server, join_server, probe_server = servers
    logs = [c.console for c in clients] + [s.log.name for s in servers]
    try:
        for c, s in zip(clients, servers):
            c.connect_to(s, state)
            c.start(c is not prober, limit, wait(240))
        for s in servers:
            s.wait(lambda line: line.startswith("CONNECTED"), wait(60))
        info = "send match_info local=%d host=1 players=2 port=%d"
        host_server.send(info % (1, host_port))
        host_server.send("send pvp_match_data players=2 mission=glade")
        host.wait_logged("Player 1 joined the battle", wait(60), *logs)
        host.wait_logged("host view drawn", wait(60), *logs)

        for claim in (7, 1):
            probe_server.send(info % (claim, host_port))
            prober.wait_logged("check prober claiming %d " % claim, wait(30), *logs)
        join_server.send(info % (2, host_port))
        join_server.send("send pvp_match_data players=2 mission=glade")
        join_server.send("send match_update kind=18")
        host.wait_logged("check host bound player 2", wait(60), *logs)
        probe_server.send(info % (2, host_port))
        prober.wait_logged("check prober claiming 2 ", wait(30), *logs)
        joiner.wait_logged("check client ready for the start", wait(90), *logs)

        for s in servers:
            s.send("send match_update kind=22")
        joiner.wait_logged("check client shot", wait(30), *logs)
        host.wait_logged("host camera at", wait(30), *logs)
        shot_lines = compare_shots(host, joiner, wait(20))

        # The joiner stops answering: the host's connection to it times out
        # (after about half a minute of the host's simulated time), the host
        # tells its stand-in, and the host is stopped once both are seen.
        joiner.process.send_signal(signal.SIGSTOP)
        host_server.wait(lambda line: line == PEER_TIMEOUT, wait(90))
        host.wait_logged("check host lost player 2", wait(30), *logs)
        joiner.stop()
        host.process.terminate()
        if not wait_for(lambda: host.process.poll() is not None, wait(30)):
            fail("the host did not quit", *logs)
        problems = []
        for c, extra in ((host, []), (joiner, shot_lines), (prober, [])):
            expected = read(os.path.join(HERE, c.mod, "expected.txt")).splitlines()
            actual = c.checks() + extra
            if actual != expected:
                problems.append("%s expected:\n%s\n%s logged:\n%s" % (
                    c.mod, "\n".join(expected), c.mod, "\n".join(actual)))
        if not re.search(r"^Client \d+ timed out\.\r?$", read(host.console), re.M):
            problems.append("the host did not log the time-out")
        if problems:
            fail("\n".join(problems), *logs)
        print("battle between two clients ok")
    finally:
        for c in clients:
            c.stop()
        for s in servers:
            s.stop()


def main(client, dsoc):
    base = tempfile.mkdtemp(prefix="battleClientTest.")
    try:
        run(os.path.abspath(client), os.path.abspath(dsoc), base)
    finally:
        if os.environ.get("KEEP_BATTLE_ROOT"):
            print("kept " + base)
        else:
            shutil.rmtree(base, ignore_errors=True)


if __name__ == "__main__":
    main(*sys.argv[1:3])
