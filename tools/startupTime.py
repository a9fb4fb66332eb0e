#!/usr/bin/env python3
"""Times the client from process start to its title screen against a bare
SDL2 + OpenGL program (bench/startup/bareWindow.c: a window, three frames,
quit) on the same renderer, and prints both medians and their ratio.

Each program says on its standard output when its frames are shown (the
client's console echoes a line after the title screen's first frame, the
bare program after its third): the time from process start to that line is
what counts, as the player waits for it. The time to the process's end,
taking everything down again, is printed beside it.

The client is the optimised build run.sh makes (build/release), started on a
data root laid out as run.sh lays it, with a small mod whose package quits as
soon as the title screen has been drawn once. Both programs draw with Mesa's
llvmpipe through SDL's offscreen driver (or under one private Xvfb screen of
1024 x 768), alternately, after
one untimed warm-up run each that also fills the client's caches in a scratch
cache folder; the first client run, on the empty cache, is reported apart.

Beside the wall times, the processor time (user + system, all threads)
of each program is given, which varies far less on a busy machine.

With --faults, each client then runs again under perf (as root: it sets a
uprobe on Platform::postQuitMessage, which the timer mod's quit reaches right
after the title screen's first frame) and the page faults and processor time
(all threads, sampled every 0.1 ms) before that quit are counted: what the
title screen's first frame waits for on a machine whose page faults are dear.
On llvmpipe it also counts the pipelines the driver made before that quit
(a uprobe on the LLVM library's module creation: each fragment shader
variant, triangle set-up and vertex shader variant is one module, compiled,
or read from Mesa's shader cache in the scratch cache folder once the
warm-up run has filled it).

Usage: tools/startupTime.py [--runs N] [--x11] [--keep] [--faults] [--base CLIENT
                             [--base-data DATA]]
  --x11        a private Xvfb screen (GLX) instead of SDL's offscreen driver (EGL)
  --keep       keep the scratch data root and print where it is
  --faults     also count faults and processor time before the title (perf, root)
  --base       another client executable (say, a build of an earlier version)
               timed the same way, in turn with the others, for a before/after
  --base-data  the data folder that version ships with (its scripts start it
               up), laid out as this tree's; without it the base runs on ours
"""
import argparse
import os
import resource
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

SOURCE = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
RELEASE = os.path.join(SOURCE, "build", "release")
BARE = os.path.join(SOURCE, "build", "bench", "bareWindow")
ART = os.path.join(SOURCE, "build", "art")

# Runs after the game's main script: wraps its last start-up step so that the
# client quits right after the title screen's first frame.
TIMER_MOD = """\
package StartupTimer
{
   function startTitleScreen()
   {
      Parent::startTitleScreen();
      Canvas.repaint();
      echo("startup timer: title screen drawn");
      quit();
   }
};
activatePackage(StartupTimer);
"""


def run(command, **kwargs):
    subprocess.run(command, check=True, **kwargs)


def build():
    env = dict(os.environ, CCACHE_BASEDIR=SOURCE)
    run(["cmake", "-S", SOURCE, "-B", RELEASE, "-G", "Ninja", "-DCMAKE_BUILD_TYPE=Release",
         "-DTHAUM_TESTS=OFF"], env=env, stdout=subprocess.DEVNULL)
    run(["cmake", "--build", RELEASE, "--target", "thaumarchs", "dsoc"], env=env,
        stdout=subprocess.DEVNULL)
    os.makedirs(os.path.dirname(BARE), exist_ok=True)
    flags = subprocess.run(["pkg-config", "--cflags", "--libs", "sdl2"], check=True,
                           capture_output=True, text=True).stdout.split()
    run(["cc", "-O2", "-Wall", "-Wextra", os.path.join(SOURCE, "bench", "startup", "bareWindow.c"),
         "-o", BARE] + flags)


def lay_out_root(root, data):
    shutil.copytree(data, root, dirs_exist_ok=True)
    run([sys.executable, os.path.join(SOURCE, "tools", "makeSounds.py"), root])
    stamp = os.path.join(ART, ".drawn")
    script = os.path.join(SOURCE, "tools", "makeArt.py")
    scripts = [script, os.path.join(SOURCE, "tools", "ddsWriter.py")]
    if not os.path.exists(stamp) or any(os.path.getmtime(s) > os.path.getmtime(stamp)
                                        for s in scripts):
        run([sys.executable, script, ART])
        open(stamp, "w").close()
    shutil.copytree(os.path.join(ART, "vexa"), os.path.join(root, "vexa"), dirs_exist_ok=True)
    mod = os.path.join(root, "startuptimer")
    os.makedirs(mod, exist_ok=True)
    with open(os.path.join(mod, "main.cs"), "w") as f:
        f.write(TIMER_MOD)
    scripts = [os.path.join(d, f) for d, _, files in os.walk(root) for f in files
               if f.endswith((".cs", ".gui"))]
    run([os.path.join(RELEASE, "dsoc")] + scripts, stdout=subprocess.DEVNULL)


def start_xvfb(scratch):
    display_file = os.path.join(scratch, "display")
    with open(display_file, "w") as out:
        xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(out.fileno()), "-screen", "0",
                                 "1024x768x24", "-nolisten", "tcp"], pass_fds=(out.fileno(),),
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    for _ in range(100):
        with open(display_file) as f:
            number = f.read().strip()
        if number:
            return xvfb, ":" + number
        time.sleep(0.1)
    xvfb.kill()
    sys.exit("Xvfb did not start")


class Timing:
    """One run: milliseconds from start to the line that marks the frames
    shown, and to the process's end; the steps the program timed itself
    (its "steps: NAME MS ..." line on standard error), when it did."""
    def __init__(self, shown, ended, cpu, steps=None):
        self.shown = shown
        self.ended = ended
        self.cpu = cpu
        self.steps = steps or {}


def own_steps(errors):
    """The program's own step times: {name: ms} from a "steps:" line."""
    for line in errors.splitlines():
        if line.startswith("steps:"):
            fields = line.split()[1:]
            return {name: float(ms) for name, ms in zip(fields[::2], fields[1::2])}
    return {}


def children_cpu_ms():
    usage = resource.getrusage(resource.RUSAGE_CHILDREN)
    return (usage.ru_utime + usage.ru_stime) * 1000.0


def timed(command, cwd, env, marker):
    cpu_before = children_cpu_ms()
    start = time.perf_counter()
    process = subprocess.Popen(command, cwd=cwd, env=env, stdout=subprocess.PIPE,
                               stderr=subprocess.PIPE, text=True, errors="replace")
    shown = None
    try:
        for line in process.stdout:
            if shown is None and marker in line:
                shown = (time.perf_counter() - start) * 1000.0
        process.wait(timeout=60)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()
    ended = (time.perf_counter() - start) * 1000.0
    errors = process.stderr.read()
    if process.returncode != 0 or shown is None:
        sys.exit(f"{command[0]} failed ({process.returncode}) or never said \"{marker}\":\n"
                 f"{errors}")
    return Timing(shown, ended, children_cpu_ms() - cpu_before, own_steps(errors))


CLIENT_MARKER = "startup timer: title screen drawn"
BARE_MARKER = "frames drawn"


def timed_client(command, root, env):
    """A client run that counts only when it reached the title screen cleanly."""
    timing = timed(command, root, env, CLIENT_MARKER)
    with open(os.path.join(root, "console.log"), errors="replace") as f:
        log = f.read()
    if CLIENT_MARKER not in log or "OpenGL error" in log:
        sys.exit("the client did not reach its title screen cleanly:\n" + log)
    return timing


QUIT_SYMBOL = "_ZN8Platform15postQuitMessageEj"


def quit_address(executable):
    """The address of Platform::postQuitMessage in the executable (nm)."""
    listing = subprocess.run(["nm", executable], capture_output=True, text=True,
                             check=True).stdout
    for line in listing.splitlines():
        fields = line.split()
        if len(fields) == 3 and fields[2] == QUIT_SYMBOL:
            return "0x" + fields[0].lstrip("0")
    sys.exit(f"{executable} has no {QUIT_SYMBOL}")


# Probes are global to the machine, and perf wants their event names unique
# across groups: the process id in both keeps two measurements running side
# by side from taking each other's probes.
PROBE_GROUP = f"thaumstartup{os.getpid()}"
JIT_PROBE = f"{PROBE_GROUP}:jitmodule{os.getpid()}"


def llvm_library():
    """The LLVM library Mesa's software renderer compiles its pipelines with,
    or None (no llvmpipe, or not found)."""
    for driver in ("/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so",
                   "/usr/lib/dri/swrast_dri.so"):
        if not os.path.exists(driver):
            continue
        listing = subprocess.run(["ldd", driver], capture_output=True, text=True).stdout
        for line in listing.splitlines():
            fields = line.split()
            if fields and fields[0].startswith("libLLVM") and len(fields) >= 3:
                return fields[2]
    return None


def counted_before_quit(command, root, env, probe, data, jit):
    """(page faults, processor ms, pipelines compiled or loaded) of one run,
    all threads, before the quit."""
    events = ["-e", "page-faults/period=1/", "-e", "task-clock/period=100000/", "-e", probe]
    if jit:
        events += ["-e", JIT_PROBE]
    run(["perf", "record", "-q", "-o", data] + events + ["--"] + command, cwd=root, env=env,
        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    lines = subprocess.run(["perf", "script", "-i", data, "-F", "time,event"],
                           capture_output=True, text=True, check=True).stdout.splitlines()
    os.remove(data)
    events = [(float(t.rstrip(":")), e.rstrip(":").split("/")[0])
              for t, e in (line.split()[-2:] for line in lines)]
    marks = [t for t, e in events if e == probe]
    if not marks:
        sys.exit(f"{command[0]} never reached its quit under perf")
    faults = sum(1 for t, e in events if e == "page-faults" and t < marks[0])
    samples = sum(1 for t, e in events if e == "task-clock" and t < marks[0])
    modules = sum(1 for t, e in events if e == JIT_PROBE and t < marks[0])
    return faults, samples / 10.0, modules


def count_faults(clients, env, scratch, runs):
    """Runs each (name, command, root) in turn under perf; the medians' lines."""
    counts = {name: [] for name, _, _ in clients}
    probes = {}
    try:
        for i, (name, command, _) in enumerate(clients):
            probes[name] = f"{PROBE_GROUP}:quit{os.getpid()}x{i}"
            run(["perf", "probe", "-q", "-x", command[0], "-a",
                 f"{probes[name]}={quit_address(command[0])}"])
        # Each pipeline llvmpipe compiles (or loads from its shader cache) is
        # one LLVM module: fragment shader variants, triangle set-up and
        # vertex shader variants.
        llvm = llvm_library()
        subprocess.run(["perf", "probe", "-q", "-d", JIT_PROBE], stderr=subprocess.DEVNULL)
        jit = llvm is not None and subprocess.run(
            ["perf", "probe", "-q", "-x", llvm, "-a",
             f"{JIT_PROBE}=LLVMModuleCreateWithNameInContext"],
            stderr=subprocess.DEVNULL).returncode == 0
        if jit:
            probes["jit"] = JIT_PROBE
        for _ in range(runs):
            for name, command, root in clients:
                counts[name].append(counted_before_quit(
                    command, root, env, probes[name], os.path.join(scratch, "perf.data"), jit))
    finally:
        for probe in probes.values():
            subprocess.run(["perf", "probe", "-q", "-d", probe], stderr=subprocess.DEVNULL)
    lines = []
    for name, _, _ in clients:
        faults = [f for f, _, _ in counts[name]]
        cpu = [c for _, c, _ in counts[name]]
        modules = [m for _, _, m in counts[name]]
        line = (f"{name}, before the title's quit: page faults median {statistics.median(faults):.0f} "
                f"(min {min(faults)}, max {max(faults)}); processor time median "
                f"{statistics.median(cpu):.0f} ms (min {min(cpu):.0f}, max {max(cpu):.0f})")
        if jit:
            line += f"; llvmpipe pipelines made {statistics.median(modules):.0f}"
        lines.append(line)
    return lines


def summary(name, times):
    return (f"{name}: median {statistics.median(times):.0f} ms  (min {min(times):.0f}, "
            f"max {max(times):.0f})")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--runs", type=int, default=9)
    parser.add_argument("--x11", action="store_true")
    parser.add_argument("--keep", action="store_true")
    parser.add_argument("--faults", action="store_true")
    parser.add_argument("--base", help="another client executable timed in turn")
    parser.add_argument("--base-data", help="the data folder the base client ships with")
    args = parser.parse_args()

    build()
    scratch = tempfile.mkdtemp(prefix="startupTime.")
    root = os.path.join(scratch, "root")
    lay_out_root(root, os.path.join(SOURCE, "data"))
    base_root = root
    if args.base and args.base_data:
        base_root = os.path.join(scratch, "base-root")
        lay_out_root(base_root, os.path.abspath(args.base_data))
    env = dict(os.environ, ALSOFT_DRIVERS="null", ALSOFT_LOGLEVEL="0",
               XDG_CACHE_HOME=os.path.join(scratch, "cache"))
    xvfb = None
    if args.x11:
        xvfb, env["DISPLAY"] = start_xvfb(scratch)
        env["SDL_VIDEODRIVER"] = "x11"
    else:
        env["SDL_VIDEODRIVER"] = "offscreen"
    client = [os.path.join(RELEASE, "thaumarchs"), "-m:startuptimer"]
    base = [os.path.abspath(args.base), "-m:startuptimer"] if args.base else None
    try:
        cold = timed_client(client, root, env)
        timed([BARE], root, env, BARE_MARKER)
        if base:
            timed_client(base, base_root, env)
        bare_runs, client_runs, base_runs, fault_lines = [], [], [], []
        for _ in range(args.runs):
            bare_runs.append(timed([BARE], root, env, BARE_MARKER))
            client_runs.append(timed_client(client, root, env))
            if base:
                base_runs.append(timed_client(base, base_root, env))
        if args.faults:
            clients = [("client", client, root)] + ([("base", base, base_root)] if base else [])
            fault_lines = count_faults(clients, env, scratch, args.runs)
    finally:
        if xvfb:
            xvfb.kill()
            xvfb.wait()
    bare = [t.shown for t in bare_runs]
    shown = [t.shown for t in client_runs]
    bare_ended = [t.ended for t in bare_runs]
    ended = [t.ended for t in client_runs]
    print(f"renderer: {'Xvfb (GLX)' if args.x11 else 'offscreen (EGL)'}, {args.runs} runs each, "
          f"load average {os.getloadavg()[0]:.2f} on {os.cpu_count()} cores")
    print(summary("bare SDL2 + OpenGL, frames shown", bare))
    print(summary("client, title screen shown      ", shown) +
          f"; first run on empty caches {cold.shown:.0f} ms")
    print(summary("bare, to its end                ", bare_ended))
    print(summary("client, to its end              ", ended))
    print(f"to its end, ratio: {statistics.median(ended) / statistics.median(bare_ended):.2f}")
    print(f"ratio: {statistics.median(shown) / statistics.median(bare):.2f}")
    if all(t.steps for t in bare_runs):
        names = list(bare_runs[0].steps)
        print("bare, its own steps, median ms: " +
              ", ".join(f"{n} {statistics.median(t.steps[n] for t in bare_runs):.1f}"
                        for n in names))
    cpu = statistics.median(t.cpu for t in client_runs)
    bare_cpu = statistics.median(t.cpu for t in bare_runs)
    print(f"processor time (user + system), median: bare {bare_cpu:.0f} ms, client {cpu:.0f} ms, "
          f"ratio {cpu / bare_cpu:.2f}")
    if base:
        base_shown = [t.shown for t in base_runs]
        base_cpu = statistics.median(t.cpu for t in base_runs)
        print(summary("base client, title screen shown ", base_shown) +
              f"; processor time {base_cpu:.0f} ms")
        print(f"base ratio: {statistics.median(base_shown) / statistics.median(bare):.2f}; "
              f"client against base: {statistics.median(shown) / statistics.median(base_shown):.2f} "
              f"(processor time {cpu / base_cpu:.2f})")
    for line in fault_lines:
        print(line)
    if args.keep:
        print(f"data root kept in {root}" +
              (f", the base's in {base_root}" if base_root != root else ""))
    else:
        shutil.rmtree(scratch, ignore_errors=True)


if __name__ == "__main__":
    main()
