#!/usr/bin/env python3
"""Types into the client as a user would, through the X server's test
extension: keeps the pointer on the screen point (300, 250) (inside the
edit control; the window fills the 1024 x 768 screen) so that the window
receives motion, and once the client wrote mledittest/shots/ready.png
clicks there and types h, i, Return, y, o, x, BackSpace, Up and "!". Stops
after 120 s or when killed. Usage: pointer.py (DISPLAY set, run in the
data root)."""
import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
from xinput import XInput  # noqa: E402

x = XInput()
X, Y = 300, 250
READY = os.path.join("mledittest", "shots", "ready.png")

deadline = time.monotonic() + 120
while time.monotonic() < deadline and not os.path.exists(READY):
    x.move(X, Y)
time.sleep(0.3)
x.move(X, Y)
x.click()
for name in ["h", "i", "Return", "y", "o", "x", "BackSpace", "Up"]:
    x.key(name)
x.key("exclam", shifted=True)
while time.monotonic() < deadline:
    x.move(X, Y)
