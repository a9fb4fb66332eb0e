#!/usr/bin/env python3
"""The path `./run.sh` takes to start the client (tools/launchClient.py) on a
copy of the bundled data root, with the real client on a private Xvfb screen
of 1024 x 768 and OpenAL Soft's null backend:

1. The stand-in servers start; the test mod launchtest shoots the title
   screen; a user name, Tab, a password and Return are typed through the X
   server; the login is let in (the game server's log shows the login, the
   chat server's the chat login, the client's console the world map of the
   account); the client quits; no process of the run is left.
2. Ctrl+C (SIGINT to the launcher's process group, as a terminal sends it)
   at the title screen ends the client and stops the servers.
3. The launcher killed outright (SIGKILL) with its servers and a client up:
   the servers and the client end all the same.
4. Two launchers at once on the one data root, each with a client that
   reads its preferences only once both runs have started (a script in the
   client's place): each client is pointed at its own run's stand-ins, each
   run logs into a folder of its own, and afterwards the player's
   preferences keep what the clients saved but point at neither run.

Usage: launchClientTest.py PATH-TO-THAUMARCHS PATH-TO-DSOC"""
import glob
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time
import xml.etree.ElementTree as ElementTree

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.normpath(os.path.join(HERE, "..", ".."))
sys.path.insert(0, HERE)
from clientTimeLimit import compile_and_measure  # noqa: E402
USER, PASSWORD = "Wanderer", "any-Password!"


def fail(message, *logs):
    for path in logs:
        if os.path.exists(path):
            print("--- %s" % path)
            with open(path, errors="replace") as log:
                print(log.read()[-6000:])
    sys.exit("launchClientTest: " + message)


def wait_for(condition, seconds):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if condition():
            return True
        time.sleep(0.1)
    return condition()


def processes_of(root):
    """The processes still running for this run: those whose command line
    names the data root (the stand-ins) or whose working folder is it (the
    client)."""
    found = []
    for entry in glob.glob("/proc/[0-9]*"):
        try:
            with open(entry + "/cmdline", "rb") as cmdline:
                words = cmdline.read().decode("utf-8", "replace").split("\0")
            cwd = os.readlink(entry + "/cwd")
            with open(entry + "/stat") as stat:
                zombie = stat.read().rsplit(")", 1)[1].split()[0] == "Z"
        except OSError:
            continue
        if not zombie and (cwd == root or any(root in word for word in words)):
            found.append("%s %s" % (entry[6:], " ".join(words)))
    return found


def read(path):
    try:
        with open(path, errors="replace") as text:
            return text.read()
    except OSError:
        return ""


def start_xvfb(root, seconds):
    """A private X screen of 1024 x 768, once it says its display (within
    seconds)."""
    display_file = os.path.join(root, "display.txt")
    with open(display_file, "w") as out:
        # -r: no key auto-repeat, which a late release on a busy machine
        # would otherwise set off.
        xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(out.fileno()), "-screen", "0",
                                 "1024x768x24", "-nolisten", "tcp", "-r"],
                                pass_fds=(out.fileno(),),
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    if not wait_for(lambda: read(display_file).strip(), seconds):
        xvfb.kill()
        fail("Xvfb did not start")
    return xvfb, ":" + read(display_file).split()[0]


def typist(title_shot, stop):
    """Keeps the pointer in the window (the X server gives the keys to the
    window under it), and once the title screen is shot types the login."""
    from xinput import XInput
    x = XInput()
    while not stop.is_set() and not os.path.exists(title_shot):
        x.move(512, 300)
    if stop.is_set():
        return
    x.move(512, 300)
    x.type_text(USER + "\t" + PASSWORD + "\n")
    while not stop.is_set():
        x.move(512, 300, pause=0.2)


def launch(root, client, *arguments, session=False):
    """The launcher on the data root with the client and its arguments."""
    log = open(os.path.join(root, "launcher.txt"), "a")
    return subprocess.Popen(
        [sys.executable, os.path.join(SOURCE, "tools", "launchClient.py"), "--root", root,
         "--client", client, "--state", os.path.join(root, "state"), *arguments],
        stdout=log, stderr=subprocess.STDOUT, start_new_session=session)


def check_nothing_left(root, what, logs, seconds):
    """Fails when processes of the run are still there after seconds."""
    if not wait_for(lambda: not processes_of(root), seconds):
        left = processes_of(root)
        for line in left:
            os.kill(int(line.split()[0]), signal.SIGKILL)
        fail("%s left processes behind: %s" % (what, left), *logs)


# Stands in for the client in two runs at once: waits for the file named by
# its "go=" argument, then writes the endpoints its preferences file gives
# into the file named by "seen=" and, as the client does when it ends, saves
# the preferences with a setting of the player's changed ("tag=").
FAKE_CLIENT = """#!/usr/bin/env python3
import os, sys, time
import xml.etree.ElementTree as ElementTree
args = dict(a.split("=", 1) for a in sys.argv[1:] if "=" in a)
while not os.path.exists(args["go"]):
    time.sleep(0.05)
path = args.get("preferences", "vexa/system/preferences.xml")
tree = ElementTree.parse(path)
with open(args["seen"], "w") as seen:
    seen.write(tree.getroot().findtext("matchserver/sslport") + " " +
               tree.getroot().findtext("chatserver/port"))
element = tree.getroot().find("messagetimestamps")
if element is None:
    element = ElementTree.SubElement(tree.getroot(), "messagetimestamps")
element.text = args["tag"]
tree.write(path)
"""


def check_two_runs_at_once(root, seconds):
    """Step 4: what is wrong with two runs at once, as a failure."""
    fake = os.path.join(root, "fakeClient.py")
    with open(fake, "w") as script:
        script.write(FAKE_CLIENT)
    os.chmod(fake, 0o755)
    runs = {}
    for tag in ("first", "second"):
        out = os.path.join(root, "launcher-%s.txt" % tag)
        go, seen = os.path.join(root, "go-" + tag), os.path.join(root, "seen-" + tag)
        with open(out, "w") as log:
            launcher = subprocess.Popen(
                [sys.executable, os.path.join(SOURCE, "tools", "launchClient.py"), "--root", root,
                 "--client", fake, "--state", os.path.join(root, "state"), "go=" + go,
                 "seen=" + seen, "tag=" + tag], stdout=log, stderr=subprocess.STDOUT)
        found = []

        def said_ports():
            found[:] = re.findall(r"Game server 127\.0\.0\.1:(\d+).*chat server "
                                  r"127\.0\.0\.1:(\d+)", read(out))
            return found
        if not wait_for(said_ports, seconds):
            launcher.kill()
            fail("the %s launcher named no stand-ins" % tag, out)
        runs[tag] = (launcher, go, seen, out, " ".join(found[0]))
    for tag, (launcher, go, seen, out, ports) in runs.items():
        open(go, "w").close()
    for tag, (launcher, go, seen, out, ports) in runs.items():
        try:
            status = launcher.wait(seconds)
        except subprocess.TimeoutExpired:
            launcher.kill()
            fail("the %s run did not end" % tag, out)
        if status != 0:
            fail("the %s launcher ended with %d" % (tag, status), out)
        if read(seen) != ports:
            fail("the %s run's client was pointed at %r, not its own stand-ins %r"
                 % (tag, read(seen), ports), out)
    logs = glob.glob(os.path.join(root, "state", "runs", "run-*", "logs", "gameserver.log"))
    ports = {run[4].split()[0] for run in runs.values()}
    if len(ports) != 2 or len([log for log in logs if "READY" in read(log)]) < 2:
        fail("the runs shared their stand-ins or their logs: %s, %s" % (ports, logs))
    player = ElementTree.parse(os.path.join(root, "vexa", "system", "preferences.xml")).getroot()
    if player.findtext("messagetimestamps") not in runs:
        fail("what the clients saved was lost: %r" % player.findtext("messagetimestamps"))
    if player.findtext("overridenetsettings") == "true" or \
            player.findtext("matchserver/sslport") in ports:
        fail("the player's preferences point at a run's servers: %s"
             % ElementTree.tostring(player, encoding="unicode"))
    left = glob.glob(os.path.join(root, "vexa", "system", "runs", "*"))
    if left:
        fail("the runs' preferences files were left: %s" % left)


def main(client, dsoc):
    root = tempfile.mkdtemp(prefix="launchClientTest.")
    xvfb = None
    try:
        shutil.copytree(os.path.join(SOURCE, "data"), root, dirs_exist_ok=True)
        shutil.copytree(os.path.join(HERE, "launchtest"), os.path.join(root, "launchtest"))
        for shared in glob.glob(os.path.join(HERE, "common", "*.cs")):
            shutil.copy(shared, os.path.join(root, "launchtest"))
        scripts = glob.glob(os.path.join(root, "**", "*.cs"), recursive=True)
        limit = compile_and_measure(dsoc, scripts)
        run_limit = "testlimit=%d" % limit.scaled(180)
        xvfb, display = start_xvfb(root, limit.scaled(20))
        os.environ.update(DISPLAY=display, SDL_VIDEODRIVER="x11", ALSOFT_DRIVERS="null",
                          ALSOFT_LOGLEVEL="0", XDG_CACHE_HOME=os.path.join(root, "cache"))
        shots = os.path.join(root, "launchtest", "shots")
        logs = os.path.join(root, "state", "logs")
        console = os.path.join(root, "console.log")
        every_log = [os.path.join(root, "launcher.txt"), console,
                     os.path.join(logs, "gameserver.log"), os.path.join(logs, "chatserver.log")]

        # 1. Log in with typed keys, then quit.
        stop = threading.Event()
        keys = threading.Thread(target=typist, args=(os.path.join(shots, "title.png"), stop))
        keys.start()
        launcher = launch(root, client, "-m:launchtest", run_limit)
        try:
            status = launcher.wait(limit.scaled(180))
        except subprocess.TimeoutExpired:
            launcher.send_signal(signal.SIGTERM)
            try:
                launcher.wait(limit.scaled(30))
            except subprocess.TimeoutExpired:
                launcher.kill()
            fail("the client did not quit after the login", *every_log)
        finally:
            stop.set()
            keys.join()
        if status != 0:
            fail("the launcher ended with %d" % status, *every_log)
        game_log = read(os.path.join(logs, "gameserver.log"))
        if "FRAME 1 login user=%s (" % USER not in game_log:
            fail("the game server saw no login of %s" % USER, *every_log)
        if PASSWORD.encode().hex() in game_log:
            fail("the game server's log holds the password", *every_log)
        if "LOGIN\tok\t%s" % USER not in read(os.path.join(logs, "chatserver.log")):
            fail("the chat server saw no login of %s" % USER, *every_log)
        if "check logged in as %s in zone 1" % USER not in read(console):
            fail("the account's world map did not reach the client", *every_log)
        if not os.path.exists(os.path.join(shots, "loggedin.png")):
            fail("no screenshot after the login", *every_log)
        check_nothing_left(root, "a run that quit", every_log, limit.scaled(15))

        # 2. Ctrl+C at the title screen.
        os.remove(os.path.join(shots, "title.png"))
        launcher = launch(root, client, "-m:launchtest", "launchtest=stay", run_limit,
                          session=True)
        if not wait_for(lambda: os.path.exists(os.path.join(shots, "title.png")),
                        limit.scaled(120)):
            os.killpg(launcher.pid, signal.SIGKILL)
            fail("the title screen did not come up", *every_log)
        os.killpg(launcher.pid, signal.SIGINT)
        try:
            launcher.wait(limit.scaled(60))
        except subprocess.TimeoutExpired:
            os.killpg(launcher.pid, signal.SIGKILL)
            fail("Ctrl+C did not end the run", *every_log)
        check_nothing_left(root, "Ctrl+C", every_log, limit.scaled(15))

        # 3. The launcher killed: a client that only waits stands in for the
        # real one.
        waiting = os.path.join(root, "waitingClient.sh")
        with open(waiting, "w") as script:
            script.write("#!/bin/sh\nexec sleep 300\n")
        os.chmod(waiting, 0o755)
        launcher = launch(root, waiting)
        if not wait_for(lambda: any("sleep 300" in p for p in processes_of(root)),
                        limit.scaled(60)):
            launcher.kill()
            fail("the waiting client did not start", *every_log)
        launcher.kill()
        launcher.wait()
        check_nothing_left(root, "a killed launcher", every_log, limit.scaled(15))

        # 4. Two runs at once.
        check_two_runs_at_once(root, limit.scaled(60))
        check_nothing_left(root, "two runs at once", every_log, limit.scaled(15))
        print("launch client ok")
    finally:
        if xvfb:
            xvfb.terminate()
            xvfb.wait()
        shutil.rmtree(root, ignore_errors=True)


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    main(os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2]))
