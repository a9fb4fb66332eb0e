#!/usr/bin/env python3
"""Keeps the X server's pointer in the screen's corner, away from the view,
so that the soldier test runs on its own Xvfb screen (clientModTest.sh
starts one for a mod with this script); stops after 120 s.
Usage: pointer.py (DISPLAY set)."""
import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
from xinput import XInput  # noqa: E402

x = XInput()
deadline = time.monotonic() + 120
while time.monotonic() < deadline:
    x.move(2, 2, pause=0.05)
