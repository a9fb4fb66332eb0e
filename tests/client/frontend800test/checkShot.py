#!/usr/bin/env python3
"""The checks of frontendtest/checkShot.py on this mod's shots at 800 x 600.
Usage: checkShot.py DATA-ROOT"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))),
                                "frontendtest"))
from checkShot import check  # noqa: E402

if __name__ == "__main__":
    check(sys.argv[1], "frontend800test")
