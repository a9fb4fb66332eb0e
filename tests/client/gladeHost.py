"""A real client under Xvfb hosting the mission Glade for a stand-in game
server of its own, the frame the location and dialog client tests share:
certificates, a free battle port, the mod compiled, the stand-in started
and connected, then the match information (this client is player 1 and the
host) and its data sent. `hosted_glade` yields the running pair and stops
both however the test ends; `shoot` takes the whole screen by import;
`AssemblyStart` clicks the start button of the assembly the match shows;
`run_in_temporary_folder` gives a test its own
folder, kept when the named environment variable is set."""
import contextlib
import os
import shutil
import subprocess
import tempfile

from battleClientTest import Client, StandIn, free_udp_port
import launchClient
from launchClientTest import fail, read, wait_for
from shotPixels import png_complete


class HostedGlade:
    def __init__(self, host, server, wait):
        self.host = host
        self.server = server
        self.wait = wait
        self.logs = [host.console, server.log.name]


@contextlib.contextmanager
def hosted_glade(client, dsoc, base, mod, start_seconds, tools=(), match=None, chat=False):
    """tools: more of tools/ that lay out the data root (makeSoldier.py ...);
    match(server, port) sends the match information and data in place of
    the player-versus-player match on the glade; chat: the client first
    logs into a stand-in chat server (hudRun.py's, its port in
    $gladeChatPort of port.cs; hostGlade logs "chat joined"), which
    HostedGlade.chat reads."""
    state = os.path.join(base, "state")
    launchClient.make_certificates(state)
    port = free_udp_port()
    host = Client(base, mod, client, ["$Pref::Net::Port = %d;" % port], tools)
    limit = host.compile(dsoc)
    wait = limit.scaled
    chats = [chat_stand_in(host, state, os.path.join(base, "chat.log"), limit, dsoc)] if chat else []
    server = StandIn(state, os.path.join(base, "gameserver.log"), limit)
    try:
        host.connect_to(server, state)
        host.start(True, limit, wait(start_seconds))
        server.wait(lambda line: line.startswith("CONNECTED"), wait(60))
        if match:
            match(server, port)
        else:
            server.send("send match_info local=1 host=1 players=2 port=%d" % port)
            server.send("send pvp_match_data players=2 mission=glade")
        glade = HostedGlade(host, server, wait)
        glade.chat = chats[0] if chats else None
        glade.logs += [c.log.name for c in chats]
        yield glade
    finally:
        host.stop()
        server.stop()
        for c in chats:
            c.stop()


def chat_stand_in(host, state, log, limit, dsoc):
    """A stand-in chat server for the host, its port added to port.cs."""
    from clientTimeLimit import compile_and_measure
    from hudRun import ChatStandIn
    chat = ChatStandIn(state, log, limit)
    port_cs = os.path.join(host.root, host.mod, "port.cs")
    with open(port_cs, "a") as port_file:
        port_file.write("$gladeChatPort = %d;\n" % chat.port)
    compile_and_measure(dsoc, [port_cs])
    return chat


def run_in_temporary_folder(prefix, keep_variable, run, *arguments):
    base = tempfile.mkdtemp(prefix=prefix)
    try:
        run(*arguments, base)
    finally:
        if os.environ.get(keep_variable):
            print("kept " + base)
        else:
            shutil.rmtree(base, ignore_errors=True)


def shoot(client, name, seconds):
    """The whole Xvfb screen into the client mod's shots folder, by import."""
    path = os.path.join(client.root, client.mod, "shots", name)
    partial = path + ".part.png"
    display = ":" + read(os.path.join(client.root, "display.txt")).split()[0]
    subprocess.run(["import", "-display", display, "-window", "root", "PNG24:" + partial], check=True,
                   timeout=seconds)
    os.rename(partial, path)
    if not wait_for(lambda: png_complete(path), seconds):
        fail("the shot %s is not complete" % name)
    return path


class AssemblyStart:
    """The start button of the assembly the match shows, clicked through the
    X server once the mod (common/gladeHost.cs, awaitAssembly) told where it
    lies. The pointer asks the mod where the cursor is, so a test keeps one
    for every click of its run."""

    def __init__(self, host, stop, wait, logs):
        self.host, self.wait, self.logs = host, wait, logs
        self.host.wait_logged("where start", wait(300), *logs)
        told = self.told()
        os.environ["DISPLAY"] = ":" + read(os.path.join(host.root, "display.txt")).split()[0]
        from lobbyClientTest import Pointer
        from xinput import XInput
        self.x = XInput()
        self.pointer = Pointer(self.x, host.console, stop, tuple(told["canvas"]))
        self.start = tuple(told["start"])
        self.frame = told["assembly"]
        self.canvas = tuple(told["canvas"])

    def told(self):
        """The last "where <name> ..." and "canvas ..." lines of the mod, as
        lists of numbers by name."""
        told = {}
        for line in read(self.host.console).replace("\r", "").splitlines():
            words = line.split()
            if line.startswith("where ") and len(words) > 2:
                told[words[1]] = [int(float(v)) for v in words[2:]]
            elif line.startswith("canvas "):
                told["canvas"] = [int(float(v)) for v in words[1:3]]
        return told

    def click(self):
        if not self.pointer.put(self.start, locked=False):
            fail("the cursor never reached the assembly's start button", *self.logs)
        self.x.button(True)
        self.x.button(False)

