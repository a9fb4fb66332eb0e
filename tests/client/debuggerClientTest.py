#!/usr/bin/env python3
"""The real client's telnet console and script debugger, driven over
loopback TCP by this test as their remote client. The mod (debuggertest)
opens both on ports the test chose (ports.cs) and logs "check listening";
then:

  the socket list: both listeners are the client's, on 127.0.0.1 alone
  debugger, wrong password      -> "PASS WrongPassword." and closed
  debugger, its password        -> "PASS Connected."
  BRKSET <main.cs> 10 false 1 true (no code on 10, the next on 12)
                                -> "BRKMOV <main.cs> 10 12"
  BREAKLIST nosuch.cs           -> "DBGERR No Such file!"
  CEVAL debugOuter(3);          -> a BREAK line: debugInner on 12, called
                                   from debugOuter on 7
  EVAL t 5 %x (two frames)      -> "EVALOUT t 5": debugOuter's %x
  CONTINUE                      -> "RUNNING", and the program goes on
  telnet, three wrong passwords -> closed; its console password -> the
                                   line typed runs, its echo comes back
  CEVAL quit();                 -> the client ends

The "check " lines of the console log must equal the mod's expected.txt.
Waits scale with the machine (clientTimeLimit.py).
Usage: debuggerClientTest.py PATH-TO-THAUMARCHS PATH-TO-DSOC"""
import glob
import os
import shutil
import socket
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.normpath(os.path.join(HERE, "..", ".."))
sys.path.insert(0, HERE)
from clientTimeLimit import compile_and_measure  # noqa: E402
from launchClientTest import fail, read, wait_for  # noqa: E402

MOD = "debuggertest"
MAIN = MOD + "/main.cs"
TCP_LISTEN = "0A"


def free_tcp_port():
    with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


def listeners_of(pid, ports):
    """{port: local address} of the listening TCP sockets of the process on
    those ports, from /proc (the socket list)."""
    inodes = set()
    for fd in glob.glob("/proc/%d/fd/*" % pid):
        try:
            target = os.readlink(fd)
        except OSError:
            continue
        if target.startswith("socket:["):
            inodes.add(target[8:-1])
    found = {}
    for table in ("/proc/%d/net/tcp" % pid, "/proc/%d/net/tcp6" % pid):
        for row in read(table).splitlines()[1:]:
            fields = row.split()
            address, port = fields[1].split(":")
            if fields[3] == TCP_LISTEN and int(port, 16) in ports and fields[9] in inodes:
                if len(address) == 8:
                    address = ".".join(str(b) for b in reversed(bytes.fromhex(address)))
                found[int(port, 16)] = address
    return found


class Remote:
    """A client of the telnet console or the debugger: lines as they come,
    the debugger's console lines ("COUT ...") kept apart."""
    def __init__(self, port, seconds):
        self.seconds = seconds
        self.socket = socket.create_connection(("127.0.0.1", port), timeout=seconds)
        self.buffer = b""
        self.closed = False
        self.console = []

    def send(self, text):
        self.socket.sendall(text.encode())

    def receive(self):
        try:
            chunk = self.socket.recv(4096)
        except socket.timeout:
            return False
        except ConnectionResetError:
            chunk = b""
        if not chunk:
            self.closed = True
            return False
        self.buffer += chunk
        return True

    def text(self, expected):
        """Waits for exactly this text (which may lack a line end) next."""
        deadline = time.monotonic() + self.seconds
        while len(self.buffer) < len(expected) and not self.closed and time.monotonic() < deadline:
            self.receive()
        got = self.buffer[:len(expected)].decode(errors="replace")
        self.buffer = self.buffer[len(expected):]
        return got

    def line(self):
        """The next line that is not a console line; "<closed>" when the
        connection ended first."""
        deadline = time.monotonic() + self.seconds
        while time.monotonic() < deadline:
            end = self.buffer.find(b"\n")
            if end >= 0:
                line = self.buffer[:end].decode(errors="replace").rstrip("\r")
                self.buffer = self.buffer[end + 1:]
                if line.startswith("COUT "):
                    self.console.append(line[5:])
                    continue
                return line
            if self.closed or (not self.receive() and self.closed):
                return "<closed>"
        return "<nothing>"

    def close(self):
        self.socket.close()


def expect(what, got, wanted, client):
    if got != wanted:
        client.kill()
        fail("%s: got %r, wanted %r" % (what, got, wanted), client.console)


class Client:
    def __init__(self, root, program, limit):
        self.console = os.path.join(root, "console.log")
        env = dict(os.environ, SDL_VIDEODRIVER="offscreen", ALSOFT_DRIVERS="null",
                   ALSOFT_LOGLEVEL="0", XDG_CACHE_HOME=os.path.join(root, ".cache"))
        self.out = open(os.path.join(root, "out.txt"), "w")
        self.process = subprocess.Popen([program, "-m:" + MOD, limit.argument()], cwd=root, env=env,
                                        stdout=self.out, stderr=subprocess.STDOUT)

    def kill(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()


def check_debugger(port, seconds, client):
    wrong = Remote(port, seconds)
    wrong.send("not the words\r\n")
    expect("a wrong password", wrong.line(), "PASS WrongPassword.", client)
    expect("after a wrong password", wrong.line(), "<closed>", client)
    wrong.close()

    debugger = Remote(port, seconds)
    debugger.send("debug words\r\n")
    expect("the password", debugger.line(), "PASS Connected.", client)
    debugger.send("BRKSET %s 10 false 1 true\n" % MAIN)
    expect("a breakpoint on a line without code", debugger.line(), "BRKMOV %s 10 12" % MAIN, client)
    debugger.send("BREAKLIST nosuch.cs\n")
    expect("the lines of a file not loaded", debugger.text("DBGERR No Such file!"),
           "DBGERR No Such file!", client)
    debugger.send("CEVAL debugOuter(3);\n")
    expect("the stop", debugger.line(),
           "BREAK %s 12 debugInner %s 7 debugOuter" % (MAIN, MAIN), client)
    debugger.send("EVAL t 5 %x\n")
    expect("an evaluation past the outermost frame", debugger.line(), "EVALOUT t 5", client)
    debugger.send("CONTINUE\n")
    expect("going on", debugger.line(), "RUNNING", client)
    return debugger


def check_telnet(port, seconds, client):
    wrong = Remote(port, seconds)
    for attempt in range(3):
        expect("the prompt", wrong.text("Enter Password:"), "Enter Password:", client)
        wrong.send("guess %d\r\n" % attempt)
        expect("a wrong password", wrong.line(),
               "Too many wrong passwords." if attempt == 2 else "Password incorrect.", client)
    expect("after three wrong passwords", wrong.line(), "<closed>", client)
    wrong.close()

    telnet = Remote(port, seconds)
    expect("the prompt", telnet.text("Enter Password:"), "Enter Password:", client)
    telnet.send("console words\r\n")
    expect("the console password", telnet.line(), "Connected.", client)
    telnet.send('echo("check from telnet");\r\n')
    line = telnet.line()
    while line not in ("check from telnet", "<closed>", "<nothing>"):
        line = telnet.line()
    expect("a typed line's output", line, "check from telnet", client)
    telnet.close()


def main():
    program, dsoc = sys.argv[1], sys.argv[2]
    base = tempfile.mkdtemp(prefix="debuggerClient")
    client = None
    try:
        root = os.path.join(base, "root")
        shutil.copytree(os.path.join(SOURCE, "data"), root)
        shutil.copytree(os.path.join(HERE, MOD), os.path.join(root, MOD))
        telnet_port, debug_port = free_tcp_port(), free_tcp_port()
        while debug_port == telnet_port:
            debug_port = free_tcp_port()
        with open(os.path.join(root, MOD, "ports.cs"), "w") as out:
            out.write("$check::telnetPort = %d;\n$check::debugPort = %d;\n" % (telnet_port, debug_port))
        for tool in ("makeSounds.py", "makeLightingImages.py"):
            subprocess.run([sys.executable, os.path.join(SOURCE, "tools", tool), root], check=True,
                           stdout=subprocess.DEVNULL)
        limit = compile_and_measure(dsoc, glob.glob(os.path.join(root, "**", "*.cs"), recursive=True))
        client = Client(root, program, limit)
        if not wait_for(lambda: "check listening" in read(client.console), limit.scaled(40)):
            client.kill()
            fail("the mod did not open its listeners", client.console, os.path.join(root, "out.txt"))

        listeners = listeners_of(client.process.pid, {telnet_port, debug_port})
        expect("the client's listeners", listeners,
               {telnet_port: "127.0.0.1", debug_port: "127.0.0.1"}, client)

        seconds = limit.scaled(20)
        debugger = check_debugger(debug_port, seconds, client)
        check_telnet(telnet_port, seconds, client)
        debugger.send("CEVAL quit();\n")
        try:
            client.process.wait(limit.seconds)
        except subprocess.TimeoutExpired:
            client.kill()
            fail("the client did not quit", client.console)
        debugger.close()

        expected = read(os.path.join(HERE, MOD, "expected.txt")).split("\n")
        checks = [line for line in read(client.console).replace("\r", "").split("\n")
                  if line.startswith("check ")]
        if checks != [line for line in expected if line]:
            fail("check lines %r, wanted %r" % (checks, expected), client.console)
        if client.process.returncode != 0:
            fail("the client ended with %d" % client.process.returncode,
                 os.path.join(root, "out.txt"))
        print("debugger client ok")
    finally:
        if client:
            client.kill()
            client.out.close()
        if not os.environ.get("KEEP_DEBUGGER_ROOT"):
            shutil.rmtree(base, ignore_errors=True)


if __name__ == "__main__":
    main()
