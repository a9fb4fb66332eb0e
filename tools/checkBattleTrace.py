#!/usr/bin/env python3
"""Checks the "[UNITDAMAGE]" lines of a battle's console log against the
damage formulas.

Usage: checkBattleTrace.py LOG --units N --hit-points H [--curve A B C D]
                           [--piercing P] [--share S] [--tolerance T]
                           [--ability NAME=DAMAGE ...] [--ability-defence D]
                           [--ai-casts NAME ...]

Every strike line
  [UNITDAMAGE] Unit <attacker> dealt <dealt> melee|range damage to
  <target>(<id>) with defence <defence>; attacker <attacker> base damage
  <base> buffs <n>; Damage before: <before> after: <after>
is recomputed: the strike's amount is the attacking squad's base damage
shared by its N units; a critical hit doubles it; the defence reduction is
r = 0.5 D (1 + tanh(C (defence - A/2)^B)) and piercing P removes that share
of it: dealt = amount (1 - r (1 - P)). A line is a dodge (0 dealt), a plain
hit or a critical hit, its whole number the truncated value, and after -
before is the dealt value (less at the killing blow, where the damage stops
at the unit's H hit points). The shares of dodges and of critical hits must
lie within T points of S percent.

Every ability line
  [UNITDAMAGE] Unit <caster> dealt <dealt> ability damage from ability:
  <name> to <target>(<id>)
must name an ability given with --ability, and its whole number must be
that ability's DAMAGE after the defence reduction of the targets' defence
D (no critical hits, no dodges, no piercing); each ability given must
appear at least once.

Every casting AI line
  [UNITAI] <squad>(<id>) is autocasting ability <name> on target
  <squad>(<id>)
must name an ability given with --ai-casts when any is given, and each of
those must appear at least once.

Prints one summary line; exits 1 with the first wrong line otherwise."""
import argparse
import math
import re
import sys

LINE = re.compile(
    r"\[UNITDAMAGE\] Unit (?P<attacker>.*?) dealt (?P<dealt>-?\d+) (?P<kind>melee|range) damage to "
    r"(?P<target>.*?)\((?P<id>-?\d+)\) with defence (?P<defence>-?\d+); attacker (?P<again>.*?) base "
    r"damage (?P<base>-?\d+) buffs (?P<buffs>-?\d+); Damage before: (?P<before>[-\d.]+) after: "
    r"(?P<after>[-\d.]+)")
ABILITY = re.compile(
    r"\[UNITDAMAGE\] Unit (?P<caster>.*?) dealt (?P<dealt>-?\d+) ability damage from ability: "
    r"(?P<name>.*?) to (?P<target>.*?)\((?P<id>-?\d+)\)")
AI_CAST = re.compile(
    r"\[UNITAI\] (?P<squad>.*?)\((?P<id>-?\d+)\) is autocasting ability (?P<name>.*?) on target "
    r"(?P<target>.*?)\((?P<target_id>-?\d+)\)$")


def reduction(defence, a, b, c, d):
    t = defence - 0.5 * a
    power = math.copysign(abs(t) ** b, t) if t < 0 and b != int(b) else t ** b
    return 0.5 * d * (1.0 + math.tanh(c * power))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("log")
    parser.add_argument("--units", type=float, required=True)
    parser.add_argument("--hit-points", type=float, required=True)
    parser.add_argument("--curve", type=float, nargs=4, default=(40.0, 1.0, 0.05, 0.8))
    parser.add_argument("--piercing", type=float, default=0.0)
    parser.add_argument("--share", type=float, default=25.0)
    parser.add_argument("--tolerance", type=float, default=2.0)
    parser.add_argument("--ability", action="append", default=[],
                        help="NAME=DAMAGE of an ability whose damage lines are expected")
    parser.add_argument("--ability-defence", type=float, default=0.0)
    parser.add_argument("--ai-casts", action="append", default=[],
                        help="NAME of an ability the casting AI must have used")
    args = parser.parse_args()
    abilities = {}
    for given in args.ability:
        name, _, damage = given.rpartition("=")
        abilities[name] = float(damage)
    ability_lines = {name: 0 for name in abilities}
    ai_casts = {name: 0 for name in args.ai_casts}

    counts = {"dodged": 0, "plain": 0, "critical": 0}
    with open(args.log, encoding="utf-8", errors="replace") as log:
        for number, text in enumerate(log, 1):
            if "[UNITAI]" in text:
                cast = AI_CAST.search(text.rstrip("\n"))
                if not cast or (args.ai_casts and cast["name"] not in ai_casts):
                    print("line %d: not a cast of an ability given: %s" % (number, text.strip()))
                    return 1
                ai_casts[cast["name"]] = ai_casts.get(cast["name"], 0) + 1
                continue
            if "[UNITDAMAGE]" not in text:
                continue
            used = ABILITY.search(text)
            if used:
                name = used["name"]
                if name not in abilities:
                    print("line %d: an ability not given: %s" % (number, text.strip()))
                    return 1
                r = reduction(args.ability_defence, *args.curve)
                expected = int(abilities[name] * (1.0 - r) + 1e-4)
                if int(used["dealt"]) != expected:
                    print("line %d: %s dealt %s, expected %d: %s"
                          % (number, name, used["dealt"], expected, text.strip()))
                    return 1
                ability_lines[name] += 1
                continue
            match = LINE.search(text)
            if not match:
                print("line %d: not a strike line: %s" % (number, text.strip()))
                return 1
            amount = int(match["base"]) / args.units
            r = reduction(float(match["defence"]), *args.curve)
            factor = 1.0 - r * (1.0 - args.piercing) if args.piercing < 1.0 else 1.0
            plain, critical = amount * factor, 2.0 * amount * factor
            dealt = int(match["dealt"])
            step = float(match["after"]) - float(match["before"])
            ended = abs(float(match["after"]) - args.hit_points) < 1e-3
            kind = None
            for name, value in (("dodged", 0.0), ("plain", plain), ("critical", critical)):
                close = abs(step - value) < 1e-3 or (ended and step <= value + 1e-3)
                if dealt == int(value + 1e-4) and close:
                    kind = name
                    break
            if kind is None:
                print("line %d: %d dealt, %.6f taken; expected 0, %.6f or %.6f: %s"
                      % (number, dealt, step, plain, critical, text.strip()))
                return 1
            counts[kind] += 1
    total = sum(counts.values())
    if total == 0:
        print("no strike lines")
        return 1
    hits = counts["plain"] + counts["critical"]
    dodged = 100.0 * counts["dodged"] / total
    doubled = 100.0 * counts["critical"] / hits if hits else 0.0
    print("strikes %d dodged %.2f%% critical %.2f%%" % (total, dodged, doubled)
          + "".join(" %s %d" % item for item in sorted(ability_lines.items()))
          + "".join(" cast %s %d" % item for item in sorted(ai_casts.items())))
    missing = [name for name, count in ability_lines.items() if count == 0]
    if missing:
        print("no damage lines of " + ", ".join(missing))
        return 1
    uncast = [name for name in args.ai_casts if ai_casts[name] == 0]
    if uncast:
        print("no casting AI lines of " + ", ".join(uncast))
        return 1
    if abs(dodged - args.share) > args.tolerance or abs(doubled - args.share) > args.tolerance:
        print("shares outside %g +- %g" % (args.share, args.tolerance))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
