"""A user's mouse and keyboard for the client on an X display (DISPLAY),
through the X server's test extension, for the client tests' helpers:

    from xinput import XInput
    x = XInput()            # exits when there is no display
    x.move(300, 250)        # screen -1: the pointer's screen, as a device would
    x.click()               # button 1 down and up
    x.button(True)          # button 1 held (False lets it go)
    x.hold("Alt_L")         # a key held (down=False lets it go)
    x.key("Return")         # an X key name; shifted=True holds Shift around it
    x.type_text("ada")      # letters, digits and the keys of KEY_NAMES (Shift held
                            # for a character the keyboard gives only with it)

A helper script that a test script starts beside the client loops while
starter_runs(): until the test script has ended, however long the client
takes on a busy machine.
"""
import ctypes
import os
import sys
import time

STARTER = os.getppid()


def starter_runs():
    """Whether the process that started this one still runs (an orphan is
    given another parent)."""
    return os.getppid() == STARTER

KEY_NAMES = {" ": "space", "!": "exclam", "-": "minus", ".": "period", "_": "underscore",
             "\t": "Tab", "\n": "Return", '"': "quotedbl", "\\": "backslash", "<": "less",
             ">": "greater", ":": "colon"}
SHIFTED = set("!_") | set("ABCDEFGHIJKLMNOPQRSTUVWXYZ")


class XInput:
    def __init__(self, pause=0.08):
        self.x11 = ctypes.cdll.LoadLibrary("libX11.so.6")
        self.xtest = ctypes.cdll.LoadLibrary("libXtst.so.6")
        self.x11.XOpenDisplay.restype = ctypes.c_void_p
        self.x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self.x11.XFlush.argtypes = [ctypes.c_void_p]
        self.x11.XStringToKeysym.restype = ctypes.c_ulong
        self.x11.XStringToKeysym.argtypes = [ctypes.c_char_p]
        self.x11.XKeysymToKeycode.restype = ctypes.c_ubyte
        self.x11.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        self.x11.XKeycodeToKeysym.restype = ctypes.c_ulong
        self.x11.XKeycodeToKeysym.argtypes = [ctypes.c_void_p, ctypes.c_ubyte, ctypes.c_int]
        self.xtest.XTestFakeMotionEvent.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int,
                                                    ctypes.c_int, ctypes.c_ulong]
        self.xtest.XTestFakeButtonEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int,
                                                    ctypes.c_ulong]
        self.xtest.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int,
                                                 ctypes.c_ulong]
        self.display = self.x11.XOpenDisplay(None)
        if not self.display:
            sys.exit("xinput: no X display")
        self.delay = pause

    def pause(self, seconds=None):
        self.x11.XFlush(self.display)
        time.sleep(self.delay if seconds is None else seconds)

    def move(self, x, y, pause=None):
        self.xtest.XTestFakeMotionEvent(self.display, -1, x, y, 0)
        self.pause(pause)

    def click(self):
        for down in (1, 0):
            self.xtest.XTestFakeButtonEvent(self.display, 1, down, 0)
            self.pause()

    def button(self, down, pause=None, number=1):
        """A button (1 left, 3 right) pressed (down) or released, held in
        between."""
        self.xtest.XTestFakeButtonEvent(self.display, number, 1 if down else 0, 0)
        self.pause(pause)

    def hold(self, name, down=True):
        """An X key pressed (down) or released, held in between."""
        self.xtest.XTestFakeKeyEvent(self.display, self.code(name), 1 if down else 0, 0)
        self.pause()

    def code(self, name):
        return self.x11.XKeysymToKeycode(self.display, self.x11.XStringToKeysym(name.encode()))

    def key(self, name, shifted=False):
        shift, code = self.code("Shift_L"), self.code(name)
        if shifted:
            self.xtest.XTestFakeKeyEvent(self.display, shift, 1, 0)
        self.xtest.XTestFakeKeyEvent(self.display, code, 1, 0)
        self.pause()
        self.xtest.XTestFakeKeyEvent(self.display, code, 0, 0)
        if shifted:
            self.xtest.XTestFakeKeyEvent(self.display, shift, 0, 0)
        self.pause()

    def unshifted(self, name):
        """Whether the key of that X key name gives it without Shift."""
        keysym = self.x11.XStringToKeysym(name.encode())
        return self.x11.XKeycodeToKeysym(self.display, self.code(name), 0) == keysym

    def type_text(self, text):
        for character in text:
            name = KEY_NAMES.get(character, character.lower())
            self.key(name, shifted=character in SHIFTED or not self.unshifted(name))
