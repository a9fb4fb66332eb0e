#!/usr/bin/env python3
"""A real client under Xvfb crashes at will (tests/client/crashtest): it
connects over TLS to a stand-in game server of its own, logs in once the
stand-in's match information has come, and the stand-in answers the login
with a server shutdown whose script hook calls crashMe(). The client must
end with the process guard's exit code 255 and leave "Thaumarchs.dmp" in
its working directory, read here from the minidump layout: the header
"MDMP", the stream directory, the user stream 0x10000 of 13 bytes "1.3.0
(8661)" with its zero, the exception stream with the signal 11 and two
memory blocks; the login's password appears nowhere in it. The stand-in
report program vexa/system/debug/crashreport_<language> records its
arguments: exactly four, the player name `a b"c` whole in the second. The
stand-in game server saw the login and no log-out (frame type 3).
A second run with an empty player name crashes the same way and starts no
report program.
KEEP_CRASH_ROOT=1 keeps the folder of the run.
Usage: crashClientTest.py PATH-TO-THAUMARCHS PATH-TO-DSOC"""
import json
import os
import stat
import struct
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from battleClientTest import Client, StandIn  # noqa: E402
from gladeHost import run_in_temporary_folder  # noqa: E402
from launchClientTest import fail, read  # noqa: E402
import launchClient  # noqa: E402

MOD = "crashtest"
PASSWORD = "Crash-Test-Secret-7731"
NAME = 'a b"c'
REPORT_PORT = 4711
LOGIN, LOGOUT = 1, 3

# Records the report program's arguments as JSON beside the dump.
REPORT_PROGRAM = """#!/usr/bin/env python3
import json, sys
with open("report.json", "w") as out:
    json.dump(sys.argv[1:], out)
"""


def script_text(text):
    return '"%s"' % text.replace("\\", "\\\\").replace('"', '\\"')


def read_dump(path):
    """(streams by type as (size, rva), bytes) of a minidump, checked
    against its header."""
    with open(path, "rb") as dump:
        data = dump.read()
    if data[:4] != b"MDMP":
        fail("the dump does not start with MDMP: %r" % data[:4])
    version, count, directory = struct.unpack_from("<III", data, 4)
    if version & 0xFFFF != 0xA793:
        fail("the dump's version is %#x" % version)
    streams = {}
    for i in range(count):
        kind, size, rva = struct.unpack_from("<III", data, directory + 12 * i)
        if rva + size > len(data):
            fail("stream %#x reaches past the dump's end" % kind)
        streams[kind] = (size, rva)
    return streams, data


def check_dump(path, logs):
    if not os.path.exists(path):
        fail("the client left no Thaumarchs.dmp", *logs)
    streams, data = read_dump(path)
    problems = []
    size, rva = streams.get(0x10000, (0, 0))
    if size != 13 or data[rva:rva + 13] != b"1.3.0 (8661)\0":
        problems.append("user stream: %r" % data[rva:rva + size])
    size, rva = streams.get(6, (0, 0))
    if size < 32 or struct.unpack_from("<I", data, rva + 8)[0] != 11:
        problems.append("the exception stream holds no signal 11")
    size, rva = streams.get(5, (0, 0))
    if size < 4 or struct.unpack_from("<I", data, rva)[0] != 2:
        problems.append("the memory list does not hold two blocks")
    if PASSWORD.encode() in data:
        problems.append("the password is in the dump")
    if problems:
        fail("the dump is wrong: " + "; ".join(problems), *logs)


def crash_run(client, dsoc, base, name):
    """One client run to its crash; its data root."""
    state = os.path.join(base, "state")
    launchClient.make_certificates(state)
    host = Client(os.path.join(base, "named" if name else "nameless"), MOD, client, [
        "$Pref::Player::Name = %s;" % script_text(name),
        "$Pref::CrashReport::IP = \"127.0.0.1\";",
        "$Pref::CrashReport::Port = %d;" % REPORT_PORT,
        "$crashPassword = %s;" % script_text(PASSWORD)])
    language = read(os.path.join(host.root, "vexa", "system", "locale", "language")).split()[0]
    program = os.path.join(host.root, "vexa", "system", "debug", "crashreport_" + language)
    os.makedirs(os.path.dirname(program), exist_ok=True)
    with open(program, "w") as out:
        out.write(REPORT_PROGRAM)
    os.chmod(program, os.stat(program).st_mode | stat.S_IXUSR)
    limit = host.compile(dsoc)
    wait = limit.scaled
    server = StandIn(state, os.path.join(base, "gameserver-%s.log" % bool(name)), limit)
    logs = [host.console, os.path.join(host.root, "out.txt"), server.log.name]
    try:
        host.connect_to(server, state)
        server.send("on %d send server_shutdown" % LOGIN)
        host.start(True, limit, wait(120))
        server.wait(lambda line: line.startswith("CONNECTED"), wait(60))
        server.send("send match_info local=1 host=0 players=2 port=1")
        server.wait(lambda line: line.startswith("FRAME %d " % LOGIN), wait(60))
        try:
            status = host.process.wait(wait(60))
        except subprocess.TimeoutExpired:
            fail("the client did not end after the server shutdown", *logs)
        server.wait(lambda line: line.startswith("DISCONNECTED"), wait(30))
        if status != 255:
            fail("the client ended with %d, not the guard's 255" % status, *logs)
        if any(line.startswith("FRAME %d " % LOGOUT) for line in server.seen):
            fail("the crashing client logged out", *logs)
        checks = host.checks()
        if checks != ["check connected", "check crashing"]:
            fail("the mod logged %s" % checks, *logs)
        check_dump(os.path.join(host.root, "Thaumarchs.dmp"), logs)
        return host.root
    finally:
        host.stop()
        server.stop()


def run(client, dsoc, base):
    root = crash_run(client, dsoc, base, NAME)
    report = os.path.join(root, "report.json")
    from launchClientTest import wait_for
    if not wait_for(lambda: os.path.exists(report) and read(report).endswith("]"), 60):
        fail("the report program did not run")
    with open(report) as got:
        arguments = json.load(got)
    expected = ["--dumpfile=Thaumarchs.dmp", "--username=" + NAME, "--hostname=127.0.0.1",
                "--port=%d" % REPORT_PORT]
    if arguments != expected:
        fail("the report program got %r, not %r" % (arguments, expected))

    nameless = crash_run(client, dsoc, base, "")
    if os.path.exists(os.path.join(nameless, "report.json")):
        fail("a report program ran without a player name")
    print("crash client ok: dump written, report program given %d arguments, no log-out"
          % len(arguments))


def main(client, dsoc):
    run_in_temporary_folder("crashClientTest.", "KEEP_CRASH_ROOT", run,
                            os.path.abspath(client), os.path.abspath(dsoc))


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    main(sys.argv[1], sys.argv[2])
