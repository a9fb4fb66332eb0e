#!/usr/bin/env python3
"""Checks a class id listing (lines "%07d| name") against the ids the
network classes of the sources must get: the classes registered as net
objects, datablocks and events, each kind sorted by name byte by byte and
numbered from 0. Also prints the bits an id of each kind takes (enough for
count + 1 values).
Usage: classIds.py SOURCE-FOLDER LISTING"""
import pathlib
import re
import sys

KINDS = {"NETOBJECT": "objects", "DATABLOCK": "datablocks", "NETEVENT": "events",
         "SERVEREVENT": "events", "CLIENTEVENT": "events"}
pattern = re.compile(r"^IMPLEMENT_CO_(NETOBJECT|DATABLOCK|NETEVENT|SERVEREVENT|CLIENTEVENT)_V1\((\w+)\);",
                     re.M)
kinds = {}
for source in pathlib.Path(sys.argv[1]).rglob("*.cpp"):
    for kind, name in pattern.findall(source.read_text(errors="replace")):
        kinds.setdefault(KINDS[kind], set()).add(name)
expected = {}
for kind, names in kinds.items():
    ordered = sorted(names, key=lambda n: n.encode())
    bits = max(1, (len(ordered)).bit_length())
    print(f"{kind}: {len(ordered)} classes, {bits} bits")
    for index, name in enumerate(ordered):
        expected[name] = index
listed = {}
for line in pathlib.Path(sys.argv[2]).read_text().splitlines():
    number, name = line.split("| ", 1)
    listed[name] = int(number)
if listed != expected:
    print("listed:  ", sorted(listed.items()))
    print("expected:", sorted(expected.items()))
    sys.exit(1)
print(f"{len(listed)} class ids as the sources give them")
