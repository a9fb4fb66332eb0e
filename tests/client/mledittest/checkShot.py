#!/usr/bin/env python3
"""Checks the markup edit mod's second screenshot: the red cursor stands
after "hi!" on the first line (the control's top-left lies at 100, 100;
Arial 32 lines are about 37 high and "hi!" about 30 wide), and the
control's blue fill reaches the bottom of its 200-high frame (it is as tall
as its parent, not as its two lines). Prints "check ..." lines.
Usage: checkShot.py DATA-ROOT"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
from shotPixels import read_png  # noqa: E402


def near(a, b, tolerance=40):
    return all(abs(x - y) <= tolerance for x, y in zip(a, b))


def main():
    rows = read_png(os.path.join(sys.argv[1], "mledittest", "shots", "edited.png"))
    red = [(x, y) for y in range(90, 310) for x in range(90, 510) if near(rows[y][x], (255, 0, 0))]
    xs = sorted({x for x, _ in red})
    ys = [y for _, y in red]
    on_line_one = len(red) >= 25 and len(xs) <= 2 and min(ys) >= 100 and max(ys) < 140
    after_text = bool(xs) and 115 <= xs[0] <= 150
    print("check cursor %s" % ("after hi! on line 1" if on_line_one and after_text
                               else "misplaced %s" % (red[:3],)))
    bottom = [rows[298][x] for x in (110, 300, 490)]
    print("check fill %s" % ("to the frame's bottom" if all(near(p, (0, 0, 128), 10) for p in bottom)
                             else "short %s" % (bottom,)))


main()
