#!/usr/bin/env python3
"""Prints the element tree of an XML file as Python's xml.etree reads it.

Usage: dumpXmlTree.py FILE [NAME...]
One line per element: its tag, then its attributes as key=value in document
order, indented by two spaces per level. With NAMEs, only the elements whose
"name" attribute is one of them are printed, with their subtrees, in
document order. Exits 2 when the file cannot be read or parsed."""
import sys
import xml.etree.ElementTree as ElementTree


def dump(element, depth):
    text = "  " * depth + element.tag
    for key, value in element.attrib.items():
        text += " %s=%s" % (key, value)
    print(text)
    for child in element:
        dump(child, depth + 1)


def main(path, names):
    try:
        root = ElementTree.parse(path).getroot()
    except (OSError, ElementTree.ParseError) as error:
        print("cannot read %s: %s" % (path, error))
        return 2
    if not names:
        dump(root, 0)
        return 0
    for element in root.iter():
        if element.get("name") in names:
            dump(element, 0)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], set(sys.argv[2:])))
