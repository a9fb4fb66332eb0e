#!/usr/bin/env python3
"""Checks the screenshots of the terrain made by the tools as the streamed
terrain's own test checks its shots (atlastest/checkShot.py).
Usage: checkShot.py DATA-ROOT"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "atlastest"))
import checkShot  # noqa: E402

if __name__ == "__main__":
    checkShot.main("atlastooltest")
