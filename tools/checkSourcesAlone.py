#!/usr/bin/env python3
"""Compiles every source of a build's unity batches alone, syntax only, with
the batch's own command, so that an include a source forgot shows although
a file before it in its batch included the header.

Usage: tools/checkSourcesAlone.py [--build DIR] [--jobs N] [SOURCE...]
The build folder (default build/test) must have been configured (CMake
writes its compile_commands.json); nothing in it is written. With SOURCEs
only those are checked. Prints one line per source and exits non-zero when
one fails to compile or warns. Much cheaper than a THAUM_UNITY=OFF build:
nothing is optimised or written.
"""
import argparse
import concurrent.futures
import json
import os
import re
import shlex
import subprocess
import sys


def source_root(build):
    with open(os.path.join(build, "CMakeCache.txt")) as cache:
        for line in cache:
            if line.startswith("CMAKE_HOME_DIRECTORY:"):
                return line.split("=", 1)[1].strip()
    sys.exit(f"checkSourcesAlone: {build} is not a configured build folder")


def alone(command, batch, member):
    """The batch's command turned into a syntax-only compile of one member."""
    args = []
    words = iter(shlex.split(command))
    for word in words:
        if word in ("-o", "-MT", "-MF"):
            next(words, None)
            continue
        if word == "-MD":
            continue
        args.append(member if word == batch else word)
    if os.path.basename(args[0]) == "ccache":
        args = args[1:]
    return args + ["-fsyntax-only"]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default="build/test")
    parser.add_argument("--jobs", type=int, default=3)
    parser.add_argument("sources", nargs="*")
    options = parser.parse_args()
    root = source_root(options.build)
    wanted = {os.path.abspath(s) for s in options.sources}
    with open(os.path.join(options.build, "compile_commands.json")) as commands:
        entries = json.load(commands)
    checks = []
    for entry in entries:
        batch = entry["file"]
        if "/unity/" not in batch:
            continue
        with open(batch) as text:
            members = re.findall(r'#include "([^"]+)"', text.read())
        for member in (os.path.join(root, m) for m in members):
            if not wanted or member in wanted:
                checks.append((alone(entry["command"], batch, member), entry["directory"], member))

    def check(job):
        args, directory, member = job
        result = subprocess.run(args, cwd=directory, capture_output=True, text=True)
        return member, result.returncode == 0 and "warning:" not in result.stderr, result.stderr

    failed = 0
    with concurrent.futures.ThreadPoolExecutor(options.jobs) as pool:
        for member, ok, errors in pool.map(check, checks):
            if not ok:
                failed += 1
                print(errors, end="")
            print("ok" if ok else "FAILED", os.path.relpath(member, root), flush=True)
    print(f"checkSourcesAlone: {len(checks)} sources, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
