#!/usr/bin/env python3
"""Moves the X server's pointer as a user's mouse would, for the client
running on that server's display: onto the point (48, 232) of the screen
(the window fills the 1024 x 768 screen), again every 50 ms so that the
window, once open, receives the motion, until the script is stopped (or
after 120 s). Usage: pointer.py (DISPLAY set)."""
import ctypes
import sys
import time

x11 = ctypes.cdll.LoadLibrary("libX11.so.6")
xtest = ctypes.cdll.LoadLibrary("libXtst.so.6")
xtest.XTestFakeMotionEvent.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int, ctypes.c_int,
                                       ctypes.c_ulong]
x11.XOpenDisplay.restype = ctypes.c_void_p
x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
x11.XFlush.argtypes = [ctypes.c_void_p]

display = x11.XOpenDisplay(None)
if not display:
    sys.exit("pointer.py: no X display")
x, y = 48, 232
deadline = time.monotonic() + 120
while time.monotonic() < deadline:
    # As the device itself moved: screen -1 is the pointer's screen.
    xtest.XTestFakeMotionEvent(display, -1, x, y, 0)
    x11.XFlush(display)
    time.sleep(0.05)
