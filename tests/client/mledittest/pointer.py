#!/usr/bin/env python3
"""Types into the client as a user would, through the X server's test
extension: keeps the pointer on the screen point (300, 250) (inside the
edit control; the window fills the 1024 x 768 screen) so that the window
receives motion, and once the client wrote mledittest/shots/ready.png
clicks there and types h, i, Return, y, o, x, BackSpace, Up and "!". Stops
after 120 s or when killed. Usage: pointer.py (DISPLAY set, run in the
data root)."""
import ctypes
import os
import sys
import time

x11 = ctypes.cdll.LoadLibrary("libX11.so.6")
xtest = ctypes.cdll.LoadLibrary("libXtst.so.6")
x11.XOpenDisplay.restype = ctypes.c_void_p
x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
x11.XFlush.argtypes = [ctypes.c_void_p]
x11.XStringToKeysym.restype = ctypes.c_ulong
x11.XStringToKeysym.argtypes = [ctypes.c_char_p]
x11.XKeysymToKeycode.restype = ctypes.c_ubyte
x11.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
xtest.XTestFakeMotionEvent.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int, ctypes.c_int,
                                       ctypes.c_ulong]
xtest.XTestFakeButtonEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
xtest.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]

display = x11.XOpenDisplay(None)
if not display:
    sys.exit("pointer.py: no X display")
X, Y = 300, 250
READY = os.path.join("mledittest", "shots", "ready.png")


def pause():
    x11.XFlush(display)
    time.sleep(0.08)


def key(name, shifted=False):
    shift = x11.XKeysymToKeycode(display, x11.XStringToKeysym(b"Shift_L"))
    code = x11.XKeysymToKeycode(display, x11.XStringToKeysym(name.encode()))
    if shifted:
        xtest.XTestFakeKeyEvent(display, shift, 1, 0)
    xtest.XTestFakeKeyEvent(display, code, 1, 0)
    pause()
    xtest.XTestFakeKeyEvent(display, code, 0, 0)
    if shifted:
        xtest.XTestFakeKeyEvent(display, shift, 0, 0)
    pause()


deadline = time.monotonic() + 120
while time.monotonic() < deadline and not os.path.exists(READY):
    xtest.XTestFakeMotionEvent(display, -1, X, Y, 0)
    pause()
time.sleep(0.3)
xtest.XTestFakeMotionEvent(display, -1, X, Y, 0)
pause()
xtest.XTestFakeButtonEvent(display, 1, 1, 0)
pause()
xtest.XTestFakeButtonEvent(display, 1, 0, 0)
pause()
for name in ["h", "i", "Return", "y", "o", "x", "BackSpace", "Up"]:
    key(name)
key("exclam", shifted=True)
while time.monotonic() < deadline:
    xtest.XTestFakeMotionEvent(display, -1, X, Y, 0)
    pause()
