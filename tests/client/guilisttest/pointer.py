#!/usr/bin/env python3
"""Keeps the X server's pointer in the screen's bottom-right corner, away
from the mod's controls, so that the cursor the canvas draws covers none
of the pixels checkShot.py reads. Usage: pointer.py (DISPLAY set)."""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
from xinput import XInput, starter_runs  # noqa: E402

x = XInput()
while starter_runs():
    x.move(1000, 740, pause=0.05)
