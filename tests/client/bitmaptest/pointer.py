#!/usr/bin/env python3
"""Moves the X server's pointer as a user's mouse would, for the client
running on that server's display: onto the point (48, 232) of the screen
(the window fills the 1024 x 768 screen), again every 50 ms so that the
window, once open, receives the motion, until the script is stopped (or
the test script that started it has ended). Usage: pointer.py (DISPLAY
set)."""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
from xinput import XInput, starter_runs  # noqa: E402

x = XInput()
while starter_runs():
    x.move(48, 232, pause=0.05)
