"""The HUD run, the frame of the combat display's client tests: the
three-player battle of pvpMatchClientTest.py, each player a real client on a
data root of its own, connected over TLS to its own port of one stand-in
(matchplayer.py --players 3 --each --paced). Player 1 hosts the battle and
player 3 joins it, both with SDL's offscreen driver; player 2, the one the
test watches and plays, joins on a private Xvfb screen of 1024 x 768 that
its window fills.

Every client runs the test's mod with tests/client/common/hudRun.cs
(hudRunStart): port.cs gives it $hudPlayer and $hudSize. battle_of_three
starts the match, waits until every client is in the battle ("in the
battle"), says "go" and yields the clients and the stand-in
(pvpMatchClientTest.py plays its battle so, all three offscreen); hud_run
yields once player 2 logged "wave seen" (its own wave stands in the running
battle):

    with hud_run(client, dsoc, base, "heropaneltest") as run:
        run.server.send("panel 2 init")          # the stand-in's commands
        run.player.wait_logged("...", run.wait(30), *run.logs)
        rows = read_png(run.shoot("name.png"))   # the whole screen
        run.pointer.click((x, y))                # the battle locks the mouse
        run.frame_seen(2, 23, "0000001801")      # a body the stand-in read
        run.told("where unit")                   # the mod's last such line

With chat=True each client also logs into a stand-in chat server of its
own (tools/standInChatServer, CHAT_WORLD: channels 1 and 2) before it
connects to the match: port.cs names its port in $hudChatPort, and
run.chats[i] (a ChatStandIn) reads what client i sent:

        run.chats[1].wait(lambda line: line == "CHANNEL\t2\thello", run.wait(30))

Waits scale with the machine (clientTimeLimit.py); the clients and the
stand-ins stop however the test ends."""
import contextlib
import json
import os
import queue
import subprocess
import sys
import threading

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.normpath(os.path.join(HERE, "..", ".."))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(SOURCE, "tools"))
from battleClientTest import Client, StandIn, free_udp_port  # noqa: E402
from clientTimeLimit import compile_and_measure  # noqa: E402
from gladeHost import shoot  # noqa: E402
from launchClientTest import fail, read  # noqa: E402
import launchClient  # noqa: E402

PLAYERS = (1, 2, 3)
WATCHED = 2
SCREEN = (1024, 768)
OFFSCREEN = (640, 480)
TOOLS = ("makeSoldier.py", "makeUnitResources.py")


# What the chat stand-in tells every client that logs in: a channel list
# with the help channel (the battle chat builds its tabs only from one that
# has it) and the main channel, both joined.
CHAT_WORLD = {"anyAccount": True, "welcome": [
    {"op": "loginOk", "avatar": "$user"},
    {"op": "channels", "channels": [[1, "Help"], [2, "Main"]]},
    {"op": "join", "id": 1, "name": "Help"},
    {"op": "join", "id": 2, "name": "Main"}]}


class ChatStandIn(StandIn):
    """tools/standInChatServer/chatserver.py on CHAT_WORLD (written into
    state), its report lines collected like a game stand-in's; port is its
    port."""
    def __init__(self, state, log, limit):
        world = os.path.join(state, "chatWorld.json")
        with open(world, "w") as out:
            json.dump(CHAT_WORLD, out)
        self.lines, self.seen, self.log = queue.Queue(), [], open(log, "w")
        self.process = subprocess.Popen(
            [sys.executable, "-u", os.path.join(SOURCE, "tools", "standInChatServer", "chatserver.py"),
             world], stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        threading.Thread(target=self.read, daemon=True).start()
        self.port = int(self.wait(lambda line: line.startswith("PORT"), limit.scaled(20)).split()[1])

    def stop(self):
        """Its input closed, the stand-in ends."""
        if self.process.poll() is None:
            try:
                self.process.stdin.close()
                self.process.wait(5)
            except (OSError, subprocess.TimeoutExpired):
                self.process.kill()
                self.process.wait()
        self.log.close()


class PortOf:
    """What Client.connect_to reads of a stand-in: its port."""
    def __init__(self, port):
        self.port = port


class HudRun:
    def __init__(self, clients, server, wait, stop, chats=()):
        self.clients, self.server, self.wait, self.stop = clients, server, wait, stop
        self.chats = list(chats)
        self.player = clients[PLAYERS.index(WATCHED)]
        self.logs = [c.console for c in clients] + [server.log.name] + [c.log.name for c in chats]
        os.environ["DISPLAY"] = ":" + read(os.path.join(self.player.root, "display.txt")).split()[0]
        from lobbyClientTest import Pointer
        from xinput import XInput
        self.x = XInput()
        self.pointer = Pointer(self.x, self.player.console, stop, SCREEN)

    def shoot(self, name):
        return shoot(self.player, name, self.wait(30))

    def lines(self):
        return read(self.player.console).replace("\r", "").splitlines()

    def told(self, prefix):
        """The words after prefix of the watched player's last line that
        starts with it, or None."""
        found = [line for line in self.lines() if line.startswith(prefix + " ")]
        return found[-1][len(prefix) + 1:].split() if found else None

    def frames(self, pid, message_type):
        """The bodies (hex) of every frame of that type the stand-in has read
        from player pid's client so far."""
        prefix = "PLAYER %d FRAME %d " % (pid, message_type)
        return [line[len(prefix):] for line in read(self.server.log.name).splitlines()
                if line.startswith(prefix)]

    def frame_seen(self, pid, message_type, body, seconds=60):
        """Waits for a frame of that body from player pid's client."""
        self.server.wait(lambda line: line == "PLAYER %d FRAME %d %s" % (pid, message_type, body),
                         self.wait(seconds))

    def squads_of(self, pid):
        """The match-wide ids of the squads the stand-in spawned for pid."""
        return [int(line.split()[1]) for line in read(self.server.log.name).splitlines()
                if line.startswith("SQUAD ") and line.endswith(" OF PLAYER %d" % pid)]


class Battle:
    """The three clients (in the players' order) and the stand-in of a
    battle_of_three."""
    def __init__(self, clients, server, wait, chats=()):
        self.clients, self.server, self.wait, self.chats = clients, server, wait, list(chats)
        self.logs = ([c.console for c in clients] + [server.log.name] +
                     [c.log.name for c in self.chats])


@contextlib.contextmanager
def battle_of_three(client, dsoc, base, mod, run_seconds, tools=(), watched=None,
                    lines=lambda player: [], standin=(), chat=False):
    """Yields the Battle once the match runs: every client in the battle and
    the operator's "go" said. watched: the player on an Xvfb screen of
    SCREEN (the others offscreen at OFFSCREEN); lines(player): more lines
    of the player's port.cs; tools: more of tools/ that lay out the data
    roots; standin: more of matchplayer.py's options; chat: a chat
    stand-in for each client."""
    state = os.path.join(base, "state")
    launchClient.make_certificates(state)
    ports = [free_udp_port() for _ in PLAYERS]
    clients = []
    for player, port in zip(PLAYERS, ports):
        size = SCREEN if player == watched else OFFSCREEN
        clients.append(Client(os.path.join(base, "player%d" % player), mod, client,
                              ["$Pref::Net::Port = %d;" % port, "$hudPlayer = %d;" % player,
                               "$hudSize = \"%d %d\";" % size] + lines(player),
                              TOOLS + tuple(tools)))
    limit = clients[0].compile(dsoc)
    for c in clients[1:]:
        c.compile(dsoc)
    wait = limit.scaled
    chats = []
    if chat:
        for player, c in zip(PLAYERS, clients):
            chats.append(ChatStandIn(state, os.path.join(base, "chat%d.log" % player), limit))
            port_cs = os.path.join(c.root, c.mod, "port.cs")
            with open(port_cs, "a") as port_file:
                port_file.write("$hudChatPort = %d;\n" % chats[-1].port)
            compile_and_measure(dsoc, [port_cs])
    server = StandIn(state, os.path.join(base, "standin.log"), limit,
                     ("matchplayer.py", "--players", str(len(PLAYERS)), "--each", "--paced",
                      "--battle-port", str(ports[0]), "--seed", "5") + tuple(standin))
    logs = [c.console for c in clients] + [server.log.name] + [c.log.name for c in chats]
    try:
        for player, c, port in zip(PLAYERS, clients, server.ports):
            c.connect_to(PortOf(port), state)
            c.start(player == watched, limit, wait(run_seconds))
        for player in PLAYERS:
            server.wait(lambda line: line == "PLAYER %d CONNECTED" % player, wait(60))
        server.send("start")
        server.wait(lambda line: line == "MATCHPHASE ready", wait(90))
        for c in clients:
            c.wait_logged("in the battle", wait(120), *logs)
        server.send("go")
        server.wait(lambda line: line == "MATCHPHASE running", wait(10))
        yield Battle(clients, server, wait, chats)
    except Exception as problem:  # a fault of the test's own: with the logs
        fail("the battle of three failed: %r" % (problem,), *logs)
    finally:
        for c in clients:
            c.stop()
        server.stop()
        for c in chats:
            c.stop()


@contextlib.contextmanager
def hud_run(client, dsoc, base, mod, run_seconds=600, tools=(), standin=(), chat=False,
            lines=lambda player: []):
    """The battle of three with player 2 watched, once its own wave stands;
    lines(player): more lines of the player's port.cs."""
    with battle_of_three(client, dsoc, base, mod, run_seconds, tools, WATCHED,
                         lines=lines, standin=standin, chat=chat) as battle:
        watched = battle.clients[PLAYERS.index(WATCHED)]
        watched.wait_logged("wave seen", battle.wait(60), *battle.logs)
        stop = threading.Event()
        try:
            yield HudRun(battle.clients, battle.server, battle.wait, stop, battle.chats)
        finally:
            stop.set()
