#!/usr/bin/env python3
"""Types into the client as a user would, through the X server's test
extension: keeps the pointer on the screen point (300, 250) (inside the
edit control; the window fills the 1024 x 768 screen) so that the window
receives motion, and once the client wrote mledittest/shots/ready.png
clicks there and types h, i, Return, y, o, x, BackSpace, Up and "!". The
file is there once the frame it shows has been drawn: the client takes the
click and the keys after it, in order. Stops when killed or when the test
script that started it has ended. Usage: pointer.py (DISPLAY set, run in
the data root)."""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
from xinput import XInput, starter_runs  # noqa: E402

x = XInput()
X, Y = 300, 250
READY = os.path.join("mledittest", "shots", "ready.png")

while starter_runs() and not os.path.exists(READY):
    x.move(X, Y)
x.move(X, Y)
x.click()
for name in ["h", "i", "Return", "y", "o", "x", "BackSpace", "Up"]:
    x.key(name)
x.key("exclam", shifted=True)
while starter_runs():
    x.move(X, Y)
