"""The match player: its decoder of the client's match-state parts, the
mission played through the client's reports and the battle of three
players."""

import struct
import unittest

import matchplayer as mp
import wire
from wire import f32, i32, u8, u32


def part(kind, *words):
    """A match-state body: the kind and u32 words (floats as f32)."""
    return u32(kind) + b"".join(f32(w) if isinstance(w, float) else u32(w) for w in words)


def updates(out, pid=None):
    """The (player, update kind) of every type-24 frame of out."""
    found = []
    for to, data in out:
        magic, kind_of_frame, length = struct.unpack(">HBI", data[:7])
        assert length == len(data) - 7
        if kind_of_frame == mp.MATCH_UPDATE and (pid is None or to == pid):
            found.append((to, struct.unpack(">I", data[7:11])[0]))
    return found


def kinds(out, pid=1):
    return [kind for _, kind in updates(out, pid)]


class DecoderTest(unittest.TestCase):
    # (body, kind, fields) for every part the client sends
    CASES = [
        (part(0, 7, 1, 42), 0, {"ap": 7, "reason": 1, "squad": 42}),
        (part(2, 2, 0, 11, 1, 12, 0), 2, {"waves": [(0, 11), (1, 12)], "trailing": 0}),
        (part(2, 0, 0), 2, {"waves": [], "trailing": 0}),
        (part(3, 5, 9), 3, {"value": 5, "ap": 9}),
        (part(4), 4, {}),
        (part(5, 4, 42, 1), 5, {"ap": 4, "squad": 42, "state": 1}),
        (part(6, 3), 6, {"ap": 3}),
        (part(7, 3, 250), 7, {"ap": 3, "value": 250}),
        (part(8, 42), 8, {"squad": 42}),
        (part(9, 17, 4), 9, {"precaution": 17, "target": 4}),
        (part(10, 2), 10, {"wave": 2}),
        (part(11, 6, 12), 11, {"leader": 6, "ap": 12}),
        (part(12, 0), 12, {"cause": 0}),
        (part(12, 1, 5, 6, 1.5, 2.5, 7, 8), 12,
         {"cause": 1, "unit": 5, "squad": 6, "x": 1.5, "y": 2.5, "killer": 7, "killersquad": 8}),
        (part(12, 2, 5, 6, 0.0, 0.0, 8, 3), 12,
         {"cause": 2, "unit": 5, "squad": 6, "x": 0.0, "y": 0.0, "killersquad": 8, "ability": 3}),
        (part(12, 3, 5, 6, 0.0, 0.0, 9), 12,
         {"cause": 3, "unit": 5, "squad": 6, "x": 0.0, "y": 0.0, "modifier": 9}),
        (part(12, 5, 5, 6, 3.0, 4.0), 12, {"cause": 5, "unit": 5, "squad": 6, "x": 3.0, "y": 4.0}),
        (u32(13) + u32(11) + u32(1) + i32(-1), 13, {"ap": 11, "state": 1, "squad": -1}),
        (part(14, 1, 3, 4, 0, 2, 9, 1, 8, 2), 14,
         {"first": {3: 4}, "second": {}, "third": {9: 1, 8: 2}}),
        (part(15), 15, {}),
        (part(16), 16, {}),
        (u32(18) + i32(42) + f32(1.0) + f32(2.0) + f32(3.0) + u32(5) + u32(2), 18,
         {"caster": 42, "x": 1.0, "y": 2.0, "z": 3.0, "ability": 5, "team": 2}),
        (u32(19) + i32(-1) + u32(8) + u32(3), 19, {"caster": -1, "target": 8, "source": 3}),
        (part(20, 4, 8, 3), 20, {"caster": 4, "target": 8, "source": 3}),
        (part(21, 12, 2), 21, {"ap": 12, "upgrade": 2}),
        (part(22, 12, 77), 22, {"ap": 12, "action": 77}),
        (part(23), 23, {}),
        (u32(24) + u8(1), 24, {"request": 1}),
        (u32(24) + u8(2) + u32(300) + u32(0) + u8(1), 24,
         {"request": 2, "item": 300, "squad": 0, "untargeted": 1}),
    ]

    def test_every_part_decodes(self):
        for body, kind, fields in self.CASES:
            with self.subTest(body=body.hex()):
                decoded_kind, _, decoded = mp.decode_state(body)
                self.assertEqual((decoded_kind, decoded), (kind, fields))

    def test_cut_and_overlong_parts_are_refused(self):
        for body, _, _ in self.CASES:
            for broken in (body[:-1], body + b"\x00"):
                with self.subTest(body=broken.hex()):
                    with self.assertRaises(mp.StatePartError):
                        mp.decode_state(broken)

    def test_unknown_kinds_causes_and_requests_are_refused(self):
        for body in (part(1), part(17), part(25, 1), part(12, 6, 1, 2, 0, 0),
                     u32(24) + u8(3), b"\x00\x00"):
            with self.subTest(body=body.hex()):
                self.assertRaisesRegex(mp.StatePartError, "unknown|cut", mp.decode_state, body)

    def test_a_broken_part_is_an_error_line(self):
        player = mp.MatchPlayer(mp.MISSION)
        player.start()
        self.assertEqual(player.receive(1, part(2, 1, 0)), [])
        self.assertRegex(player.events[-1], "^MATCHERROR player 1: cut short")
        self.assertEqual(player.phase, "setup")


class Mission:
    """A mission played up to a step, with the client's reports."""

    def __init__(self, seed=0):
        self.player = mp.MatchPlayer(mp.MISSION, seed=seed)
        self.frames = list(self.player.start())

    def send(self, body):
        out = self.player.receive(1, body)
        self.frames += out
        return out

    def assemble(self):
        if self.player.phase == "setup":
            self.send(part(16))
        pool = self.player.pool
        return self.send(part(2, 2, 0, pool[0], 0, pool[1], 0))

    def own_squad(self):
        return next(iter(self.player.own_squads))

    def waypoint(self):
        return self.send(part(0, mp.GLADE_WAYPOINT, 1, self.own_squad()))

    def capture(self):
        return self.send(part(5, mp.GLADE_CAPTURE, self.own_squad(), 1))

    def kill(self, unit, killer=None):
        """Cause 1 by the squad killer, else cause 5 (killed outright)."""
        if killer is None:
            return self.send(part(12, 5, unit, self.player.mob_units[unit], 1.0, 1.0))
        return self.send(part(12, 1, unit, self.player.mob_units[unit], 1.0, 1.0, 9, killer))


class MissionTest(unittest.TestCase):
    def test_the_mission_in_order(self):
        mission = Mission()
        self.assertEqual([data[2] for _, data in mission.frames],
                         [mp.MATCH_INFO, mp.SINGLE_PLAYER_DATA])
        self.assertEqual(mission.frames[0][1][7], 1)          # a mission's match information
        self.assertEqual(kinds(mission.send(part(16))), [17])
        self.assertEqual(kinds(mission.assemble()), [0, 0, 0, 0, 9, 22, 7])
        self.assertEqual(kinds(mission.waypoint()), [4, 9, 9, 2])
        self.assertEqual(mission.player.mob_units, {})        # the raiders come later
        self.assertEqual(kinds(mission.capture()), [4, 9, 9, 1])
        self.assertEqual(len(mission.player.mob_units), mp.MISSION["mob_units"])
        units = sorted(mission.player.mob_units)
        for unit in units[:-1]:
            self.assertEqual(mission.kill(unit, killer=mission.own_squad()), [])
        self.assertEqual(kinds(mission.kill(units[-1])), [9, 6, 20])
        self.assertEqual([e for e in mission.player.events if e.startswith("MATCH")],
                         ["MATCHPHASE " + p for p in ("setup", "assembly", "running", "waypoint",
                                                     "captured", "completed", "resolution")])

    def test_out_of_order_and_refused_reports_do_not_advance(self):
        mission = Mission()
        mission.send(part(16))
        mission.assemble()
        refused = [
            (part(5, mp.GLADE_CAPTURE, 1, 1), "out of order: report 5 before report 0"),
            (part(12, 5, 77, 78, 0.0, 0.0), "out of order: kills before report 0"),
            (part(0, mp.GLADE_WAYPOINT, 2, mission.own_squad()), "refused: reason 2, not 1"),
            (part(0, mp.GLADE_WAYPOINT, 1, 1), "refused: squad 1 is no squad of the players"),
            (part(16), None),
        ]
        for body, error in refused:
            with self.subTest(body=body.hex()):
                count = len(mission.player.events)
                self.assertEqual(mission.send(body), [])
                self.assertEqual(mission.player.phase, "running")
                if error:
                    self.assertEqual(mission.player.events[count:], [
                        "MATCHERROR player 1: %s %s" % (mp.decode_state(body)[1], error)])
        self.assertEqual(kinds(mission.waypoint()), [4, 9, 9, 2])

    def test_kills_count_once_and_only_of_mobs(self):
        mission = Mission()
        mission.assemble()
        mission.waypoint()
        mission.capture()
        first = min(mission.player.mob_units)
        mission.kill(first)
        mission.kill(first)
        self.assertRegex(mission.player.events[-1], "killed twice")
        mission.send(part(12, 5, 1, 2, 0.0, 0.0))
        self.assertRegex(mission.player.events[-1], "unit 1 is no mob's")
        second = max(mission.player.mob_units)
        mission.kill(second, killer=77)
        self.assertRegex(mission.player.events[-1], "killed by squad 77, no squad of the players")
        mission.kill(second, killer=mission.own_squad())
        mission.kill(second)
        self.assertRegex(mission.player.events[-1], "unit %d killed twice" % second)
        self.assertEqual(mission.player.phase, "captured")

    def test_an_assembly_beyond_the_wave_counts_is_refused(self):
        mission = Mission()
        mission.send(part(16))
        pool = mission.player.pool
        for body, error in [(part(2, 1, 3, pool[0], 0), "wave 3 of 3"),
                            (part(2, 1, 0, 999999, 0), "unit 999999 not in the pool"),
                            (part(2, 11, *[2, pool[0]] * 11, 0), "placed more than the pool's 10"),
                            (part(2, 0, 1), "trailing count 1")]:
            with self.subTest(error=error):
                self.assertEqual(mission.send(body), [])
                self.assertIn(error, mission.player.events[-1])
        # Units of one pool entry, each its own pair, fill a wave up to its count.
        self.assertEqual(kinds(mission.send(part(2, 5, *[0, pool[0]] * 5, 0))), [0, 0, 0, 0, 9, 22, 7])
        small = dict(mp.MISSION, waves=(1, 0, 0))
        player = mp.MatchPlayer(small)
        player.receive(1, part(16))
        player.receive(1, part(2, 2, 0, player.pool[0], 0, player.pool[1], 0))
        self.assertIn("wave 0 holds more than 1 units", player.events[-1])
        self.assertEqual(player.phase, "assembly")

    def test_seeded_runs_send_the_same_frames(self):
        def run(seed):
            mission = Mission(seed)
            mission.assemble()
            mission.waypoint()
            mission.capture()
            for unit in sorted(mission.player.mob_units):
                mission.kill(unit)
            return mission.frames
        self.assertEqual(run(5), run(5))
        self.assertNotEqual(run(5), run(6))


class PvpTest(unittest.TestCase):
    def test_three_players_to_the_winner(self):
        player = mp.MatchPlayer(mp.pvp(3), seed=1, port=4321)
        out = player.start()
        self.assertEqual(sorted({pid for pid, _ in out}), [1, 2, 3])
        for pid, data in out:
            if data[2] == mp.MATCH_INFO:    # this player local, player 1 the host
                self.assertEqual(struct.unpack(">BBHH", data[7:13]), (0, 0, pid, 1))
        self.assertEqual(player.receive(1, part(16)) + player.receive(3, part(16)), [])
        out = player.receive(2, part(16))
        for pid in (1, 2, 3):
            sent = kinds(out, pid)
            self.assertEqual(sent[5:], [18, 22, 7, 7, 7, 31])
            upgrade = [data for to, data in out if to == pid][-1]
            self.assertEqual((upgrade[11:15], upgrade[15], upgrade[16:20]),
                             (u32(mp.PVP_TACTICAL), 3, u32(2)))
        victory = part(13, mp.PVP_VICTORY, 2, 77)
        self.assertEqual(player.receive(2, victory), [])
        self.assertIn("only the host reports it", player.events[-1])
        out = player.receive(1, victory)
        self.assertEqual(updates(out), [(1, 15), (2, 15), (3, 15), (1, 20), (2, 20), (3, 20)])
        self.assertEqual(out[0][1][11:15], u32(1))
        self.assertEqual(player.phase, "resolution")

    def test_every_player_has_an_upgrade_table(self):
        for clients in ([1, 2, 3], [1]):
            with self.subTest(clients=clients):
                player = mp.MatchPlayer(dict(mp.pvp(3), clients=clients))
                tables = wire.pvp_tail(tables=[(pid, [
                    wire.upgrade(1, following=(2,), name="Upgrade1"),
                    wire.upgrade(2, cost=50, build_time=4000, name="Upgrade2")])
                    for pid in (1, 2, 3)])
                data = [data for _, data in player.start() if data[2] == mp.PVP_DATA]
                self.assertEqual(len(data), len(clients))
                self.assertTrue(all(body.endswith(tables) for body in data))

    def test_a_paced_battle_starts_on_the_operators_word(self):
        player = mp.MatchPlayer(mp.pvp(3, paced=True), seed=1)
        player.start()
        self.assertEqual(player.command("go"), [])
        self.assertIn("the command go is not awaited (awaiting ready)", player.events[-1])
        self.assertEqual(player.receive(1, part(16)) + player.receive(2, part(16)), [])
        self.assertEqual(kinds(player.receive(3, part(16)), 3), [0] * 5 + [18])
        self.assertEqual((player.phase, player.awaiting()), ("ready", "command go"))
        self.assertEqual(player.receive(1, part(13, mp.PVP_VICTORY, 2, 5)), [])
        self.assertIn("out of order: report 13 before command go", player.events[-1])
        out = player.command("go")
        self.assertEqual([kinds(out, pid) for pid in (1, 2, 3)], [[22, 7, 7, 7, 31]] * 3)
        self.assertEqual(player.command("go"), [])
        self.assertIn("not awaited (awaiting report 13)", player.events[-1])
        taker = next(squad for squad, owner in player.own_squads.items() if owner == 2)
        out = player.receive(1, part(13, mp.PVP_VICTORY, 2, taker))
        self.assertEqual(updates(out, 3), [(3, 15), (3, 20)])
        self.assertEqual(out[0][1][11:15], u32(2))     # the taker's player won

    def test_a_second_ready_is_an_error(self):
        player = mp.MatchPlayer(mp.pvp(2))
        player.receive(1, part(16))
        player.receive(1, part(16))
        self.assertIn("already ready", player.events[-1])
        self.assertEqual(player.phase, "offered")


class MatchServerPortsTest(unittest.TestCase):
    """A port for each player: whoever connects first, each client is the
    player of its own port, and a port's player takes no second one."""

    def test_each_client_is_the_player_of_its_port(self):
        from test_gameserver_match import Client
        lines = []
        server = mp.MatchServer(mp.pvp(3), battle_port=4242, say=lines.append, each=True)
        self.addCleanup(server.close)
        server.serve_forever()
        self.assertEqual(len(set(server.ports)), 3)
        clients = {}
        for pid in (3, 1, 2):
            clients[pid] = Client(server.ports[pid - 1])
            self.addCleanup(clients[pid].close)
            clients[pid].send(1, b"")
            clients[pid].read_type(2)
        second = Client(server.ports[1])
        self.addCleanup(second.close)
        self.assertEqual(second.socket.recv(1), b"")
        server.start()
        for pid, client in clients.items():
            info = client.read_type(mp.MATCH_INFO)
            self.assertEqual(struct.unpack(">BBHH", info[:6]), (0, 0, pid, 1))
            client.read_type(mp.PVP_DATA)
        for pid, client in clients.items():
            client.send(mp.MATCH_STATE, part(16))
        for client in clients.values():
            self.assertEqual(struct.unpack(">I", client.read_type(mp.MATCH_UPDATE)[:4])[0], 0)
        self.assertIn("REFUSED", " ".join(lines))


class SkirmishTest(unittest.TestCase):
    """The player's wave against the rival's mob squads, to the last death
    of either side."""

    def started(self):
        player = mp.MatchPlayer(mp.skirmish(), seed=3)
        self.assertEqual(sorted({pid for pid, _ in player.start()}), [1])
        self.assertEqual(kinds(player.receive(1, part(16))), [17])
        self.assertEqual(kinds(player.receive(1, part(2, 0, 0))), [19, 21])
        self.assertEqual(player.phase, "precautions")
        self.assertEqual(kinds(player.receive(1, part(9, 0, 0))), [0, 0, 18, 22, 7, 1, 1, 33])
        self.assertEqual(len(player.mob_units), 2 * mp.skirmish()["mob_units"])
        return player

    def kill(self, player, unit):
        squad = player.own_units.get(unit, player.mob_units.get(unit))
        return player.receive(1, part(12, 1, unit, squad, 1.0, 1.0, 5, 6))

    def test_the_side_left_wins(self):
        for fallen, winner in (("mob_units", 1), ("own_units", 2)):
            with self.subTest(fallen=fallen):
                player = self.started()
                units = sorted(getattr(player, fallen))
                other = min(player.own_units if fallen == "mob_units" else player.mob_units)
                self.assertEqual(self.kill(player, other), [])
                for unit in units[:-1]:
                    self.assertEqual(self.kill(player, unit), [])
                self.assertEqual(player.phase, "running")
                out = self.kill(player, units[-1])
                self.assertEqual(kinds(out), [15, 17, 20])
                self.assertEqual(out[0][1][11:15], u32(winner))
                self.assertEqual(player.phase, "resolution")

    def test_the_precautions_turn_waits_for_the_skip(self):
        player = mp.MatchPlayer(mp.skirmish(), seed=3)
        player.start()
        player.receive(1, part(16))
        out = player.receive(1, part(2, 0, 0))
        init, turn = (body for _, body in out)
        # after the frame's header and the part's kind: flag, points,
        # maximum, the two values, the ids
        self.assertEqual(struct.unpack(">BIIffI", init[11:32])[:3], (0, 20, 20))
        self.assertEqual(struct.unpack(">3I", init[32:44]), (9, 10, 11))
        self.assertEqual(struct.unpack(">IBIIIIBf", turn[11:])[:8],
                         (1, 1, 1, 0, 10, 30, 1, struct.unpack(">f", struct.pack(">f", 0.42))[0]))
        self.assertEqual(player.receive(1, part(9, 9, 1)), [])
        self.assertIn("refused", player.events[-1])
        self.assertEqual(player.phase, "precautions")
        self.assertNotEqual(player.receive(1, part(9, 0, 0)), [])
        self.assertEqual(player.phase, "running")
        self.assertEqual(player.receive(1, part(9, 0, 0)), [])
        self.assertIn("passed", player.events[-1])

    def test_deaths_count_once_and_only_of_either_side(self):
        player = self.started()
        unit = min(player.mob_units)
        refused = [(part(12, 1, 424242, 1, 0.0, 0.0, 5, 6), "unit 424242 is of neither side"),
                   (part(12, 1, unit, 1, 0.0, 0.0, 5, 6), "unit %d is not of squad 1" % unit)]
        for body, error in refused:
            with self.subTest(error=error):
                self.assertEqual(player.receive(1, body), [])
                self.assertIn(error, player.events[-1])
        self.kill(player, unit)
        self.kill(player, unit)
        self.assertIn("killed twice", player.events[-1])
        self.assertEqual(player.phase, "running")


if __name__ == "__main__":
    unittest.main()


class PrecautionsDuelTest(unittest.TestCase):
    def test_the_duel_in_order_on_the_operators_words(self):
        player = mp.MatchPlayer(mp.precautions_duel(), seed=2)
        self.assertEqual(sorted({pid for pid, _ in player.start()}), [2])
        self.assertEqual(player.command("result"), [])        # not awaited yet
        self.assertIn("MATCHERROR", player.events[-1])
        out = player.receive(2, part(16))
        self.assertEqual(kinds(out, 2), [19, 21])
        # the turn: four targets (unit type, two abilities, an item), 30 s
        turn = out[1][1][11:]
        entries = [struct.unpack(">BIII", turn[4 + 13 * i:17 + 13 * i]) for i in range(4)]
        self.assertEqual(struct.unpack(">I", turn[:4])[0], 4)
        self.assertEqual([(k, t) for k, t, _, _ in entries], [(1, 1), (2, 41), (2, 42), (3, 51)])
        self.assertEqual(struct.unpack(">IB", turn[56:61]), (30, 1))
        # a precaution on another target is refused, the awaited one taken
        self.assertEqual(player.receive(2, part(9, 9, 41)), [])
        self.assertIn("refused", player.events[-1])
        self.assertEqual(player.receive(2, part(9, 9, 1)), [])
        self.assertEqual(player.phase, "performed")
        out = player.command("result")
        self.assertEqual(kinds(out, 2), [12])
        # performer 2, precaution 9, flag, one army result: the rival's
        # unit type 1, one killed
        self.assertEqual(out[0][1][11:], u32(2) + u32(9) + u8(0) + u32(1) + u8(1) + u32(1) +
                         u32(1) + u32(1) + u32(0) * 7)
        out = player.command("turn")
        self.assertEqual(kinds(out, 2), [21])
        self.assertEqual(struct.unpack(">IB", out[0][1][11:][56:61]), (1, 1))
        self.assertEqual(player.receive(2, part(9, 0, 0)), [])
        self.assertEqual(player.phase, "done")

    def test_the_match_data_carries_the_targets(self):
        player = mp.MatchPlayer(mp.precautions_duel())
        data = player.match_data(2)
        for record in (wire.ability(**mp.DUEL_ABILITIES[0]), wire.ability(**mp.DUEL_ABILITIES[1]),
                       wire.equipped_item(**mp.DUEL_ITEM)):
            self.assertIn(record, data)


class HeroPanelTest(unittest.TestCase):
    """The hero panel's updates (kind 33) and the operator's commands that
    send them."""

    def test_spawn_status_and_results_byte_for_byte(self):
        cases = [
            (mp.panel_spawn_status(False, 2000), "00000021" "02" "00" "00" "000007d0"),
            (mp.panel_spawn_status(True, 0), "00000021" "02" "00" "01" "00000000"),
            (mp.consumable_result(8, 7), "00000021" "03" "08" "00000007" "00000000"),
            (mp.consumable_result(1, 9, 5), "00000021" "03" "01" "00000009" "00000005"),
        ]
        for body, expected in cases:
            with self.subTest(expected=expected):
                self.assertEqual(body.hex(), expected)

    def test_the_init_carries_the_consumables_and_the_tribute(self):
        consumables = [{"id": 7, "name": "A", "category": 0, "count": 0, "price": 10,
                        "reuse": 60000},
                       {"id": 9, "name": "B", "category": 4, "count": 1, "price": 15,
                        "reuse": 20000}]
        body = mp.panel_init(consumables, 30, available=False, cooldown_ms=2000)
        reader = wire.Reader(body)
        self.assertEqual((reader.u32(), reader.take(1)), (33, b"\x01"))
        self.assertEqual(reader.take(6).hex(), "0000000007d0")
        # the lookup: no modifiers, an ability per consumable (its id, name
        # and, after icon, cast, kind, projectile and flags, the reuse time)
        self.assertEqual(reader.u32(), 0)
        self.assertEqual(reader.u32(), 2)
        reuse = []
        for name in ("A", "B"):
            ability_id = reader.u32()
            self.assertEqual(reader.string(), name)
            reader.string(), reader.string(), reader.u32(), reader.string()
            self.assertEqual(reader.u32(), mp.FRIENDLY)
            reuse.append((ability_id, struct.unpack(">f", reader.take(4))[0]))
            reader.take(16), reader.take(1), reader.string(), reader.string()
            reader.take(8 + 12 + 1), reader.string(), reader.string(), reader.string()
            reader.take(4)
        self.assertEqual(reuse, [(1007, 60000.0), (1009, 20000.0)])
        self.assertEqual(reader.u32(), 1)
        reader.take(4), reader.string(), reader.string()
        self.assertEqual(reader.u32(), 2)
        for type_id, ability_id in ((7, 1007), (9, 1009)):
            self.assertEqual(reader.u32(), type_id)
            reader.string(), reader.string(), reader.take(8)
            self.assertEqual(reader.u32(), 0)                       # no modifiers
            self.assertEqual(reader.u32(), ability_id)
            reader.take(4)
            self.assertEqual(reader.u32(), 0)                       # usable by any
            reader.take(28)
        tail = reader.take(len(body) - reader.at)
        self.assertEqual(tail.hex(), "00000002" "00000007" "00000000" "0000000a" "00000000"
                         "00000009" "00000001" "0000000f" "00000004" "00" "0000001e")

    def test_operator_commands_reach_only_their_player(self):
        player = mp.MatchPlayer(mp.pvp(3, paced=True))
        player.start()
        for words, body in ((["2", "spawn", "0", "2000"], mp.panel_spawn_status(False, 2000)),
                            (["2", "result", "8", "7"], mp.consumable_result(8, 7)),
                            (["3", "init"], player.panel_init())):
            with self.subTest(words=words):
                self.assertEqual(player.panel(words),
                                 [(int(words[0]), wire.frame(mp.MATCH_UPDATE, body))])
        init = wire.Reader(player.panel_init())
        self.assertEqual((init.u32(), init.take(1)), (33, b"\x01"))
        self.assertEqual(player.panel_init()[-5:], u8(0) + u32(mp.PANEL_TRIBUTE))

    def test_a_bad_command_is_an_error_line(self):
        player = mp.MatchPlayer(mp.pvp(3, paced=True))
        for words in (["2"], ["2", "spawn", "0"], ["x", "init"], ["2", "fly"],
                      ["2", "result", "8", "seven"], ["4", "init"]):
            with self.subTest(words=words):
                self.assertEqual(player.panel(words), [])
                self.assertRegex(player.events[-1], "^MATCHERROR ")

    def test_panel_requests_pass_without_advancing_the_match(self):
        player = mp.MatchPlayer(mp.pvp(3, paced=True))
        player.start()
        for body in (bytes.fromhex("0000001801"),
                     bytes.fromhex("0000001802000000070000000001")):
            with self.subTest(body=body.hex()):
                self.assertEqual(player.receive(2, body), [])
                self.assertRegex(player.events[-1],
                                 "^MATCHNOTE player 2: ThaumarchPanelRequest request=")
        self.assertEqual(player.phase, "setup")

    def test_a_mixed_wave_has_a_squad_of_each_type(self):
        for mixed, types in ((None, {1: [1], 2: [1], 3: [1]}),
                             (2, {1: [1], 2: [1, 2, 3], 3: [1]})):
            with self.subTest(mixed=mixed):
                player = mp.MatchPlayer(mp.pvp(3, paced=True, mixed=mixed), seed=4)
                data = [data for to, data in player.start() if data[2] == mp.PVP_DATA][0]
                self.assertEqual([name.encode() in data for name, _, _ in mp.MIXED_TYPES],
                                 [bool(mixed)] * 3)
                for pid in (1, 2, 3):
                    player.receive(pid, part(16))
                waves = {}
                for to, data in player.command("go"):
                    if to == 1 and struct.unpack(">I", data[7:11])[0] == 7:
                        count, = struct.unpack(">i", data[15:19])
                        at, squads = 19, []
                        for _ in range(count):   # id, owner, type, no abilities or modifiers
                            squad, owner, type_id, _, _, units = struct.unpack(
                                ">IIIiii", data[at:at + 24])
                            unit_types = struct.unpack(">" + "I" * 2 * units,
                                                       data[at + 24:at + 24 + 8 * units])[1::2]
                            self.assertEqual(set(unit_types), {type_id})
                            self.assertEqual(player.own_squads[squad], owner)
                            squads.append(type_id)
                            at += 24 + 8 * units
                        self.assertEqual(at, len(data))
                        waves[owner] = squads
                self.assertEqual(waves, types)

    def test_the_armed_waves_item_lasts_and_a_minimap_is_named(self):
        """The item's modifier has duration 0 (it lasts as long as the
        squad); --minimap names the picture as the data's fourth text."""
        for minimap in (None, "glade_minimap.png"):
            with self.subTest(minimap=minimap):
                description = mp.pvp(3, paced=True, mixed=2, armed=True)
                if minimap:
                    description = mp.with_minimap(description, minimap)
                data = [data for to, data in mp.MatchPlayer(description).start()
                        if data[2] == mp.PVP_DATA][0]
                for m in mp.ARMED_MODIFIERS:
                    at = data.index(u32(m["modifier_id"]) + u32(0) + wire.f32(0.0) +
                                    wire.f32(0.0) + wire.string(m["name"]))
                    self.assertEqual(struct.unpack(">f", data[at + 8:at + 12]), (0.0,))
                texts = b"".join(wire.string(t) for t in ("glade", "", "", minimap or "", "", ""))
                self.assertIn(texts, data)

    def test_each_squad_spawned_is_told_with_its_player(self):
        player = mp.MatchPlayer(mp.pvp(3, paced=True), seed=4)
        player.start()
        for pid in (1, 2, 3):
            player.receive(pid, part(16))
        player.command("go")
        told = [line.split() for line in player.events if line.startswith("SQUAD ")]
        self.assertEqual({int(words[1]): int(words[4]) for words in told}, player.own_squads)
        self.assertEqual(sorted(player.own_squads.values()), [1, 2, 3])


class HudBattleTest(unittest.TestCase):
    """The combat display's battle: player 2's stronghold, colours, points,
    objectives and answered upgrade requests."""

    def running(self):
        player = mp.MatchPlayer(mp.pvp(3, paced=True, hud=2), seed=3)
        player.start()
        for pid in (1, 2, 3):
            player.receive(pid, part(16))
        return player, player.command("go")

    def test_the_match_data_carries_colours_and_points_to_win(self):
        player = mp.MatchPlayer(mp.pvp(3, paced=True, hud=2))
        data = [data for to, data in player.start() if to == 2 and data[2] == mp.PVP_DATA][0]
        for pid, colour in ((1, (200, 40, 40)), (2, (40, 90, 220)), (3, (200, 40, 40))):
            with self.subTest(player=pid):
                self.assertIn(wire.patria(race=1 + pid % 3, expedition=10, colour=colour), data)
        self.assertIn(wire.match_settings(wave_costs=(5, 10, 15, 0, 0, 0), victory_points=600),
                      data)

    def test_the_stronghold_objectives_and_points_follow_the_start(self):
        player = mp.MatchPlayer(mp.pvp(3, paced=True, hud=2), seed=3)
        player.start()
        player.receive(1, part(16))
        player.receive(3, part(16))
        ready = player.receive(2, part(16))
        strongholds = [data[11:] for to, data in ready if to == 2 and data[7:11] == u32(0) and
                       struct.unpack(">I", data[19:23])[0] == mp.PVP_STRONGHOLD]
        self.assertEqual(len(strongholds), 1)
        self.assertEqual(struct.unpack(">II", strongholds[0][4:12]), (11, mp.PVP_STRONGHOLD))
        # the owner, before the aura's ten bytes and the rally point's eight
        self.assertEqual(strongholds[0][-22:-18], u32(2))
        out = player.command("go")
        # the tactical location is not upgraded: its building stays to be taken
        self.assertEqual(kinds(out, 2), [22, 7, 7, 7, 31, 9, 9, 11])
        sent = [data[7:] for to, data in out if to == 2]
        # the stronghold's upgrade 1 built (state 2), by player 2
        self.assertEqual(sent[4][:14], u32(31) + u32(mp.PVP_STRONGHOLD) + u8(3) + u32(2) + u8(2))
        self.assertEqual(sent[4][-4:], u32(1))
        self.assertEqual(sent[5], mp.objective(1, "Hold the stronghold"))
        self.assertEqual(sent[7], bytes.fromhex(
            "0000000b" "0003"
            "00000001" "0078" "0258" "0000" "0000"
            "00000002" "012c" "0258" "0000" "0001" "000d" "00c8" "0000" "0000"
            "00000003" "0078" "0258" "0000" "0000"))
        self.assertEqual(player.points_due(), [(pid, wire.frame(mp.MATCH_UPDATE, sent[7]))
                                               for pid in (1, 2, 3)])

    def test_tactical_location_reports_pass_only_in_the_hud_battle(self):
        report = u32(13) + u32(mp.PVP_TACTICAL) + u32(2) + i32(-1)
        player, _ = self.running()
        self.assertEqual(player.receive(1, report), [])
        self.assertFalse([e for e in player.events if e.startswith("MATCHERROR")])
        self.assertIn("MATCHNOTE player 1: tactical location %d state 2" % mp.PVP_TACTICAL,
                      player.events)
        self.assertEqual(player.phase, "running")
        plain = mp.MatchPlayer(mp.pvp(3))
        for pid in (1, 2, 3):
            plain.receive(pid, part(16))
        plain.receive(1, report)
        self.assertRegex(plain.events[-1], "^MATCHERROR player 1: StrategicLocationState refused")

    def test_no_points_before_the_battle_runs_or_without_them(self):
        player = mp.MatchPlayer(mp.pvp(3, paced=True, hud=2))
        player.start()
        self.assertEqual(player.points_due(), [])
        plain = mp.MatchPlayer(mp.pvp(3))
        for pid in (1, 2, 3):
            plain.receive(pid, part(16))
        self.assertEqual(plain.phase, "running")
        self.assertEqual(plain.points_due(), [])

    def test_upgrade_requests_are_started_and_canceled(self):
        player, _ = self.running()
        out = player.receive(2, part(21, mp.PVP_STRONGHOLD, 3))
        self.assertEqual(updates(out), [(1, 31), (2, 31), (3, 31)])
        body = out[1][1][7:]
        action = struct.unpack(">I", body[18:22])[0]
        self.assertEqual(body, u32(31) + u32(mp.PVP_STRONGHOLD) + u8(3) + u32(2) + u8(1) +
                         u32(mp.HUD_BUILD_MS) + u32(action) + u32(3))
        refused = [(part(21, mp.PVP_STRONGHOLD, 9), "no upgrade 9"),
                   (part(21, mp.PVP_VICTORY, 3), "no upgradeable location 11"),
                   (part(22, mp.PVP_STRONGHOLD, action + 1), "no action %d" % (action + 1)),
                   (part(22, mp.PVP_TACTICAL, action), "no action %d at 12" % action)]
        for request, error in refused:
            with self.subTest(error=error):
                self.assertEqual(player.receive(2, request), [])
                self.assertIn(error, player.events[-1])
        out = player.receive(2, part(22, mp.PVP_STRONGHOLD, action))
        self.assertEqual(out[1][1][7:], u32(31) + u32(mp.PVP_STRONGHOLD) + u8(3) + u32(2) +
                         u8(3) + u32(mp.HUD_BUILD_MS) + u32(action) + u32(3))
        self.assertEqual(player.receive(2, part(22, mp.PVP_STRONGHOLD, action)), [])
        self.assertEqual(player.receive(3, part(21, mp.PVP_STRONGHOLD, 3)), [])
        self.assertRegex(player.events[-1], "^MATCHNOTE player 3: StrategicLocationUpgradeRequest")
        self.assertEqual(player.phase, "running")

    def test_a_dialogue_line_names_the_players_first_squad(self):
        player = mp.MatchPlayer(mp.pvp(3, paced=True, hud=2), seed=3)
        player.start()
        self.assertEqual(player.dialogue(), [])
        self.assertEqual(player.events[-1], "MATCHERROR no squad of player 1 to speak")
        player, _ = self.running()
        squad = next(squad for squad, owner in player.own_squads.items() if owner == 1)
        out = player.dialogue()
        line = "[%d] Hold the ford (raising a banner) until the raiders break, my friends!" % squad
        self.assertEqual(out, [(pid, wire.frame(mp.MATCH_UPDATE, u32(28) + wire.string(line)))
                               for pid in (1, 2, 3)])
        self.assertEqual(player.events[-1], "DIALOGUE squad %d" % squad)


class ResolutionReader:
    """The combat resolution's body read by its layout, independently of
    the stand-in's writer: the fields the results screen reads."""

    def __init__(self, body):
        self.body, self.at = body, 0

    def take(self, code):
        value = struct.unpack_from(">" + code, self.body, self.at)
        self.at += struct.calcsize(">" + code)
        return value if len(value) > 1 else value[0]

    def text(self):
        length = self.take("H")
        self.at += length
        return self.body[self.at - length:self.at].decode()

    def read(self):
        fields = {"kind": self.take("I"), "points": self.take("I"), "maximum": self.take("I")}
        fields["losses"] = [self.take("IIII") for _ in range(self.take("i"))]
        fields["message"], fields["quest"] = self.text(), self.take("I")
        self.take("B")
        fields["times"], fields["ratio"] = self.take("II"), self.take("f")
        self.take("I")
        fields["victory"], loot = self.take("BB")
        if loot:
            self.skip_item_data()
            fields["items"] = [self.looted() for _ in range(self.take("i"))]
            fields["soul shards"] = self.take("Ii")
            self.take("ff")
        fields["left over"] = len(self.body) - self.at
        return fields

    def skip_item_data(self):
        """The lookup section: no modifiers or abilities, categories (id,
        name, subname), item types (kept: id and name)."""
        self.types = {}
        assert self.take("B") == 1 and self.take("i") == 0 and self.take("i") == 0
        for _ in range(self.take("i")):
            self.take("I"), self.text(), self.text()
        for _ in range(self.take("i")):
            type_id, name = self.take("I"), self.text()
            self.text()
            self.take("iI")
            for rest in (8, 28):        # ids of modifiers, then of units
                ids = self.take("i")
                self.at += 4 * ids + rest
            self.types[type_id] = name

    def looted(self):
        item_id, name = self.take("I"), self.text()
        self.text(), self.text(), self.text()
        count, _, gnosis, _ = self.take("HBfB")
        return item_id, self.types.get(item_id), name, count, round(gnosis, 4)


class ResolutionTest(unittest.TestCase):
    def bodies(self, out):
        return {pid: data[7:] for pid, data in out if data[7:11] == u32(20)}

    def test_the_bare_resolution_is_unchanged(self):
        self.assertEqual(mp.combat_resolution(),
                         u32(20) + u32(0) * 2 + i32(0) + wire.string("") + u32(0) + u8(0) +
                         u32(0) * 2 + f32(1.0) + u32(0) + u8(0) + u8(0))

    def test_the_full_resolution_field_by_field(self):
        for victory in (True, False):
            with self.subTest(victory=victory):
                fields = ResolutionReader(mp.full_resolution(victory)).read()
                self.assertEqual(fields, {
                    "kind": 20, "points": 45, "maximum": 60,
                    "losses": [(41, 2, 30, 4), (42, 1, 20, 3), (43, 4, 5, 6)],
                    "message": "The field is %s" % ("ours" if victory else "lost"), "quest": 0, "times": (10000, 20000),
                    "ratio": 0.25, "victory": int(victory),
                    "items": [(51, "Ashen Blade", "Ashen Blade", 2, 2.5),
                              (52, "Thorn Bow", "Thorn Bow", 1, 0.25)],
                    "soul shards": (0, 0), "left over": 0})

    def test_the_winner_is_named_by_the_operators_word(self):
        player = mp.MatchPlayer(mp.pvp(3, paced=True, resolution=2), seed=1)
        player.start()
        for pid in (1, 2, 3):
            player.receive(pid, part(16))
        player.command("go")
        self.assertEqual(player.awaiting(), "command win")
        self.assertEqual(player.receive(1, part(13, mp.PVP_VICTORY, 2, 5)), [])
        self.assertEqual(player.phase, "running")
        out = player.command("win")
        self.assertEqual(updates(out), [(1, 15), (2, 15), (3, 15), (1, 17), (2, 17), (3, 17),
                                        (1, 20), (2, 20), (3, 20)])
        self.assertEqual(out[0][1][11:15], u32(2))
        # The army refreshed before the resolution: its unit types, without
        # opening the assembly (the continuing flag).
        army = out[3][1][7:]
        self.assertEqual(struct.unpack(">I", army[4:8])[0], 3)
        self.assertEqual([struct.unpack(">I", army[8 + 26 * i:12 + 26 * i])[0] for i in range(3)],
                         [41, 42, 43])
        self.assertEqual(army[8 + 3 * 26 + 5], 1)
        victories = {pid: ResolutionReader(body).read()["victory"]
                     for pid, body in self.bodies(out).items()}
        self.assertEqual(victories, {1: 0, 2: 1, 3: 0})
        self.assertEqual(player.phase, "resolution")

    def test_each_player_is_told_its_own_outcome(self):
        player = mp.MatchPlayer(mp.pvp(3), seed=1)
        for pid in (1, 2, 3):
            player.receive(pid, part(16))
        taker = next(squad for squad, owner in player.own_squads.items() if owner == 3)
        out = player.receive(1, part(13, mp.PVP_VICTORY, 2, taker))
        victories = {pid: ResolutionReader(body).read()["victory"]
                     for pid, body in self.bodies(out).items()}
        self.assertEqual(victories, {1: 0, 2: 0, 3: 1})
        mission = Mission()
        mission.assemble()
        mission.waypoint()
        mission.capture()
        for unit in sorted(mission.player.mob_units):
            out = mission.kill(unit)
        self.assertEqual(ResolutionReader(self.bodies(out)[1]).read()["victory"], 1)

    def test_the_resolutions_unit_types_are_in_the_match_data(self):
        for description in (mp.pvp(3, resolution=2), mp.skirmish()):
            with self.subTest(players=len(description["players"])):
                data = [d for _, d in mp.MatchPlayer(description).start()
                        if d[2] in (mp.PVP_DATA, mp.SINGLE_PLAYER_DATA)][0]
                for kind in mp.RESOLUTION_TYPES:
                    self.assertIn(wire.unit_type(kind["name"], kind["type_id"], kind["icon"]), data)
        data = [d for _, d in mp.MatchPlayer(mp.pvp(3)).start() if d[2] == mp.PVP_DATA][0]
        self.assertNotIn(wire.string("Warden"), data)

    def test_the_skirmish_ends_with_the_full_resolution(self):
        test = SkirmishTest()
        player = test.started()
        for unit in sorted(player.mob_units):
            out = test.kill(player, unit)
        fields = ResolutionReader(self.bodies(out)[1]).read()
        self.assertEqual((fields["victory"], fields["points"], len(fields["items"])), (1, 45, 2))

    def test_revive_requests_are_reported_and_let_pass(self):
        player = mp.MatchPlayer(mp.pvp(2), seed=1)
        cases = [(part(14, 1, 43, 3, 2, 51, 2, 52, 1, 0),
                  "REVIVE player 2 units={43:3} gnosis={51:2,52:1} soulshards={}"),
                 (part(14, 0, 0, 0), "REVIVE player 2 units={} gnosis={} soulshards={}"),
                 (part(14, 0, 0, 1, 52, 1), "REVIVE player 2 units={} gnosis={} soulshards={52:1}")]
        for body, line in cases:
            with self.subTest(line=line):
                self.assertEqual(player.receive(2, body), [])
                self.assertEqual(player.events[-1], line)
                self.assertEqual(player.phase, "offered")
        self.assertEqual(player.receive(2, part(14, 1, 43)), [])
        self.assertRegex(player.events[-1], "^MATCHERROR player 2: cut short")
