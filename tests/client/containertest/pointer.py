#!/usr/bin/env python3
"""Drags the client's window control by its title bar as a user's mouse
would, through the X server's test extension (the client's window fills
the 1024 x 768 screen): keeps the pointer on the title bar's point
(150, 108) so that the window receives motion, and once the client wrote
containertest/shots/ready.png presses the left button there, moves in ten
steps to (350, 258) and lets go; then keeps the pointer there until the
test script that started it has ended. Usage: pointer.py (DISPLAY set, run
in the data root)."""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
from xinput import XInput, starter_runs  # noqa: E402

x = XInput()
START, END = (150, 108), (350, 258)
READY = os.path.join("containertest", "shots", "ready.png")

while starter_runs() and not os.path.exists(READY):
    x.move(*START)
x.move(*START)
x.button(True)
for step in range(1, 11):
    x.move(START[0] + (END[0] - START[0]) * step // 10, START[1] + (END[1] - START[1]) * step // 10)
x.button(False)
while starter_runs():
    x.move(*END)
