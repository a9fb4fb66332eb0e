#!/usr/bin/env python3
"""Times the client's way from exec to main: the dynamic loader mapping and
relocating the client and its libraries, and the client's static
constructors. build/release/startupToMain is linked exactly as the client
(bench/startup/toMain.c: a main that ends the process at once); beside it a
bare program linked to SDL2 alone makes the same way, and --base another
version's to-main executable.

Each is run under perf stat in turn, a few rounds of --runs/3 runs each, and
the medians of the rounds' processor time (task-clock) and page faults are
printed: counts that a busy machine disturbs far less than wall time. With
--instructions, the user-space instructions of one run under callgrind are
printed too (exact, the same on any load).

Usage: tools/startupToMain.py [--runs N] [--instructions] [--base EXECUTABLE]
"""
import argparse
import os
import statistics
import subprocess
import sys

SOURCE = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
RELEASE = os.path.join(SOURCE, "build", "release")
BARE = os.path.join(SOURCE, "build", "bench", "bareToMain")
MAIN = os.path.join(SOURCE, "bench", "startup", "toMain.c")


def build():
    env = dict(os.environ, CCACHE_BASEDIR=SOURCE)
    subprocess.run(["cmake", "-S", SOURCE, "-B", RELEASE, "-G", "Ninja",
                    "-DCMAKE_BUILD_TYPE=Release", "-DTHAUM_TESTS=OFF"], env=env, check=True,
                   stdout=subprocess.DEVNULL)
    subprocess.run(["cmake", "--build", RELEASE, "--target", "startupToMain"], env=env,
                   check=True, stdout=subprocess.DEVNULL)
    os.makedirs(os.path.dirname(BARE), exist_ok=True)
    libs = subprocess.run(["pkg-config", "--libs", "sdl2"], check=True, capture_output=True,
                          text=True).stdout.split()
    subprocess.run(["cc", "-O2", MAIN, "-o", BARE, "-Wl,--no-as-needed"] + libs, check=True)


def perf_stat(executable, runs):
    """(milliseconds of processor time, page faults), means over runs."""
    out = subprocess.run(["perf", "stat", "-x", ",", "-r", str(runs), "-e",
                          "task-clock,page-faults", executable], capture_output=True,
                         text=True).stderr
    values = {}
    for line in out.splitlines():
        fields = line.split(",")
        if len(fields) > 2 and fields[2] in ("task-clock", "page-faults"):
            values[fields[2]] = float(fields[0])
    if len(values) != 2:
        sys.exit(f"perf stat gave no counts for {executable}:\n{out}")
    return values["task-clock"], values["page-faults"]


def instructions(executable):
    out = subprocess.run(["valgrind", "--tool=callgrind", "--callgrind-out-file=/dev/null",
                          executable], capture_output=True, text=True).stderr
    for line in out.splitlines():
        if "Collected :" in line:
            return int(line.split(":")[-1])
    sys.exit(f"callgrind counted nothing for {executable}:\n{out}")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--runs", type=int, default=60)
    parser.add_argument("--instructions", action="store_true")
    parser.add_argument("--base", help="another version's to-main executable")
    args = parser.parse_args()
    build()
    programs = [("bare (SDL2 only)", BARE), ("client", os.path.join(RELEASE, "startupToMain"))]
    if args.base:
        programs.append(("base", os.path.abspath(args.base)))
    rounds = 3
    results = {name: [] for name, _ in programs}
    for _ in range(rounds):
        for name, executable in programs:
            results[name].append(perf_stat(executable, max(1, args.runs // rounds)))
    print(f"exec to main, {rounds} rounds of {max(1, args.runs // rounds)} runs, "
          f"load average {os.getloadavg()[0]:.2f} on {os.cpu_count()} cores")
    for name, executable in programs:
        cpu = statistics.median(r[0] for r in results[name])
        faults = statistics.median(r[1] for r in results[name])
        line = f"{name:18s} processor time {cpu:6.2f} ms, page faults {faults:6.0f}"
        if args.instructions:
            line += f", instructions {instructions(executable) / 1e6:6.2f} M"
        print(line)


if __name__ == "__main__":
    main()
