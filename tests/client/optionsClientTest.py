#!/usr/bin/env python3
"""The options screen as a player opens it from the title screen: the real
client started the way ./run.sh starts it (tools/launchClient.py with the
stand-in servers) in an 800 x 600 window on a private Xvfb screen of
1280 x 1024 whose monitor offers 800 x 600 and 1024 x 768 at 60 Hz (modes
added through XRandR, as a monitor's list would give them; Xvfb alone
lists only its own size, at no refresh rate), with OpenAL Soft's null
backend and the game's own pictures (tools/makeArt.py).

The test clicks the title screen's options button where the mod says it
is; the mod shoots the screen: the 600 x 400 box centred at (100, 100), its framed page
and three tabs (the graphics tab selected), is checked by its pixels. The mod picks 1024 x 768 in
the resolution list, the test clicks save and answers the keep-resolution
box with Y through the X server; then the window is 1024 x 768, the title
screen has been fitted to it (its right-hand column of buttons moved right
by 224 pixels) and the preference holds the new resolution.

Usage: optionsClientTest.py PATH-TO-THAUMARCHS PATH-TO-DSOC"""
import ctypes
import os
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import lobbyClientTest  # noqa: E402
from launchClientTest import check_nothing_left, fail  # noqa: E402
from lobbyClientTest import ClientRun, Pointer, colour, near, test_both_sizes, told  # noqa: E402
from shotPixels import read_png  # noqa: E402
sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(HERE)), "tools"))
from makeGuiImages import GOLD  # noqa: E402

SIZE = (800, 600)
SCREEN = (1280, 1024)
MONITOR_MODES = ((1024, 768), (800, 600))
# The framed page's rim, from its outside edge in (tools/makeGuiImages.py):
# the brightest line lies 2 pixels in.
RIM = [c[:3] for c in GOLD]
TAB_FILLS = {"selected": colour("#5a4474"), "normal": colour("#3a2a4a")}


class XRRModeInfo(ctypes.Structure):
    _fields_ = [("id", ctypes.c_ulong), ("width", ctypes.c_uint), ("height", ctypes.c_uint),
                ("dotClock", ctypes.c_ulong), ("hSyncStart", ctypes.c_uint),
                ("hSyncEnd", ctypes.c_uint), ("hTotal", ctypes.c_uint), ("hSkew", ctypes.c_uint),
                ("vSyncStart", ctypes.c_uint), ("vSyncEnd", ctypes.c_uint),
                ("vTotal", ctypes.c_uint), ("name", ctypes.c_char_p),
                ("nameLength", ctypes.c_uint), ("modeFlags", ctypes.c_ulong)]


class XRRScreenResources(ctypes.Structure):
    _fields_ = [("timestamp", ctypes.c_ulong), ("configTimestamp", ctypes.c_ulong),
                ("ncrtc", ctypes.c_int), ("crtcs", ctypes.POINTER(ctypes.c_ulong)),
                ("noutput", ctypes.c_int), ("outputs", ctypes.POINTER(ctypes.c_ulong)),
                ("nmode", ctypes.c_int), ("modes", ctypes.POINTER(XRRModeInfo))]


OPEN_CONNECTIONS = []


def offer_modes(display, modes):
    """Adds each (width, height) at 60 Hz to the X screen's one output. The
    X server forgets the modes a connection made when it closes, so the
    connection stays open for the screen's life (until Xvfb ends)."""
    x11 = ctypes.CDLL("libX11.so.6")
    xrandr = ctypes.CDLL("libXrandr.so.2")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XDefaultRootWindow.restype = ctypes.c_ulong
    x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
    x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
    xrandr.XRRGetScreenResources.restype = ctypes.POINTER(XRRScreenResources)
    xrandr.XRRGetScreenResources.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
    xrandr.XRRCreateMode.restype = ctypes.c_ulong
    xrandr.XRRCreateMode.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(XRRModeInfo)]
    xrandr.XRRAddOutputMode.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong]
    connection = x11.XOpenDisplay(display.encode())
    if not connection:
        fail("cannot open the X display %s" % display)
    root = x11.XDefaultRootWindow(connection)
    resources = xrandr.XRRGetScreenResources(connection, root).contents
    if resources.noutput < 1:
        fail("the X screen has no output to offer modes on")
    for width, height in modes:
        name = b"%dx%d" % (width, height)
        h_total, v_total = width + 160, height + 30
        mode = XRRModeInfo(0, width, height, h_total * v_total * 60, width + 16, width + 80,
                           h_total, 0, height + 3, height + 9, v_total, name, len(name), 0)
        xrandr.XRRAddOutputMode(connection, resources.outputs[0],
                                xrandr.XRRCreateMode(connection, root, ctypes.byref(mode)))
    x11.XSync(connection, 0)
    OPEN_CONNECTIONS.append(connection)


def start_large_xvfb(root, size, seconds):
    """The runs' X screen: larger than the window, with the monitor's modes."""
    xvfb, display = START_XVFB(root, SCREEN, seconds)
    offer_modes(display, MONITOR_MODES)
    return xvfb, display


START_XVFB = lobbyClientTest.start_xvfb
lobbyClientTest.start_xvfb = start_large_xvfb


def rect_of(line):
    return tuple(int(word) for word in line.split()[-4:])


class WindowPointer:
    """Clicks at canvas points of a window that sits somewhere on the larger
    X screen (centred, without a window manager): where the window lies is
    learnt from the cursor the mod reports for a pointer at the screen's
    centre; each click waits until the cursor is reported on its target.
    The title screen does not lock the mouse, so the pointer is the cursor."""
    def __init__(self, x, console, stop):
        self.x = x
        self.pointer = Pointer(x, console, stop, SIZE)
        self.offset = None

    def centre(self):
        self.x.move(SCREEN[0] // 2, SCREEN[1] // 2)

    def click_middle(self, rect):
        left, top, width, height = rect
        target = (left + width // 2, top + height // 2)
        if self.offset is None:
            self.centre()
            at = self.pointer.cursor()
            if at is None:
                return False
            self.offset = (SCREEN[0] // 2 - at[0], SCREEN[1] // 2 - at[1])
        for _ in range(Pointer.TRIES):
            self.x.move(target[0] + self.offset[0], target[1] + self.offset[1])
            at = self.pointer.cursor()
            if at is None:
                return False
            if at == target:
                self.x.click()
                return True
        print("the cursor never reached %s" % (target,), file=sys.stderr)
        return False


def player(console, stop):
    """Clicks the options button, then save; answers the box with Y."""
    from xinput import XInput
    x = XInput()
    pointer = WindowPointer(x, console, stop)
    pointer.centre()
    title = told(console, "check title", stop)
    if not title or not pointer.click_middle(rect_of(title)):
        return
    save = told(console, "check save", stop)
    if not save or not pointer.click_middle(rect_of(save)):
        return
    # The new window is centred on the screen too: its middle is the screen's.
    if told(console, "check keep", stop):
        pointer.centre()
        x.key("y")


def tab_runs(rows, y, left, right):
    """The runs of tab fill along row y: (kind, start, length)."""
    runs = []
    for x in range(left, right):
        kind = next((name for name, fill in TAB_FILLS.items() if near(rows[y][x], fill, 4)), None)
        if kind and runs and runs[-1][0] == kind and runs[-1][1] + runs[-1][2] == x:
            runs[-1][2] += 1
        elif kind:
            runs.append([kind, x, 1])
    return [tuple(run) for run in runs if run[2] >= 12]


def check_options_shot(rows):
    """The box at (100, 100), 600 x 400: its page's gold rim along the
    box's left, right and bottom edges and 30 pixels below its top (under
    the tab row), none just outside it; the title screen dimmed round it;
    three tabs on the row with the first selected."""
    problems = []
    if (len(rows[0]), len(rows)) != SIZE:
        return ["the options were shot at %d x %d" % (len(rows[0]), len(rows))]
    left, top, right, bottom = 100, 100, 699, 499
    bright = RIM[2]
    for y in (top + 120, top + 250, top + 350):
        for x in (left + 2, right - 2):
            if not near(rows[y][x], bright):
                problems.append("no rim at %d, %d: %s" % (x, y, rows[y][x]))
        for x in (left - 4, right + 4):
            if any(near(rows[y][x], c, 10) for c in RIM[:4]):
                problems.append("rim outside the box at %d, %d" % (x, y))
    # The tabs cover the page's top rim on the left.
    for x, y in [(x, top + 32) for x in (left + 350, left + 550)] + \
            [(x, bottom - 2) for x in (left + 100, left + 300, left + 500)]:
        if not near(rows[y][x], bright):
            problems.append("no rim at %d, %d: %s" % (x, y, rows[y][x]))
        if y == bottom - 2 and any(near(rows[bottom + 4][x], c, 10) for c in RIM[:4]):
            problems.append("rim below the box at %d, %d" % (x, bottom + 4))
    runs = tab_runs(rows, top + 12 + 6, left, left + 600)
    kinds = [run[0] for run in runs]
    if kinds != ["selected", "normal", "normal"]:
        problems.append("the tab row shows %s, not three tabs with the first selected" % runs)
    return problems


def run(root, client, size, limit):
    session = ClientRun(root, "optionstest", size, limit)
    session.play(client, player, (session.console,), 240)
    checks = session.checks()
    wanted = ["check title", "check options 100 100 600 400", "check chosen 1024 x 768, 32-bit",
              "check save", "check keep 1024 768", "check after 1024 768"]
    at = 0
    for line in checks:
        if at < len(wanted) and line.startswith(wanted[at]):
            at += 1
    if at < len(wanted) or any("gave up" in line for line in checks):
        fail("the mod logged %s; missing from %r on" % (checks, wanted[at:] or "-"),
             *session.every_log)
    problems = check_options_shot(read_png(os.path.join(session.shots, "options.png")))
    title_x = rect_of(next(line for line in checks if line.startswith("check title")))[0]
    # "check after <resolution> title W H button X Y W H saved <resolution>"
    after = checks[-1].split()
    title_at, button_at, saved_at = (after.index(word) for word in ("title", "button", "saved"))
    if after[title_at + 1:title_at + 3] != ["1024", "768"]:
        problems.append("the title screen is %s, not 1024 x 768" % after[title_at + 1:title_at + 3])
    if int(after[button_at + 1]) != title_x + 224:
        problems.append("the options button stayed at x %s (was %d)" % (after[button_at + 1], title_x))
    if after[saved_at + 1:saved_at + 3] != ["1024", "768"]:
        problems.append("the preference holds %s" % " ".join(after[saved_at + 1:]))
    shot = read_png(os.path.join(session.shots, "after.png"))
    if (len(shot[0]), len(shot)) != (1024, 768):
        problems.append("the window was shot at %d x %d after Yes" % (len(shot[0]), len(shot)))
    check_nothing_left(root, "the options run", session.every_log, limit.scaled(15))
    return problems


def main(client, dsoc):
    test_both_sizes("optionsClientTest.", "optionstest", client, dsoc, run,
                    "options client ok: the options button opens the 600 x 400 box centred "
                    "with three tabs; 1024 x 768 and Yes leave a 1024 x 768 window with the "
                    "title screen fitted to it", "OPTIONS_TEST_KEEP", sizes=(SIZE,))


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    main(sys.argv[1], sys.argv[2])
