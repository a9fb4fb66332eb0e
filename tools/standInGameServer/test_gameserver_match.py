"""The match played over real connections: gameserver.py --account plays
the skirmish and the mission it offers (a client's match request, acceptance and data
request are answered, its match-state parts drive the mission, and the
control channel tells the phase); matchplayer.MatchServer serves the three
clients of one battle."""

import os
import queue
import socket
import struct
import subprocess
import sys
import threading
import unittest

import matchplayer
import wire

HERE = os.path.dirname(os.path.abspath(__file__))
LIMIT = 60.0


class Server:
    def __init__(self, *options):
        self.process = subprocess.Popen(
            [sys.executable, os.path.join(HERE, "gameserver.py"), "--plain"] + list(options),
            stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True, bufsize=1)
        self.lines = queue.Queue()
        threading.Thread(target=self.pump, daemon=True).start()
        port = int(self.wait(lambda line: line.startswith("READY")).split()[1])
        self.client = Client(port)

    def pump(self):
        for line in self.process.stdout:
            self.lines.put(line.rstrip("\n"))

    def wait(self, test):
        while True:
            line = self.lines.get(timeout=LIMIT)
            if test(line):
                return line

    def command(self, line, passed=None):
        """The command's answer; passed, when given, collects the lines
        before it."""
        self.process.stdin.write(line + "\n")
        self.process.stdin.flush()
        return self.wait(lambda reply: reply.startswith(("OK", "ERROR")) or
                         (passed is not None and passed.append(reply)))

    def send(self, message_type, body=b""):
        self.client.send(message_type, body)

    def read_type(self, wanted):
        return self.client.read_type(wanted)

    def close(self):
        self.client.close()
        self.process.stdin.close()
        self.process.wait(timeout=LIMIT)
        self.process.stdout.close()


class Client:
    def __init__(self, port):
        self.socket = socket.create_connection(("127.0.0.1", port), timeout=LIMIT)

    def send(self, message_type, body=b""):
        self.socket.sendall(wire.frame(message_type, body))

    def read(self):
        """The next frame from the server: (type, body)."""
        _, message_type, length = wire.HEADER.unpack(
            wire.read_exactly(self.socket, wire.HEADER.size))
        return message_type, wire.read_exactly(self.socket, length)

    def read_type(self, wanted):
        while True:
            message_type, body = self.read()
            if message_type == wanted:
                return body

    def close(self):
        self.socket.close()


def login_body(user="tester", password="secret"):
    return (wire.u16(1) + wire.u16(0) + wire.u16(1) + wire.string(user) + wire.string(password) +
            bytes((127, 0, 0, 1)) + wire.u16(0) + wire.u32(0) + wire.u8(1) + wire.u8(0) +
            wire.u8(0))


def team_colours(match_data):
    """The team colour (red, green, blue) of each player's patria record of
    the match data: first, race, gnosis, leaders (count and pairs), revive,
    expedition, three colour bytes, hit points, defence."""
    data = wire.Reader(match_data)
    colours = {}
    for _ in range(data.u32()):
        player = data.u32()
        data.u32(), data.u32(), data.u32()
        data.take(8 * data.u32())
        data.u32(), data.u32()
        colours[player] = tuple(data.take(3))
        data.u32(), data.u32()
    return colours


class AccountMatchTest(unittest.TestCase):
    def test_the_offered_battle_is_played(self):
        """A skirmish against the rival's mob squads, to its last death."""
        server = Server("--account")
        self.addCleanup(server.close)
        server.send(1, login_body())
        server.read_type(2)
        server.send(4)
        info = server.read_type(7)
        self.assertEqual(info, wire.match_info(me="tester", opponent="Rival", my_race=3,
                                               opponent_race=1, my_rating=1200,
                                               opponent_rating=1180))
        server.send(41)
        server.read_type(41)
        server.send(8)
        self.assertEqual(team_colours(server.read_type(9)),
                         {1: matchplayer.HUD_COLOURS["own"], 2: matchplayer.HUD_COLOURS["rival"]})
        server.send(23, wire.u32(16))
        self.assertEqual(struct.unpack(">I", server.read_type(24)[:4])[0], 17)   # the assembly
        server.send(23, wire.u32(2) + wire.u32(0) + wire.u32(0))             # its start
        server.wait(lambda line: line == "MATCHPHASE precautions")
        self.assertEqual([struct.unpack(">I", server.read_type(24)[:4])[0] for _ in range(2)],
                         [19, 21])                                  # the precautions turn
        self.assertEqual(server.command("match"), "OK precautions awaiting=report-9")
        server.send(23, wire.u32(9) + wire.u32(0) + wire.u32(0))             # skipped
        server.wait(lambda line: line == "MATCHPHASE running")
        self.assertEqual(server.command("match"), "OK running awaiting=last_death")
        updates = [server.read_type(24) for _ in range(8)]    # 2 points, 18, 22, 7, 1, 1, 33
        self.assertEqual([struct.unpack(">I", body[:4])[0] for body in updates],
                         [0, 0, 18, 22, 7, 1, 1, 33])
        # The wave's squads: (squad id, owner, type, ..., units); one squad
        # of four units for the player's side.
        wave = wire.Reader(updates[4][4:])
        wave.u32(), wave.u32()
        squad, owner, _ = wave.u32(), wave.u32(), wave.u32()
        wave.take(8)                                          # no abilities, no modifiers
        pairs = [(wave.u32(), wave.u32()) for _ in range(wave.u32())]
        units = [unit for unit, _ in pairs]
        self.assertEqual((owner, len(units)), (1, 4))
        for unit in units:
            server.send(23, wire.u32(12) + wire.u32(1) + wire.u32(unit) + wire.u32(squad) +
                        wire.f32(0.0) + wire.f32(0.0) + wire.u32(5) + wire.u32(6))
        self.assertEqual(server.read_type(24), wire.u32(15) + wire.u32(2))
        server.wait(lambda line: line == "MATCHPHASE resolution")

    def test_the_offered_mission_is_played(self):
        server = Server("--account")
        self.addCleanup(server.close)
        server.send(1, login_body())
        server.read_type(2)
        self.assertEqual(server.command("match"), "OK none")
        server.send(15, wire.u32(1) + wire.u32(1))
        info = server.read_type(7)
        self.assertEqual((info[0], struct.unpack(">H", info[2:4])[0]), (1, 1))
        server.wait(lambda line: line == "MATCHPHASE offered")
        server.send(41)
        server.read_type(41)
        server.send(8)
        server.read_type(16)
        server.wait(lambda line: line == "MATCHPHASE setup")
        server.send(23, wire.u32(16))
        self.assertEqual(struct.unpack(">I", server.read_type(24)[:4])[0], 17)
        server.wait(lambda line: line == "MATCHPHASE assembly")
        self.assertEqual(server.command("match"), "OK assembly awaiting=assembly")
        server.send(23, wire.u32(2) + wire.u32(1))
        self.assertRegex(server.wait(lambda line: line.startswith("MATCHERROR")),
                         "^MATCHERROR player 1: cut short")
        server.send(23, wire.u32(5) + wire.u32(4) + wire.u32(1) + wire.u32(1))
        self.assertEqual(server.wait(lambda line: line.startswith("MATCH")),
                         "MATCHSTATE BuildingStateChanged ap=4 squad=1 state=1")
        self.assertIn("out of order", server.wait(lambda line: line.startswith("MATCH")))
        server.send(23, wire.u32(2) + wire.u32(0) + wire.u32(0))
        server.wait(lambda line: line == "MATCHPHASE running")
        self.assertEqual(server.command("match"), "OK running awaiting=report-0")


class PlayCommandTest(unittest.TestCase):
    def test_play_starts_the_mission_for_the_client(self):
        server = Server()
        self.addCleanup(server.close)
        server.wait(lambda line: line.startswith("CONNECTED"))
        self.assertEqual(server.command("play seed=3 port=4040"), "OK")
        info = server.read_type(7)
        self.assertEqual((info[0], info[-2:]), (1, wire.u16(4040)))
        server.read_type(16)
        self.assertEqual(server.command("match"), "OK setup awaiting=ready")
        server.send(23, wire.u32(16))
        self.assertEqual(struct.unpack(">I", server.read_type(24)[:4])[0], 17)
        self.assertEqual(server.command("match"), "OK assembly awaiting=assembly")

    def test_a_dialogue_line_of_the_players_squad(self):
        server = Server()
        self.addCleanup(server.close)
        server.wait(lambda line: line.startswith("CONNECTED"))
        server.command("play seed=3")
        # The match's lines come before the command's answer.
        told = []
        self.assertEqual(server.command("dialogue", told), "OK")
        self.assertEqual(told, ["MATCHERROR no squad of player 1 to speak"])
        server.send(23, wire.u32(16))
        server.send(23, wire.u32(2) + wire.u32(0) + wire.u32(0))
        squad = int(server.wait(lambda line: line.startswith("SQUAD ")).split()[1])
        told = []
        self.assertEqual(server.command("dialogue", told), "OK")
        self.assertEqual(told, ["DIALOGUE squad %d" % squad])
        line = server.read_type(24)
        while line[:4] != wire.u32(28):
            line = server.read_type(24)
        self.assertEqual(line, wire.u32(28) + wire.string("[%d] %s" % (
            squad, matchplayer.DIALOGUE_LINE)))


class MatchServerTest(unittest.TestCase):
    def test_three_clients_play_a_battle(self):
        lines = queue.Queue()
        server = matchplayer.MatchServer(matchplayer.pvp(3), seed=2, battle_port=4242,
                                         say=lines.put)
        self.addCleanup(server.close)
        threading.Thread(target=server.accept_loop, daemon=True).start()
        clients = []
        for pid in (1, 2, 3):
            client = Client(server.port)
            self.addCleanup(client.close)
            clients.append(client)
            client.send(1, login_body("player%d" % pid))
            client.read_type(2)
            client.send(4)
            info = client.read_type(7)
            self.assertEqual(struct.unpack(">BBHH", info[:6]), (0, 0, pid, 1))
            client.send(41)
            client.read_type(41)
            client.send(8)
            client.read_type(9)
        refused = socket.create_connection(("127.0.0.1", server.port), timeout=LIMIT)
        self.assertEqual(refused.recv(1), b"")
        refused.close()
        for client in clients:
            client.send(23, wire.u32(16))

        def kinds_until(client, last):
            seen = []
            while not seen or seen[-1] != last:
                seen.append(struct.unpack(">I", client.read_type(24)[:4])[0])
            return seen
        for client in clients:
            seen = kinds_until(client, 31)
            self.assertEqual(seen[seen.index(18):], [18, 22, 7, 7, 7, 31])
        self.assertEqual(server.status(), "running awaiting=report-13")
        clients[0].send(23, wire.u32(13) + wire.u32(matchplayer.PVP_VICTORY) + wire.u32(2) +
                        wire.u32(5))
        for client in clients:
            won = client.read_type(24)
            self.assertEqual(won, wire.u32(15) + wire.u32(1))
            self.assertEqual(kinds_until(client, 20), [20])
        self.assertEqual(server.status(), "resolution awaiting=nothing")


if __name__ == "__main__":
    unittest.main()
