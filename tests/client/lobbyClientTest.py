#!/usr/bin/env python3
"""The lobby as a player reaches it: the real client started the way ./run.sh
starts it (tools/launchClient.py with the stand-in servers), on a private
Xvfb screen of 800 x 600 and then of 1024 x 768 (the client's window fills
it), with OpenAL Soft's null backend and the game's own pictures
(tools/makeArt.py). The stand-in game server sends the account's patria data
with the feature locks 5 (world map and army headquarters off).

For each size: the test mod lobbytest shoots the title screen; a login is
typed through the X server; the mod shoots the lobby, the test clicks the
help button, the mod shoots the help window, the test clicks the log-off
button and the mod sees the title screen again and quits. The shots are
checked by their pixels: the top bar across the whole width, the four tab
buttons at x 10, 65, 120 and 230 (the home island's latched, the world
map's and the army's greyed, the medals' in its own colour), the web-page
button at x 175 in its colour, the 400 x 400 help window in the middle, and
the online list's rows of the stand-in chat's users in their order.
The stand-in game server saw the log-off; no process is left.

With the mouse locked to the window (the home island's tab) the canvas's
cursor moves by the pointer's distance from the window's centre, where the
window puts the pointer back after each move; each click waits until the
mod reports the cursor on its target (Pointer).

Usage: lobbyClientTest.py PATH-TO-THAUMARCHS PATH-TO-DSOC"""
import glob
import os
import shutil
import subprocess
import sys
import tempfile
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.normpath(os.path.join(HERE, "..", ".."))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(SOURCE, "tools"))
from launchClientTest import check_nothing_left, fail, read, wait_for  # noqa: E402
from clientTimeLimit import compile_and_measure  # noqa: E402
from shotPixels import read_png  # noqa: E402
import makeLobbyArt  # noqa: E402
import makeLobbyChatArt  # noqa: E402

USER, PASSWORD = "Wanderer", "any-Password!"
LOCKS = 5
TAB_X = {"patria_button": 10, "world_button": 65, "army_button": 120, "medals_button": 230}


def colour(hex_colour):
    return tuple(int(hex_colour[i:i + 2], 16) for i in (1, 3, 5))


def near(pixel, expected, tolerance=6):
    return all(abs(a - b) <= tolerance for a, b in zip(pixel, expected))


def start_xvfb(root, size, seconds):
    """A private X screen of that size, once it says its display (within
    seconds)."""
    display_file = os.path.join(root, "display.txt")
    with open(display_file, "w") as out:
        xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(out.fileno()), "-screen", "0",
                                 "%dx%dx24" % size, "-nolisten", "tcp"], pass_fds=(out.fileno(),),
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    if not wait_for(lambda: read(display_file).strip(), seconds):
        xvfb.kill()
        fail("Xvfb did not start")
    return xvfb, ":" + read(display_file).split()[0]


class ClientRun:
    """One run of the client with a test mod (the folder mod of the data root)
    at one screen size against the stand-in servers: the screen size in the
    preferences, an empty shots folder, the logs to show on failure, and the
    machine's time limit (clientTimeLimit.py)."""
    def __init__(self, root, mod, size, limit):
        self.root, self.mod, self.size, self.limit = root, mod, size, limit
        with open(os.path.join(root, "vexa", "system", "preferences.xml"), "w") as prefs:
            prefs.write('<?xml version="1.0" encoding="UTF-8"?>\n<settings><video><resolution>'
                        '%d %d</resolution></video></settings>\n' % size)
        self.shots = os.path.join(root, mod, "shots")
        shutil.rmtree(self.shots, ignore_errors=True)
        os.makedirs(self.shots)
        self.console = os.path.join(root, "console.log")
        if os.path.exists(self.console):
            os.remove(self.console)
        self.every_log = [os.path.join(root, "launcher.txt"), self.console,
                          os.path.join(root, "state", "logs", "gameserver.log")]

    def play(self, client, player, player_args, idle_seconds, **environment):
        """Starts a private X screen, player(*player_args, stop) on a thread
        and the client through the launcher; fails when the client does not
        quit within its time limit or the launcher ends badly. The limit is
        idle_seconds on an idle machine, scaled with this one's speed; the
        mod's steps learn it from the command line and give up before it."""
        timeout = self.limit.scaled(idle_seconds)
        xvfb, display = start_xvfb(self.root, self.size, self.limit.scaled(20))
        stop = threading.Event()
        try:
            env = dict(os.environ, DISPLAY=display, SDL_VIDEODRIVER="x11", ALSOFT_DRIVERS="null",
                       ALSOFT_LOGLEVEL="0", **environment)
            os.environ["DISPLAY"] = display
            helper = threading.Thread(target=player, args=(*player_args, stop))
            helper.start()
            with open(os.path.join(self.root, "launcher.txt"), "a") as log:
                launcher = subprocess.Popen(
                    [sys.executable, os.path.join(SOURCE, "tools", "launchClient.py"), "--root",
                     self.root, "--client", client, "--state", os.path.join(self.root, "state"),
                     "-m:" + self.mod, "testlimit=%d" % timeout],
                    stdout=log, stderr=subprocess.STDOUT, env=env)
                try:
                    status = launcher.wait(timeout)
                except subprocess.TimeoutExpired:
                    launcher.terminate()
                    try:
                        launcher.wait(self.limit.scaled(30))
                    except subprocess.TimeoutExpired:
                        launcher.kill()
                        launcher.wait()
                    fail("the client did not quit within %d s at %d x %d" % (timeout, *self.size),
                         *self.every_log)
        finally:
            stop.set()
            xvfb.terminate()
            xvfb.wait()
        helper.join()
        if status != 0:
            fail("the launcher ended with %d" % status, *self.every_log)

    def checks(self):
        return checks_of(self.console)


def checks_of(console):
    """The console lines of the mod that start with "check "."""
    return [line for line in read(console).replace("\r", "").splitlines()
            if line.startswith("check ")]


def fail_unless_in_order(checks, wanted, logs):
    """Fails, showing the logs, unless the check lines hold lines starting
    with each of wanted, in that order, and none that gave up."""
    at = 0
    for check in checks:
        if at < len(wanted) and check.startswith(wanted[at]):
            at += 1
    if at < len(wanted) or any("gave up" in check for check in checks):
        fail("the mod logged %s; missing from %r on" % (checks, wanted[at:] or "-"), *logs)


def told(console, prefix, stop):
    """The last check line of the mod that starts with prefix, once there is
    one; None when the run stopped first."""
    while not stop.is_set():
        lines = [line for line in checks_of(console) if line.startswith(prefix)]
        if lines:
            return lines[-1]
        time.sleep(0.1)
    return None


def type_login(x, console, stop, size):
    """Types the login once the mod told the title screen shows ("check
    title"); the keys go to the window under the pointer, kept in the middle.
    False when the run stopped first."""
    centre = (size[0] // 2, size[1] // 2)
    x.move(*centre)
    if not told(console, "check title", stop):
        return False
    x.move(*centre)
    x.type_text(USER + "\t" + PASSWORD + "\n")
    x.move(*centre)
    return True


class Pointer:
    """Puts the canvas's cursor where a click is to land and clicks only once
    the mod reports it there (common/cursorReport.cs): on a busy machine a
    locked mouse can lose a move, so each move is followed by a question
    (F8) and the next one aims from the cursor the mod reports. With the
    mouse locked the cursor moves by the pointer's distance from the
    window's centre, at most to the screen's edge a move; with it free the
    pointer is the cursor. A screen that takes F8 itself has its mod ask on
    another key (ask_key)."""
    TRIES = 20

    def __init__(self, x, console, stop, size, ask_key="F8"):
        self.x, self.console, self.stop = x, console, stop
        self.centre = (size[0] // 2, size[1] // 2)
        self.asked = 0
        self.ask_key = ask_key

    def cursor(self):
        """Where the mod reports the cursor once the moves made so far are
        counted; None when the run stopped first."""
        self.asked += 1
        self.x.key(self.ask_key)
        prefix = "cursor report %d " % self.asked
        while not self.stop.is_set():
            for line in read(self.console).replace("\r", "").splitlines():
                if line.startswith(prefix):
                    return tuple(int(word) for word in line.split()[3:5])
            time.sleep(0.1)
        return None

    def put(self, target, locked=True):
        """Moves the cursor until the mod reports it on target; False when
        the run stopped or the moves never got it there."""
        target = tuple(target)
        for _ in range(self.TRIES):
            at = self.cursor()
            if at is None:
                return False
            if at == target:
                return True
            if not locked:
                self.x.move(*target)
                continue
            step = [max(1 - c, min(c - 1, t - a)) for t, a, c in zip(target, at, self.centre)]
            self.x.move(*self.centre)
            self.x.move(self.centre[0] + step[0], self.centre[1] + step[1])
        print("the cursor never reached %s" % (target,), file=sys.stderr)
        return False

    def click(self, target, locked=True):
        """A click on target once the cursor is reported there; False when
        it never got there."""
        if not self.put(target, locked):
            return False
        self.x.click()
        return True


def test_both_sizes(prefix, mod, client, dsoc, run, ok, keep_variable,
                    sizes=((800, 600), (1024, 768)), tools=("makeArt.py",)):
    """Lays out a data root with the mod's folder and what the tools draw
    (the art), compiles its scripts (which measures the machine's time
    limit), runs run(root, client, size, limit) at each size (800 x 600 and
    1024 x 768) and fails with every problem they report; prints ok when
    there is none."""
    root = tempfile.mkdtemp(prefix=prefix)
    try:
        shutil.copytree(os.path.join(SOURCE, "data"), root, dirs_exist_ok=True)
        shutil.copytree(os.path.join(HERE, mod), os.path.join(root, mod))
        # The steps the lobby mods share, beside each mod's own scripts.
        for shared in glob.glob(os.path.join(HERE, "common", "*.cs")):
            shutil.copy(shared, os.path.join(root, mod))
        for tool in tools:
            subprocess.run([sys.executable, os.path.join(SOURCE, "tools", tool), root], check=True)
        scripts = glob.glob(os.path.join(root, "**", "*.cs"), recursive=True)
        limit = compile_and_measure(dsoc, scripts)
        problems = []
        for size in sizes:
            problems += run(root, client, size, limit)
        if problems:
            fail("the shots are wrong:\n" + "\n".join(problems))
        print(ok)
    finally:
        if os.environ.get(keep_variable):
            print("kept " + root)
        else:
            shutil.rmtree(root, ignore_errors=True)


def player(shots, console, size, stop):
    """Types the login once the title screen is shot, then clicks help and
    log-off once the lobby and the help window are shot."""
    from xinput import XInput
    x = XInput()
    width, height = size
    centre = (width // 2, height // 2)

    # A shot's file is there once the frame it shows has been drawn; the
    # click comes after it.
    def shot(name):
        while not stop.is_set() and not os.path.exists(os.path.join(shots, name + ".png")):
            time.sleep(0.1)
        return not stop.is_set()

    # The keys go to the window under the pointer.
    while not stop.is_set() and not os.path.exists(os.path.join(shots, "title.png")):
        x.move(*centre)
    if not shot("title"):
        return
    x.move(*centre)
    x.type_text(USER + "\t" + PASSWORD + "\n")
    x.move(*centre)
    if not shot("lobby"):
        return
    pointer = Pointer(x, console, stop, size)
    if not pointer.click((width - 210 + 20, 9 + 20)) or not shot("help"):
        return
    pointer.click((width - 43 + 20, 9 + 20))


def button_colours():
    """The state colour each tab button should show with the locks 5: the
    home island's latched, world and army inactive, medals normal."""
    states = {"patria_button": "_p", "world_button": "_i", "army_button": "_i",
              "medals_button": "_n"}
    return {name: colour(makeLobbyArt.state_colours(makeLobbyArt.TAB_BUTTONS[name][0])[state][0])
            for name, state in states.items()}


def check_lobby(rows, size):
    """What is wrong with the lobby's shot (nothing: an empty list)."""
    width, _ = size
    problems = []
    bar = colour(makeLobbyArt.BAR)
    missing = [x for x in range(0, width, 4) if not near(rows[2][x], bar)]
    if missing:
        problems.append("no top bar at x %s" % missing[:5])
    for name, expected in button_colours().items():
        pixel = rows[12 + 23][TAB_X[name] + 5]
        if not near(pixel, expected):
            problems.append("%s shows %s, not %s" % (name, pixel, expected))
    browser = colour(makeLobbyArt.TAB_BUTTONS["browser_button"][0])
    if not near(rows[12 + 23][175 + 5], browser):
        problems.append("web-page button shows %s" % (rows[35][180],))
    return problems


# The online window's top edge at each screen size (the chat's height above
# the bottom), and the users of the stand-in chat's demonstration world
# (tools/standInChatServer/demoWorld.json) as the online list sorts them:
# Maelis (group 16) and Ysolde (group 8), then by name; their statuses.
ONLINE_TOP = {(800, 600): 400, (1024, 768): 512}
ONLINE_ROWS = ["status_playing", "status_online", "status_online", "status_afk",
               "status_online"]


def check_online_list(rows, size):
    """The online list's rows from the stand-in chat server: each row's
    status dot (12 x 12 at the row's left, rows 16 high, the list 9 pixels
    into the page below the 27-pixel tabs) in its status's colour."""
    problems = []
    left, top = 230 + 9, ONLINE_TOP[size] + 27 + 9
    for index, status in enumerate(ONLINE_ROWS):
        x, y = left + 6, top + 16 * index + 6
        expected = colour(makeLobbyChatArt.STATUSES[status])
        if not near(rows[y][x], expected):
            problems.append("online row %d shows %s at %d, %d, not %s (%s)"
                            % (index, rows[y][x], x, y, expected, status))
    return problems


def check_help(rows, size):
    """What is wrong with the help window's shot: its tab pages are violet
    inside their frames; left and right of the window the lobby shows."""
    width, height = size
    left, top = width // 2 - 200, height // 2 - 200
    violet = colour("#2c2040")
    problems = []
    for y in (top + 120, top + 250, top + 380):
        if not near(rows[y][left + 8], violet):
            problems.append("no page at %d, %d: %s" % (left + 8, y, rows[y][left + 8]))
        if not near(rows[y][left + 391], violet):
            problems.append("no page at %d, %d: %s" % (left + 391, y, rows[y][left + 391]))
        for x in (left - 3, left + 403):
            if near(rows[y][x], violet):
                problems.append("page colour outside the window at %d, %d" % (x, y))
    return problems


def run(root, client, size, limit):
    """One run at one screen size; what is wrong with its shots."""
    width, height = size
    session = ClientRun(root, "lobbytest", size, limit)
    logs = os.path.join(root, "state", "logs")
    shots, every_log = session.shots, session.every_log
    session.play(client, player, (shots, session.console, size), 240, THAUM_STANDIN_LOBBY_FLAGS=str(LOCKS))
    checks = session.checks()
    expected = ["check lobby %d %d" % size,
                "check help %d %d 400 400" % (width // 2 - 200, height // 2 - 200),
                "check back at the title screen"]
    if checks != expected:
        fail("the mod logged %s, not %s" % (checks, expected), *every_log)
    game_log = read(os.path.join(logs, "gameserver.log"))
    login = game_log.find("FRAME 1 login user=%s" % USER)
    logout = game_log.find("FRAME 3 ", max(login, 0))
    if login < 0 or logout < 0:
        fail("the game server saw no login and log-off at %d x %d" % size, *every_log)
    check_nothing_left(root, "the run at %d x %d" % size, every_log, limit.scaled(15))
    lobby = read_png(os.path.join(shots, "lobby.png"))
    help_shot = read_png(os.path.join(shots, "help.png"))
    if (len(lobby[0]), len(lobby)) != size:
        fail("the lobby was shot at %d x %d" % (len(lobby[0]), len(lobby)))
    return ["%d x %d lobby: %s" % (width, height, line)
            for line in check_lobby(lobby, size) + check_online_list(lobby, size)] + \
        ["%d x %d help: %s" % (width, height, line) for line in check_help(help_shot, size)]


def main(client, dsoc):
    test_both_sizes("lobbyClientTest.", "lobbytest", client, dsoc, run,
                    "lobby client ok: top bar across the width, tabs at 10 65 120 230 (world and "
                    "army greyed), help window 400 x 400 in the middle, online rows of the "
                    "chat, at 800 x 600 and 1024 x 768", "LOBBY_TEST_KEEP")

if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    main(sys.argv[1], sys.argv[2])
