"""The client runs' time limit on this machine, for the client tests written
in Python: the rule of clientTimeLimit.sh. The script compiler (dsoc) loads
the same sanitized engine library as the client and runs on the same,
possibly busy, processors: the time it takes to compile a data root's
scripts just before the client starts tells how fast this machine is now.
On an idle machine that is a second or two and a client run a few tens of
seconds. A client run may take 40 times the compiler's time, never less
than 120 s, so that a slow or loaded machine gets the time it needs (its
end too: a sanitized client's exit checks its whole heap for leaks, which
on a machine loaded thirty deep took past a minute) and a
client that hangs is still stopped. CLIENT_TIME_LIMIT (seconds) overrides
it. The mods' scripts (common/steps.cs) learn the limit from the client's
command line, "testlimit=SECONDS", and give up a step shortly before it.

    limit = compile_and_measure(dsoc, scripts)   # compiles them, times it
    limit.seconds                                 # one client run's limit
    limit.scaled(20)                              # 20 s of an idle machine here
    limit.argument()                              # "testlimit=<seconds>"
"""
import os
import subprocess
import time

FACTOR = 40
MINIMUM = 120
# The limit an idle machine's compiler time stands for, the unit of scaled.
IDLE_LIMIT = 60


class TimeLimit:
    def __init__(self, seconds):
        self.seconds = seconds

    def scaled(self, idle_seconds):
        """A wait that takes idle_seconds at most on an idle machine, in
        proportion to the client run's limit (60 s standing for an idle
        machine)."""
        return idle_seconds * self.seconds / IDLE_LIMIT

    def argument(self):
        return "testlimit=%d" % self.seconds


def from_compile_time(seconds):
    """The limit for a compiler run that took seconds."""
    override = os.environ.get("CLIENT_TIME_LIMIT")
    if override:
        return TimeLimit(int(override))
    return TimeLimit(max(int(seconds * FACTOR), MINIMUM))


def compile_and_measure(dsoc, scripts):
    """Compiles the scripts with dsoc (which must succeed) and returns the
    limit its time gives."""
    start = time.monotonic()
    subprocess.run([dsoc, *scripts], check=True, stdout=subprocess.DEVNULL)
    return from_compile_time(time.monotonic() - start)
