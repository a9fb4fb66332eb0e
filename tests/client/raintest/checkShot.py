#!/usr/bin/env python3
"""Checks the rain shots. The camera looks level along +y 40 units above the
terrain's edge, so the upper half of the screen is above the horizon: the
clear colour but where drops fall. Shot "rain": the upper half holds at
least 200 pixels of the drop texture's pale blue (blue above 120, above red
and green, red above 60: lit drop streaks, not the terrain's saturated blue
quadrant, which lies below the horizon); shot "dry", after the percentage
went to 0, none. The canvas draws its missing cursor as a red 3 x 3 square
in the top-left corner: the 4 x 4 pixels there are not looked at.
Prints "check ..." lines.
Usage: checkShot.py DATA-ROOT"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
from shotPixels import read_png  # noqa: E402


def shots(root):
    found = set()
    with open(os.path.join(root, "console.log"), encoding="utf-8", errors="replace") as log:
        for line in log:
            words = line.split()
            if len(words) == 4 and words[0] == "shot":
                found.add(words[1])
    return found


def drop_coloured(p):
    red, green, blue = p[:3]
    return blue > 120 and blue >= red and blue >= green and red > 60


def upper_drops(rows):
    half = len(rows) // 2
    return sum(1 for y in range(half) for x, p in enumerate(rows[y])
               if (x >= 4 or y >= 4) and drop_coloured(p))


def main():
    root = sys.argv[1]
    found = shots(root)
    if found != {"rain", "dry"}:
        print("check shots logged %s" % sorted(found))
        return
    rain = upper_drops(read_png(os.path.join(root, "raintest", "shots", "rain.png")))
    dry = upper_drops(read_png(os.path.join(root, "raintest", "shots", "dry.png")))
    print("check rain streaks in the upper screen %s" % (rain >= 200))
    print("check no streaks once the rain stopped %s" % (dry == 0))
    if rain < 200 or dry:
        print("rain pixels %d, dry pixels %d" % (rain, dry))


main()
