#!/usr/bin/python3
"""Reference figures of the precautions screen's chances, in single
precision with numpy, for the table of precautionsTargetsTest.cpp.

An effect of probability p (percent) of a precaution of power q against a
target of value c, with the screen's factor a and cap b (a fraction):
  v = (p - (1 - q / c) * a) * 0.01, at most p * b when b > 0, in 0..1;
  0 when p <= 0 or c <= 0.
Overall chance of an army precaution: 1 - (1 - B2)(1 - B1)(1 - D)(1 - K),
multiplied in that order; the effect shares K, D(1 - K), B1(1 - D)(1 - K),
B2(1 - B1)(1 - D)(1 - K); percentages truncated toward zero, at most 100.

Usage: precautionChances.py   (prints one line per case)"""
import numpy as np

f = np.float32


def effect(p, q, c, a, b):
    p, q, c, a, b = f(p), f(q), f(c), f(a), f(b)
    if p <= 0 or c <= 0:
        return f(0)
    v = f(f(p - f(f(1) - f(q / c)) * a) * f(0.01))
    if b > 0 and f(p * b) < v:
        v = f(p * b)
    return min(max(v, f(0)), f(1))


def overall(k, d, b1, b2):
    missed = f(1) - f(b2)
    missed = f(missed * f(f(1) - f(b1)))
    missed = f(missed * f(f(1) - f(d)))
    missed = f(missed * f(f(1) - f(k)))
    return f(f(1) - missed)


def shares(k, d, b1, b2):
    not_killed = f(f(1) - f(k))
    not_disabled = f(f(f(1) - f(d)) * not_killed)
    not_debuffed = f(f(f(1) - f(b1)) * not_disabled)
    return [f(k), f(f(d) * not_killed), f(f(b1) * not_disabled), f(f(b2) * not_debuffed)]


def percent(chance):
    return 0 if not chance > 0 else min(100, int(f(chance * f(100))))


EFFECTS = [  # p, q, c, a, b
    (60, 10, 20, 30, 0),
    (60, 10, 20, 30, 0.005),
    (60, 10, 0, 30, 0),
    (60, 10, -5, 30, 0),
    (0, 10, 20, 30, 0),
    (25, 40, 16, 12.5, 0.02),
]
ARMIES = [  # kill, disable, debuff 1, debuff 2 (effect chances)
    (0.5, 0.5, 0, 0),
    (1, 1, 1, 1),
    (0.45, 0.3, 0.2, 0.1),
]

if __name__ == "__main__":
    for case in EFFECTS:
        print("effect", *case, "->", repr(float(effect(*case))), "percent", percent(effect(*case)))
    for case in ARMIES:
        print("army", *case, "-> overall", repr(float(overall(*case))), "percent",
              percent(overall(*case)), "shares",
              *[percent(s) for s in shares(*case)])
