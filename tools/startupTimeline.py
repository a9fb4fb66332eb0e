#!/usr/bin/env python3
"""The client's start-up timeline: milliseconds from exec to each step of the
way to the title screen, from uprobes (perf, as root), for one or more client
executables run in turn, one run each round, so that a busy machine's moods
fall on all of them alike.

The steps: main, initLibraries, createCanvas, the return of
Platform::initVideo (window and context made), the first canvas frame and the
timer mod's quit right after the title screen's first frame; the phases
between them are given as medians. The clients run as tools/startupTime.py
runs them (its data root, timer mod and offscreen driver), with Mesa's shader
cache warmed by an untimed first run each.

--probe NAME=SYMBOL[%return] (repeatable) adds a step of one's own: the first
hit of that symbol of the client (its entry, or its return with %return), given
as milliseconds from main.

Usage: tools/startupTimeline.py [--runs N] [--probe NAME=SYMBOL] CLIENT [CLIENT ...]
"""
import argparse
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True  # nothing written into the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import startupTime  # noqa: E402  (its data root and quit probe)

STEPS = [("main", "main"), ("initLibraries", "_Z13initLibrariesv"),
         ("createCanvas", "_Z12createCanvasPKc"), ("window", "_ZN8Platform9initVideoEPKc%return"),
         ("firstFrame", "_ZN9GuiCanvas9drawFrameEb"), ("quit", startupTime.QUIT_SYMBOL)]
PHASES = [("exec -> main", None, "main"), ("main -> initLibraries", "main", "initLibraries"),
          ("initLibraries -> createCanvas", "initLibraries", "createCanvas"),
          ("createCanvas -> window", "createCanvas", "window"),
          ("window -> first frame", "window", "firstFrame"),
          ("first frame -> quit", "firstFrame", "quit"), ("main -> quit", "main", "quit"),
          ("exec -> quit", None, "quit")]


def symbols(executable):
    listing = subprocess.run(["nm", executable], capture_output=True, text=True,
                             check=True).stdout
    return {f[2]: "0x" + f[0].lstrip("0") for f in (l.split() for l in listing.splitlines())
            if len(f) == 3}


def add_probes(group, index, executable, steps):
    """The probe events of the steps, named group:stepN (perf wants event
    names unique across groups)."""
    found = symbols(executable)
    events = {}
    for step, symbol in steps:
        name, _, ret = symbol.partition("%")
        if name not in found:
            sys.exit(f"{executable} has no {name}")
        added = subprocess.run(["perf", "probe", "-x", executable, "-a",
                                f"{group}:{step}{index}={found[name]}" +
                                ("%return" if ret else "")], capture_output=True, text=True)
        if added.returncode != 0:
            sys.exit(f"perf could not probe {name} in {executable}:\n{added.stderr}")
        events[step] = f"{group}:{step}{index}" + ("__return" if ret else "")
    return events


def one_run(command, root, env, events, data):
    """ms from exec to the first hit of each step."""
    record = ["perf", "record", "-q", "-o", data]
    for event in events.values():
        record += ["-e", event]
    startupTime.run(record + ["--"] + command, cwd=root, env=env, stdout=subprocess.DEVNULL,
                    stderr=subprocess.DEVNULL)
    script = subprocess.run(["perf", "script", "-i", data, "--show-task-events", "-F",
                             "time,event"], capture_output=True, text=True, check=True).stdout
    os.remove(data)
    start, seen = None, {}
    names = {event.split(":")[1].replace("__return", ""): step for step, event in events.items()}
    for line in script.splitlines():
        match = re.match(r"\s*(\d+\.\d+):\s+(.*)", line)
        if not match:
            continue
        time, rest = float(match.group(1)), match.group(2)
        if rest.startswith("PERF_RECORD_COMM exec"):
            start = time
        elif start is not None and not rest.startswith("PERF_RECORD"):
            step = names.get(rest.split()[0].rstrip(":").split(":")[-1].replace("__return", ""))
            if step and step not in seen:
                seen[step] = (time - start) * 1000.0
    return seen


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--runs", type=int, default=15)
    parser.add_argument("--probe", action="append", default=[], metavar="NAME=SYMBOL",
                        help="an extra step: the first hit of SYMBOL (or SYMBOL%%return)")
    parser.add_argument("clients", nargs="+")
    args = parser.parse_args()
    extra = []
    for probe in args.probe:
        name, _, symbol = probe.partition("=")
        if not name.isidentifier() or not symbol:
            sys.exit(f"--probe wants NAME=SYMBOL, not {probe!r}")
        extra.append((name, symbol))
    steps = STEPS + extra
    phases = PHASES + [(f"main -> {name}", "main", name) for name, _ in extra]
    startupTime.build()
    scratch = tempfile.mkdtemp(prefix="startupTimeline.")
    root = os.path.join(scratch, "root")
    startupTime.lay_out_root(root, os.path.join(startupTime.SOURCE, "data"))
    env = dict(os.environ, ALSOFT_DRIVERS="null", ALSOFT_LOGLEVEL="0", SDL_VIDEODRIVER="offscreen",
               XDG_CACHE_HOME=os.path.join(scratch, "cache"))
    clients = [os.path.abspath(c) for c in args.clients]
    groups = {client: (f"thaumtimeline{os.getpid()}", f"{os.getpid()}x{i}")
              for i, client in enumerate(clients)}
    results = {client: {phase: [] for phase, _, _ in phases} for client in clients}
    try:
        events = {client: add_probes(*groups[client], client, steps) for client in clients}
        for client in clients:
            startupTime.timed_client([client, "-m:startuptimer"], root, env)  # warms the caches
        for _ in range(args.runs):
            for client in clients:
                seen = one_run([client, "-m:startuptimer"], root, env, events[client],
                               os.path.join(scratch, "perf.data"))
                if len(seen) < len(steps):
                    sys.exit(f"{client} did not reach every step under perf: {sorted(seen)}")
                for phase, begin, end in phases:
                    results[client][phase].append(seen[end] - (seen[begin] if begin else 0.0))
    finally:
        for group, _ in groups.values():
            subprocess.run(["perf", "probe", "-q", "-d", f"{group}:*"], stderr=subprocess.DEVNULL)
        shutil.rmtree(scratch, ignore_errors=True)
    print(f"{args.runs} runs each, in turn; load average {os.getloadavg()[0]:.2f} on "
          f"{os.cpu_count()} cores; medians in ms")
    for client in clients:
        print(client)
        for phase, _, _ in phases:
            print(f"   {phase:32s} {statistics.median(results[client][phase]):7.1f}")


if __name__ == "__main__":
    main()
