#!/usr/bin/env python3
"""Keeps the X server's pointer in the screen's corner, away from the view,
so that the soldier test runs on its own Xvfb screen (clientModTest.sh
starts one for a mod with this script); stops when the test script that
started it has ended. Usage: pointer.py (DISPLAY set)."""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
from xinput import XInput, starter_runs  # noqa: E402

x = XInput()
while starter_runs():
    x.move(2, 2, pause=0.05)
