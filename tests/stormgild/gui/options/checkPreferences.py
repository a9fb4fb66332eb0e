#!/usr/bin/env python3
"""Reads a preference file as any XML reader would and checks values in it.

Usage: checkPreferences.py FILE PATH=VALUE...
PATH names an element below <settings> by its element names joined with "/"
(for example lightmanager/lxdynamicshadowquality). A boolean VALUE matches
"1" or "true" and "0" or "false"; a number matches any text of the same
value. Prints each mismatch and exits 1 when there is one, 2 when the file
cannot be read."""
import sys
import xml.etree.ElementTree as ElementTree

TRUE, FALSE = ("1", "true"), ("0", "false")


def same(found, wanted):
    if wanted in TRUE or wanted in FALSE:
        group = TRUE if wanted in TRUE else FALSE
        return found.strip().lower() in group
    try:
        return abs(float(found) - float(wanted)) < 1e-4
    except ValueError:
        return found == wanted


def main(path, pairs):
    try:
        settings = ElementTree.parse(path).getroot()
    except (OSError, ElementTree.ParseError) as error:
        print("cannot read %s: %s" % (path, error))
        return 2
    if settings.tag != "settings":
        print("the root is <%s>, not <settings>" % settings.tag)
        return 1
    bad = 0
    for pair in pairs:
        key, wanted = pair.split("=", 1)
        element = settings.find(key)
        found = None if element is None else (element.text or "")
        if found is None or not same(found, wanted):
            print("%s is %r, not %r" % (key, found, wanted))
            bad += 1
    return 1 if bad else 0


if __name__ == "__main__":
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    sys.exit(main(sys.argv[1], sys.argv[2:]))
