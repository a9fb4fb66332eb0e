"""The game server's side of one match: what it sends (match information,
match data, match updates of type 24) and what it waits for (the client's
match-state parts, type 23), driven by a description.

A description is data: the match's players (and, under "clients", those
of them whose client connections it serves; all by default), its action
points, the squads and mob squads it spawns, its objectives, the wave counts
of its data and a script, a list of steps. Each step names a phase, what it waits for and the
updates it sends once that has arrived. MISSION, pvp(n) and skirmish() are
the descriptions shipped here.

    player = MatchPlayer(MISSION, seed=7)
    out = player.start()               # [(player id, frame bytes), ...]
    out = player.receive(1, body)      # a type-23 body from player 1's client
    player.events                      # event lines: MATCHPHASE, MATCHERROR

A report that a later step waits for, or one the current step refuses, is an
error line and the match does not advance; a report no step waits for is
let pass with a note. decode_state reads every match-state part strictly:
a part cut short, longer than its fields or of an unknown kind raises
StatePartError.
"""

import argparse
import random
import socket
import ssl
import struct
import sys
import threading

import armyRecords
import wire
from wire import boolean, f32, frame, i32, string, u8, u16, u32

MATCH_INFO, PVP_DATA, SINGLE_PLAYER_DATA, MATCH_UPDATE, MATCH_STATE = 7, 9, 16, 24, 23


# --- the client's match-state parts ------------------------------------------

class StatePartError(ValueError):
    pass


_PLAIN = {
    0: ("ActivationStateChanged", (("ap", "I"), ("reason", "I"), ("squad", "I"))),
    3: ("PveRequestReinforcements", (("value", "I"), ("ap", "I"))),
    4: ("PveSurrender", ()),
    5: ("BuildingStateChanged", (("ap", "I"), ("squad", "I"), ("state", "I"))),
    6: ("TimeHasExceeded", (("ap", "I"),)),
    7: ("LootPickedUp", (("ap", "I"), ("value", "I"))),
    8: ("UnitEnterHospital", (("squad", "I"),)),
    9: ("PrecautionRequest", (("precaution", "I"), ("target", "I"))),
    10: ("WaveSpawnRequest", (("wave", "I"),)),
    11: ("LeaderSpawnRequest", (("leader", "I"), ("ap", "I"))),
    13: ("StrategicLocationState", (("ap", "I"), ("state", "I"), ("squad", "i"))),
    15: ("MatchStartRequest", ()),
    16: ("PlayerReady", ()),
    18: ("RequestSummon", (("caster", "i"), ("x", "f"), ("y", "f"), ("z", "f"),
                           ("ability", "I"), ("team", "I"))),
    19: ("RequestResurrect", (("caster", "i"), ("target", "I"), ("source", "I"))),
    20: ("MindControlRequest", (("caster", "i"), ("target", "I"), ("source", "I"))),
    21: ("StrategicLocationUpgradeRequest", (("ap", "I"), ("upgrade", "I"))),
    22: ("StrategicLocationCancelRequest", (("ap", "I"), ("action", "I"))),
    23: ("PeerTimeout", ()),
}
# The fields a kill report adds after the unit, its squad and its place.
_KILL_EXTRA = {1: ("killer", "killersquad"), 2: ("killersquad", "ability"), 3: ("modifier",),
               4: (), 5: ()}


class _Cursor:
    def __init__(self, body):
        self.body, self.at = body, 0

    def read(self, code):
        size = struct.calcsize(">" + code)
        if self.at + size > len(self.body):
            raise StatePartError("cut short at byte %d" % self.at)
        value = struct.unpack_from(">" + code, self.body, self.at)[0]
        self.at += size
        return value

    def fields(self, layout, into):
        for name, code in layout:
            into[name] = self.read(code)
        return into


def decode_state(body):
    """(kind, name, fields) of a match-state body; StatePartError when it is
    cut short, carries bytes past its fields or has an unknown kind."""
    cursor = _Cursor(body)
    kind = cursor.read("I")
    fields = {}
    if kind in _PLAIN:
        name, layout = _PLAIN[kind]
        cursor.fields(layout, fields)
    elif kind == 2:
        name = "MatchAssemblySetup"
        fields["waves"] = [(cursor.read("I"), cursor.read("I")) for _ in range(cursor.read("I"))]
        fields["trailing"] = cursor.read("I")
    elif kind == 12:
        name = "UnitKilled"
        fields["cause"] = cursor.read("I")
        if fields["cause"] not in _KILL_EXTRA and fields["cause"] != 0:
            raise StatePartError("unknown cause %d" % fields["cause"])
        if fields["cause"]:
            cursor.fields((("unit", "I"), ("squad", "I"), ("x", "f"), ("y", "f")), fields)
            cursor.fields([(extra, "I") for extra in _KILL_EXTRA[fields["cause"]]], fields)
    elif kind == 14:
        name = "UnitReviveRequest"
        for which in ("first", "second", "third"):
            fields[which] = dict((cursor.read("I"), cursor.read("I"))
                                 for _ in range(cursor.read("I")))
    elif kind == 24:
        name = "ThaumarchPanelRequest"
        fields["request"] = cursor.read("B")
        if fields["request"] == 2:
            cursor.fields((("item", "I"), ("squad", "I"), ("untargeted", "B")), fields)
        elif fields["request"] != 1:
            raise StatePartError("unknown panel request %d" % fields["request"])
    else:
        raise StatePartError("unknown kind %d" % kind)
    if cursor.at != len(body):
        raise StatePartError("%d bytes past the %s part" % (len(body) - cursor.at, name))
    return kind, name, fields


def describe_map(pairs):
    """"{key:value,...}" in key order ("{}" when empty)."""
    return "{%s}" % ",".join("%d:%d" % pair for pair in sorted(pairs.items()))


def describe_state(kind, name, fields):
    words = [name]
    for key, value in fields.items():
        words.append("%s=%s" % (key, ("%g" % value) if isinstance(value, float) else
                                str(value).replace(" ", "")))
    return " ".join(words)


# --- match updates (type 24) and their records ----------------------------------

def update(kind, payload=b""):
    return u32(kind) + payload


def spawned_squad(squad_id, owner, type_id, units, abilities=(), modifiers=()):
    """units: (unit id, unit type id) pairs."""
    return b"".join([u32(squad_id), u32(owner), u32(type_id),
                     i32(len(abilities)), b"".join(u32(a) for a in abilities),
                     i32(len(modifiers)), b"".join(u32(m) for m in modifiers),
                     i32(len(units)), b"".join(u32(u) + u32(t) for u, t in units)])


MOB_ORDER_KINDS = {"idle": 0, "patrol": 1, "aggressive": 2, "move": 3, "swap": 4, "intro": 5}


def mob_order(kind, value=0, flag=0, duration=0.0, second_flag=0, points=()):
    code = MOB_ORDER_KINDS.get(kind, kind)
    body = u8(code)
    if code == 1:
        body += f32(value)
    elif code in (2, 3):
        body += u32(value)
    elif code == 4:
        body += u32(value) + u8(0)
    body += u8(flag) + f32(duration) + u8(second_flag) + u32(len(points))
    return body + b"".join(u32(a) + u32(b) for a, b in points)


def objective(objective_id, title, state="new", parent=0, critical=1, description=""):
    return update(9, u32(objective_id) + u32(parent) + u8(critical) +
                  u8(state == "completed") + u8(state == "failed") + u8(state == "new") +
                  string(title) + string(description))


# The units of each type the assembly offers (a PatriaUnit's first amount).
POOL_UNIT_AMOUNT = 10


def assembly_init(unit_ids, continuing=False):
    """Kind 17: the army the assembly offers; continuing refreshes it in
    any phase without opening the assembly."""
    units = b"".join(u32(uid) + u32(POOL_UNIT_AMOUNT) + u32(0) + u32(0) + u8(0) + u8(0) + u32(1) + i32(0)
                     for uid in unit_ids)
    return update(17, u32(len(unit_ids)) + units + u8(0) + i32(0) + u8(continuing) + u32(0) + u8(0))


def precaution_init(points, maximum, ids, factor=0.0, cap=0.0):
    """Kind 19: the precautions phase with the player's points, the chance
    rule's two values and the precautions offered."""
    return update(19, u8(0) + u32(points) + u32(maximum) + f32(factor) + f32(cap) +
                  u32(len(ids)) + b"".join(u32(i) for i in ids))


def precaution_turn(targets, seconds, chances):
    """Kind 21: the player's turn; targets are (kind, id, value) triples."""
    return update(21, u32(len(targets)) +
                  b"".join(u8(kind) + u32(tid) + u32(0) + u32(value) for kind, tid, value in targets)
                  + u32(seconds) + u8(len(chances)) + b"".join(f32(c) for c in chances))


def army_result(player, unit_type, killed=0, disabled=0):
    """Type 1 of a precaution result: what an army precaution did to a unit
    type of the player's (nothing disabled or debuffed beyond the counts)."""
    return u8(1) + u32(player) + u32(unit_type) + u32(killed) + u32(disabled) + u32(0) * 6


def precaution_result(performer, prec_id, results):
    """Kind 12: the results of the performer's precaution this turn."""
    return update(12, u32(performer) + u32(prec_id) + u8(0) + u32(len(results)) +
                  b"".join(results))


# --- the combat resolution (match-update kind 20) ------------------------------------
#
# What the results screen reads, by wire field:
#   u32 first value        the resurrection points
#   u32 second value       the most resurrection points
#   s32 n, n x loss        (u32 unit type id, u32 lost, u32 cost per unit in
#                           resurrection points, u32 units that took part)
#   string                 the result message
#   u32 third value        the required quest
#   flag                   (not read by the screen; 0)
#   u32 fourth value       the gains frame's time, milliseconds
#   u32 fifth value        the resurrection frame's time, milliseconds
#   f32                    the soul-shard ratio (also the items' price factor)
#   u32                    the player's money
#   flag second flag       the victory flag
#   flag loot present, then the item data (a lookup section), the looted
#   items and the soul shards (id, count, value, second value).


def looted_item(item_id, name, icon, count, gnosis):
    """A looted-item record: its id, texts, count and gnosis value."""
    return (u32(item_id) + string(name) + string(icon) + string("") + string("") + u16(count) +
            boolean(0) + f32(gnosis) + boolean(0))


def combat_resolution(points=0, maximum=0, losses=(), message="", quest=0, gains_ms=0,
                      revive_ms=0, ratio=1.0, victory=False, items=None, money=0):
    """Kind 20. losses: (unit type id, lost, cost per unit, took part);
    items: None for no loot, else a list of RESOLUTION_ITEMS-like records
    (their types go into the item data, a weapon category); no soul shards.
    Without arguments: no unit changes and no loot."""
    body = u32(points) + u32(maximum) + i32(len(losses))
    body += b"".join(u32(t) + u32(lost) + u32(cost) + u32(took) for t, lost, cost, took in losses)
    body += string(message) + u32(quest) + boolean(0) + u32(gains_ms) + u32(revive_ms)
    body += f32(ratio) + u32(money) + boolean(victory)
    if items is None:
        return update(20, body + boolean(0))
    data = armyRecords.lookup(
        categories=[armyRecords.category(RESOLUTION_CATEGORY, "Weapon", "")],
        item_types=[armyRecords.item_type(i["id"], i["name"], RESOLUTION_CATEGORY, i["value"])
                    for i in items])
    looted = [looted_item(i["id"], i["name"], "icon_%d" % i["id"], i["count"], i["gnosis"])
              for i in items]
    return update(20, body + boolean(1) + boolean(1) + data + i32(len(looted)) +
                  b"".join(looted) + u32(0) + i32(0) + f32(0.0) + f32(0.0))


# The resolution a battle with "resolution" in its description ends with:
# RESOLUTION_POINTS resurrection points (of RESOLUTION_MAXIMUM) for the
# losses of three unit types (2 x 30, 1 x 20 and 4 x 5 points), two looted
# weapons (their icons "icon_<id>"), a gains frame of RESOLUTION_GAINS_MS
# and a resurrection frame of RESOLUTION_REVIVE_MS. The unit types join the
# match data.
RESOLUTION_TYPES = (
    {"name": "Warden", "type_id": 41, "icon": "warden", "cost": 30, "lost": 2, "took_part": 4},
    {"name": "Bowman", "type_id": 42, "icon": "bowman", "cost": 20, "lost": 1, "took_part": 3},
    {"name": "Scout", "type_id": 43, "icon": "scout", "cost": 5, "lost": 4, "took_part": 6},
)
RESOLUTION_CATEGORY = 1
RESOLUTION_ITEMS = (
    {"id": 51, "name": "Ashen Blade", "value": 40, "count": 2, "gnosis": 2.5},
    {"id": 52, "name": "Thorn Bow", "value": 25, "count": 1, "gnosis": 0.25},
)
RESOLUTION_POINTS, RESOLUTION_MAXIMUM = 45, 60
RESOLUTION_GAINS_MS, RESOLUTION_REVIVE_MS = 10000, 20000
RESOLUTION_RATIO = 0.25
RESOLUTION_MESSAGES = {True: "The field is ours", False: "The field is lost"}


def full_resolution(victory):
    """The combat resolution of RESOLUTION_TYPES and RESOLUTION_ITEMS."""
    return combat_resolution(
        RESOLUTION_POINTS, RESOLUTION_MAXIMUM,
        [(t["type_id"], t["lost"], t["cost"], t["took_part"]) for t in RESOLUTION_TYPES],
        RESOLUTION_MESSAGES[bool(victory)], 0, RESOLUTION_GAINS_MS, RESOLUTION_REVIVE_MS, RESOLUTION_RATIO,
        victory, list(RESOLUTION_ITEMS), money=1000)



UPGRADE_STATES = {"started": 1, "completed": 2, "canceled": 3}


def upgrade_action(ap_id, owner, action_id, upgrade_id, time_ms, state=1):
    """Kind 31: an upgrade action (kind 3) of a strategic location."""
    return update(31, u32(ap_id) + u8(3) + u32(owner) + struct.pack(">b", state) +
                  u32(time_ms) + u32(action_id) + u32(upgrade_id))


def points_update(records):
    """Kind 11: records are (player id, points, target, rate per minute,
    locations), locations (action point id, points, income, upkeep per
    minute) tuples; every number a signed 16-bit one on the wire."""
    def s16(value):
        return struct.pack(">h", value)
    body = s16(len(records))
    for pid, points, target, rate, locations in records:
        body += u32(pid) + s16(points) + s16(target) + s16(rate) + s16(len(locations))
        body += b"".join(s16(ap) + s16(value) + s16(income) + s16(upkeep)
                         for ap, value, income, upkeep in locations)
    return update(11, body)


def splash(text):
    """Kind 28: a line the battle shows; "[squad id] words" is a dialogue
    line of that squad."""
    return update(28, string(text))


# --- the hero panel (match-update kind 33) ---------------------------------------------

HERO_PANEL = 33
PANEL_INIT, SPAWN_STATUS, USE_RESULT = 1, 2, 3
CONSUMABLE_CATEGORY = 6
# Flag bit 0 of an ability: it affects the player's own squads.
FRIENDLY = 1

# The consumables a battle's hero carries (the item type id is the one the
# client's requests name), with the tribute to buy more: categories 0, 0
# and 4, the first of them out of stock.
CONSUMABLES = [
    {"id": 7, "name": "Ember Draught", "category": 0, "count": 0, "price": 10, "reuse": 60000},
    {"id": 8, "name": "Stone Skin", "category": 0, "count": 2, "price": 12, "reuse": 30000},
    {"id": 9, "name": "Swift Wind", "category": 4, "count": 1, "price": 15, "reuse": 20000},
]
PANEL_TRIBUTE = 30


def spawn_status(available, cooldown_ms):
    """The body of a spawn status: a first flag (unused), the summon's
    availability and its cooldown in milliseconds."""
    return boolean(0) + boolean(available) + u32(cooldown_ms)


def panel_init(consumables, tribute, available=False, cooldown_ms=0, hidden=False):
    """Kind 33, panel kind 1: the spawn status, a lookup section with an
    item type (and its friendly ability for the reuse time) per consumable,
    the consumables (type id, count, price, category) and the tribute."""
    records = armyRecords.lookup(
        abilities=[armyRecords.ability(1000 + c["id"], c["name"], FRIENDLY, float(c["reuse"]))
                   for c in consumables],
        categories=[armyRecords.category(CONSUMABLE_CATEGORY, "Consumable", "")],
        item_types=[armyRecords.item_type(c["id"], c["name"], CONSUMABLE_CATEGORY, 0,
                                          ability_id=1000 + c["id"]) for c in consumables])
    entries = b"".join(u32(c["id"]) + u32(c["count"]) + u32(c["price"]) + u32(c["category"])
                       for c in consumables)
    return update(HERO_PANEL, u8(PANEL_INIT) + spawn_status(available, cooldown_ms) + records +
                  i32(len(consumables)) + entries + boolean(hidden) + u32(tribute))


def panel_spawn_status(available, cooldown_ms):
    return update(HERO_PANEL, u8(SPAWN_STATUS) + spawn_status(available, cooldown_ms))


def consumable_result(code, item_id, second=0):
    """Kind 33, panel kind 3: the answer to a purchase (code 8) or a use
    (1, 2 and above 8) of the consumable of that item type."""
    return update(HERO_PANEL, u8(USE_RESULT) + u8(code) + u32(item_id) + u32(second))


def match_info(mission, players, local, host, port, value=0):
    """Type 7: first byte 1 for a mission, 0 for a battle between players."""
    entries = b"".join(
        u16(p["id"]) + wire.user_info(p["id"], p["name"], p.get("rating", 0), p.get("race", 1)) +
        u8(1) + bytes((127, 0, 0, 1)) * 2 + u16(port) for p in players)
    return (u8(1 if mission else 0) + u8(0) + u16(local) + u16(host) + u32(value) +
            u16(len(players)) + entries)


# --- descriptions ---------------------------------------------------------------------

GLADE_PLAYER_SPAWN, GLADE_WAYPOINT, GLADE_MOB_SPAWN, GLADE_CAPTURE = 1, 2, 3, 4

# A mission on the glade: the player's wave lands at the spawn, walks to the
# waypoint and takes the capture point; then the raiders come from their
# spawn for the player's spawn (aggressive), and the player beats them.
MISSION = {
    "mission": True,
    "map": "glade",
    "players": [{"id": 1, "name": "Me", "race": 3}],
    "waves": (5, 10, 15),
    "army": 4,                 # units the assembly offers
    "squad_units": 4,          # units of a squad the wave spawns
    "mob_units": 3,
    "action_points": [
        {"ap_type": 2, "ap_id": GLADE_PLAYER_SPAWN, "x": 20.0, "y": 20.0, "player": 1},
        {"ap_type": 6, "ap_id": GLADE_WAYPOINT, "x": 60.0, "y": 40.0, "name": "Ford",
         "rule_type": 0, "rule_range_type": 0, "rule_range": 15.0},
        {"ap_type": 0, "ap_id": GLADE_MOB_SPAWN, "x": 100.0, "y": 80.0},
        {"ap_type": 5, "ap_id": GLADE_CAPTURE, "x": 90.0, "y": 70.0, "capture_value": 3000,
         "time_limit": 0, "scale": "1 1 1", "rotation": "0 0 0"},
    ],
    "objectives": {1: "Reach the ford", 2: "Take the shrine", 3: "Drive off the raiders"},
    # Soldiers of the player (type 1) walk 5 m/s and beat the weaker
    # raiders (type 2) in a fair fight.
    "unit_types": [
        {"name": "Soldier", "type_id": 1, "stats": (0, 400, 60, 1000, 200, 100, 1, 0, 0, 0, 500, 0)},
        {"name": "Raider", "type_id": 2, "stats": (0, 150, 15, 1000, 200, 100, 1, 0, 0, 0, 400, 0)}],
    "mobs": [{"ap": GLADE_MOB_SPAWN, "type": 2, "orders": [("aggressive", GLADE_PLAYER_SPAWN)]}],
    "script": [
        {"phase": "assembly", "await": ("ready",), "send": [("assembly",)]},
        {"phase": "running", "await": ("assembly",),
         "send": [("action_points",), ("objective", 1, "new"), ("match_start",),
                  ("waves",)]},
        {"phase": "waypoint",
         "await": ("report", 0, {"ap": GLADE_WAYPOINT, "reason": 1, "squad": "own"}),
         "send": [("completed", GLADE_WAYPOINT), ("objective", 1, "completed"),
                  ("objective", 2, "new"), ("activated", GLADE_CAPTURE)]},
        {"phase": "captured", "await": ("report", 5, {"ap": GLADE_CAPTURE, "state": 1}),
         "send": [("completed", GLADE_CAPTURE), ("objective", 2, "completed"),
                  ("objective", 3, "new"), ("mobs",)]},
        {"phase": "completed", "await": ("kills",),
         "send": [("objective", 3, "completed"), ("mission_completed",)]},
        {"phase": "resolution", "await": None, "send": [("combat_resolution",)]},
    ],
}

PVP_VICTORY, PVP_TACTICAL = 11, 12

# A dialogue line (MatchPlayer.dialogue); its squad id goes before it in
# brackets. Shown without the direction in parentheses: nine words.
DIALOGUE_LINE = "Hold the ford (raising a banner) until the raiders break, my friends!"


# The unit types of a mixed wave: (name, type id, portrait icon).
MIXED_TYPES = (("Pikeman", 1, "icon_pikemen"), ("Archer", 2, "icon_archers"),
               ("Rider", 3, "icon_riders"))
# Soldiers with hit points for a fight of some length, at the battle's speed.
MIXED_STATS = (10.0, 3000.0, 40.0, 1600.0, 150.0, 100.0, 2.0, 0.0, 0.0, 0.0, 300.0, 7.0)


# The abilities of an armed mixed wave's squads (each squad has both): a
# summon (its use reaches the game server as a summon request) and a ward,
# both on own squads, with their shortcut keys and icons.
SUMMON_FLAG = 1 << 12
ARMED_ABILITIES = (
    {"ability_id": 61, "name": "Call Wolves", "flags": SUMMON_FLAG | FRIENDLY, "shortcut": "G",
     "icon": "ability_summon"},
    {"ability_id": 62, "name": "Ward", "flags": FRIENDLY, "shortcut": "H", "icon": "ability_ward"},
)
# And the item each of them carries: a weapon (its category's key text),
# through the modifier that the squad is spawned with, which lasts as long
# as the squad (duration 0).
ARMED_CATEGORY = (5, "Weapon")
ARMED_ITEMS = ({"item_id": 71, "name": "Blade", "icon": "item_blade", "text_key": 5},)
ARMED_MODIFIERS = ({"modifier_id": 81, "name": "Blade", "item_id": 71, "icon": "item_blade",
                    "duration": 0.0},)


def pvp(count, paced=False, mixed=None, armed=False, hud=None, resolution=None):
    """A battle of count players: player 1 hosts; each gets a wave at its own
    spawn; player 2 upgrades the tactical location; the host reports the
    victory location taken. Paced, the match ready part comes once every
    player is ready, and the start, the waves and the upgrade once the
    stand-in's operator says "go" (the others have joined the host's battle
    by then: a wave for a player not yet there is lost). mixed: a player
    whose wave is a squad of each of MIXED_TYPES, in their order; armed,
    each of those squads has the ARMED_ABILITIES and carries the ARMED_ITEMS. hud: a
    player whose combat display has everything to show (hud_battle).
    resolution: the player who wins once the operator says "win" (not by
    the victory location), every player then getting the full resolution
    (full_resolution), the winner's a victory."""
    start = [("match_start",), ("waves",), ("upgrade", 2, PVP_TACTICAL, 2)]
    if paced:
        opening = [{"phase": "ready", "await": ("ready",),
                    "send": [("action_points",), ("match_ready",)]},
                   {"phase": "running", "await": ("command", "go"), "send": start}]
    else:
        opening = [{"phase": "running", "await": ("ready",),
                    "send": [("action_points",), ("match_ready",)] + start}]
    # The spawns 120 units apart, beyond the squads' scan range of each
    # other; the victory location 40 units ahead of player 2's, a walk of a
    # quarter minute at the units' speed.
    spawns = [{"ap_type": 2, "ap_id": pid, "x": 120.0 * (pid - 2), "y": -60.0, "player": pid}
              for pid in range(1, count + 1)]
    description = {
        "mission": False,
        "map": "glade",
        "players": [{"id": pid, "name": "Player%d" % pid, "race": 1 + pid % 3}
                    for pid in range(1, count + 1)],
        "host": 1,
        "waves": (5, 10, 15),
        "squad_units": 4,
        "unit_speed": 300.0,
        "unit_types": [{"name": name, "type_id": type_id, "icon": icon, "stats": MIXED_STATS}
                       for name, type_id, icon in (MIXED_TYPES if mixed else ())] or None,
        "wave_types": {mixed: tuple(type_id for _, type_id, _ in MIXED_TYPES)} if mixed else {},
        "abilities": ARMED_ABILITIES if mixed and armed else (),
        "wave_abilities": {mixed: tuple(a["ability_id"] for a in ARMED_ABILITIES)}
        if mixed and armed else {},
        "key_texts": (ARMED_CATEGORY,) if mixed and armed else (),
        "items": ARMED_ITEMS if mixed and armed else (),
        "modifiers": ARMED_MODIFIERS if mixed and armed else (),
        "wave_modifiers": {mixed: tuple(m["modifier_id"] for m in ARMED_MODIFIERS)}
        if mixed and armed else {},
        "upgrades": [{"id": 1, "following": (2,)}, {"id": 2, "cost": 50, "build_time": 4000}],
        "action_points": spawns + [
            {"ap_type": 10, "ap_id": PVP_VICTORY, "x": 0.0, "y": -20.0, "capture_time": 5000},
            {"ap_type": 9, "ap_id": PVP_TACTICAL, "x": -120.0, "y": 60.0, "capture_time": 5000}],
        "script": opening + [
            {"phase": "won", "await": ("report", 13, {"ap": PVP_VICTORY, "state": 2},
                                       "host"),
             "send": [("player_won",)]},
            {"phase": "resolution", "await": None, "send": [("combat_resolution",)]},
        ],
    }
    if resolution:
        description["resolution"] = True
        description["winner"] = resolution
        description["script"][-2] = {"phase": "won", "await": ("command", "win"),
                                     "send": [("player_won",)]}
    return hud_battle(description, hud) if hud else description


# The combat display's battle (pvp(..., hud=player)): the players' colours
# (the player's rivals share one), victory points that stay as sent (no
# rates), sent again every POINTS_EVERY seconds, the player's stronghold
# beside its spawn with upgrade 1 built (its offers: upgrades 2 and 3) and
# HUD_TRIBUTE tribute points to pay for them, and two objectives; the
# tactical location stays unbuilt, for a squad to take. The player's upgrade
# requests of its locations are answered (started, HUD_BUILD_MS long; a
# cancel cancels).
PVP_STRONGHOLD = 13
HUD_COLOURS = {"own": (40, 90, 220), "rival": (200, 40, 40)}
HUD_POINTS_TO_WIN = 600
HUD_POINTS = {"own": 300, "rival": 120}
POINTS_EVERY = 1.0
HUD_BUILD_MS = 600000
HUD_TRIBUTE = 200
HUD_OBJECTIVES = {1: "Hold the stronghold", 2: "Take the ford"}


def match_texts(description):
    """The match data's six texts: the map's mission name and, when the
    description names one (with_minimap), the minimap's picture (the fourth)."""
    return (description["map"], "", "", description.get("minimap", ""), "", "")


def with_minimap(description, picture):
    """The description with a minimap picture: a file name the client looks
    for in its missions' folder."""
    return dict(description, minimap=picture)


def hud_battle(description, hud):
    d = dict(description)
    side = lambda pid: "own" if pid == hud else "rival"  # noqa: E731
    d["players"] = [dict(p, colour=HUD_COLOURS[side(p["id"])]) for p in d["players"]]
    d["victory_points"] = HUD_POINTS_TO_WIN
    d["points"] = {p["id"]: HUD_POINTS[side(p["id"])] for p in d["players"]}
    d["points_every"] = POINTS_EVERY
    # The stronghold's tribute, enough for either offer, without income or
    # upkeep.
    d["location_points"] = {hud: [(PVP_STRONGHOLD, HUD_TRIBUTE, 0, 0)]}
    d["answer_upgrades"] = hud
    d["objectives"] = HUD_OBJECTIVES
    d["upgrades"] = [{"id": 1, "following": (2, 3)},
                     {"id": 2, "cost": 50, "build_time": HUD_BUILD_MS},
                     {"id": 3, "cost": 40, "build_time": HUD_BUILD_MS}]
    spawn = next(ap for ap in d["action_points"] if ap.get("player") == hud)
    d["action_points"] = d["action_points"] + [{"ap_type": 11, "ap_id": PVP_STRONGHOLD, "owner": hud,
                                                "x": spawn["x"] - 15.0, "y": spawn["y"] + 30.0}]
    hud_start = [("upgrade", hud, PVP_STRONGHOLD, 1, "completed"), ("objective", 1, "new"),
                 ("objective", 2, "new"), ("points",)]
    script = [dict(step) for step in d["script"]]
    running = next(step for step in script if step["phase"] == "running")
    running["send"] = unbuilt_tactical(running["send"]) + hud_start
    d["script"] = script
    return d


def unbuilt_tactical(sends):
    """The sends without an upgrade of the tactical location: one begun
    before anyone holds the location hides its building, which no squad
    can take then."""
    return [send for send in sends if not (send[0] == "upgrade" and send[2] == PVP_TACTICAL)]


SKIRMISH_SPAWN, SKIRMISH_RIVAL_CAMP = 1, 2
# One precaution of each kind (army, ability, equipment); the army one
# costs 8.9 points.
SKIRMISH_PRECAUTIONS = (
    {"kind": 1, "prec_id": 9, "name": "Ambush", "cost": 8.9, "power": 1.0, "targeting": 1,
     "icon": "ambush", "values": (60.0, 10.0, 0.0, 0.0, 0.0, 0, 0.0, 0)},
    {"kind": 2, "prec_id": 10, "name": "Silence", "cost": 5.0, "power": 1.0, "targeting": 1,
     "icon": "silence", "values": (40.0,)},
    {"kind": 3, "prec_id": 11, "name": "Rust", "cost": 4.0, "power": 1.0, "targeting": 1,
     "icon": "rust", "values": (30.0,)},
)


def skirmish():
    """A battle of two players of which only player 1 has a client: player
    1's wave lands at its spawn; player 2's army comes as mob squads at its
    camp, sent against player 1's spawn (aggressive orders), once player 1
    has started from the assembly, and the hero panel its consumables. Once
    either side has lost its last unit, the player of the side left has
    won."""
    return {
        "mission": False,
        "map": "glade",
        "players": [{"id": 1, "name": "Player1", "race": 3}, {"id": 2, "name": "Player2", "race": 1}],
        "host": 1,
        "clients": [1],
        "mob_player": 2,            # whose army the mob squads are
        "resolution": True,         # the full resolution (full_resolution)
        "minimap": "glade_minimap.png",  # the glade's picture (tools/makeCombatRootArt.py)
        "waves": (5, 10, 15),
        "squad_units": 4,
        "mob_units": 3,
        "army": 4,                 # units the assembly offers
        # soldiers that walk and strike as the army's pikemen do, with hit
        # points for a fight of some length (a loaded machine's screenshots
        # still find it going on)
        "unit_types": [{"stats": (10.0, 300.0, 40.0, 1600.0, 150.0, 100.0, 2.0, 0.0, 0.0, 0.0,
                                500.0, 7.0)}],
        "upgrades": [],
        # West of the glade's middle wall (x -10 to 10), with a clear line
        # between them, where the battle's camera first looks.
        "action_points": [
            {"ap_type": 2, "ap_id": SKIRMISH_SPAWN, "x": -30.0, "y": 10.0, "player": 1},
            {"ap_type": 0, "ap_id": SKIRMISH_RIVAL_CAMP, "x": -30.0, "y": 50.0}],
        "mobs": [{"ap": SKIRMISH_RIVAL_CAMP, "type": 1,
                  "orders": [("aggressive", SKIRMISH_SPAWN)]}] * 2,
        # A precautions turn between the assembly and the battle: one
        # precaution of each kind, the rival's unit type as the target, a
        # turn of 30 s (after its 6 s lead-in) in which the player skips.
        "precautions": SKIRMISH_PRECAUTIONS,
        "precaution_points": (20, 20),
        "precaution_turn": {"targets": [(1, 1, 10)], "seconds": 30, "chances": [0.42]},
        "script": [
            {"phase": "assembly", "await": ("ready",), "send": [("assembly",)]},
            {"phase": "precautions", "await": ("assembly",),
             "send": [("precaution_init",), ("precaution_turn",)]},
            {"phase": "running", "await": ("report", 9, {"precaution": 0, "target": 0}),
             "send": [("action_points",), ("match_ready",), ("match_start",), ("waves",),
                      ("mobs",), ("panel_init",)]},
            {"phase": "won", "await": ("last_death",), "send": [("player_won",)]},
            {"phase": "resolution", "await": None, "send": [("combat_resolution",)]},
        ],
    }


# The precautions duel's two abilities and item the rival's side brings.
DUEL_ABILITIES = ({"ability_id": 41, "name": "Fire Lance"}, {"ability_id": 42, "name": "Ward"})
DUEL_ITEM = {"item_id": 51, "name": "Iron Helm", "icon": "helm"}
DUEL_UNIT_TYPE = 1


def precautions_duel():
    """The precautions phase of a PvP match whose host is the rival (player
    1), with a client for player 2 alone: once it is ready, the precautions
    (one of each kind, the army one 8.9 points of 20) and a turn of 30 s
    against one unit type, two abilities and an item, chance 0.42. The
    army precaution on the unit type is awaited; then on the operator's
    word "result" the result of player 2's precaution (one unit of the type
    killed), on "turn" a second turn of 1 s, whose skip ends the script."""
    return {
        "mission": False,
        "map": "glade",
        "players": [{"id": 1, "name": "Player1", "race": 1}, {"id": 2, "name": "Player2", "race": 3}],
        "host": 1,
        "clients": [2],
        "waves": (5, 10, 15),
        "upgrades": [],
        # The unit type's portrait is the hero's (makeHeroPanelArt.py).
        "unit_types": [{"type_id": DUEL_UNIT_TYPE, "name": "Pikeman", "icon": "Thaumarch"}],
        "abilities": DUEL_ABILITIES,
        "items": (DUEL_ITEM,),
        "precautions": SKIRMISH_PRECAUTIONS,
        "precaution_points": (20, 20),
        "precaution_turn": {"targets": [(1, DUEL_UNIT_TYPE, 10)] +
                            [(2, a["ability_id"], 10) for a in DUEL_ABILITIES] +
                            [(3, DUEL_ITEM["item_id"], 10)],
                            "seconds": 30, "chances": [0.42]},
        "script": [
            {"phase": "precautions", "await": ("ready",),
             "send": [("precaution_init",), ("precaution_turn",)]},
            {"phase": "performed", "await": ("report", 9, {"precaution": 9,
                                                             "target": DUEL_UNIT_TYPE}),
             "send": []},
            {"phase": "results", "await": ("command", "result"),
             "send": [("precaution_result", 2, 9, DUEL_UNIT_TYPE, 1)]},
            {"phase": "second turn", "await": ("command", "turn"),
             "send": [("precaution_turn", 1)]},
            {"phase": "skipped", "await": ("report", 9, {"precaution": 0, "target": 0}),
             "send": []},
            {"phase": "done", "await": None, "send": []},
        ],
    }


# --- the player ----------------------------------------------------------------------

class MatchPlayer:
    """One match for its players' connections, each named by its player id."""

    def __init__(self, description, seed=0, port=30000, events=None):
        self.description = description
        self.random = random.Random(seed)
        self.port = port
        self.events = [] if events is None else events
        # the players this match serves a client connection for
        self.players = list(description.get("clients", [p["id"] for p in description["players"]]))
        self.host = description.get("host", self.players[0])
        self.step = 0
        self.phase = "offered"
        self.ready = set()
        self.pool = []
        self.assigned = []
        self.own_squads = {}       # squad id -> owner
        self.own_units = {}        # unit id -> the players' squad id
        self.mob_units = {}        # unit id -> mob squad id
        self.killed = set()
        self.winner = None
        self.used_ids = set()
        self.actions = {}          # running upgrade action id -> (action point, upgrade)

    # event lines
    def note(self, line):
        self.events.append(line)

    def error(self, text):
        self.note("MATCHERROR %s" % text)

    def enter(self, phase):
        self.phase = phase
        self.note("MATCHPHASE %s" % phase)

    def fresh_id(self):
        while True:
            value = self.random.randrange(100, 100000)
            if value not in self.used_ids:
                self.used_ids.add(value)
                return value

    # what starts the match
    def offer(self, pid):
        d = self.description
        return frame(MATCH_INFO, match_info(d["mission"], d["players"], pid, self.host, self.port,
                                            d.get("match_value", 30)))

    def match_data(self, pid):
        d = self.description
        patrias = [(p["id"], wire.patria(race=p.get("race", 1), expedition=10,
                                         colour=p.get("colour", (255, 255, 255))))
                   for p in d["players"]]
        settings = wire.match_settings(wave_costs=(tuple(d["waves"]) + (0,) * 6)[:6],
                                       victory_points=d.get("victory_points", 0))
        kinds = list(d.get("unit_types") or ({"speed": d.get("unit_speed", 11.0)},))
        if d.get("resolution"):
            kinds += [{"name": t["name"], "type_id": t["type_id"], "icon": t["icon"]}
                      for t in RESOLUTION_TYPES]
        types = [wire.unit_type(**kind) for kind in kinds]
        precautions = [wire.precaution(**p) for p in d.get("precautions", ())]
        common = wire.match_data_common(patrias=patrias, texts=match_texts(d),
                                        settings=settings, unit_types=types,
                                        abilities=[wire.ability(**a) for a in d.get("abilities", ())],
                                        precautions=precautions,
                                        modifiers=[wire.modifier(**m) for m in d.get("modifiers", ())],
                                        key_texts=[wire.key_text(*k) for k in d.get("key_texts", ())],
                                        items=[wire.equipped_item(**i) for i in d.get("items", ())])
        if d["mission"]:
            return frame(SINGLE_PLAYER_DATA, common + wire.single_player_tail(
                kind=1, mission=(0, 100, 80)))
        tables = [(p, [wire.upgrade(u["id"], cost=u.get("cost", 0),
                                    build_time=u.get("build_time", 0),
                                    following=u.get("following", ()), name="Upgrade%d" % u["id"])
                       for u in d["upgrades"]]) for p in (q["id"] for q in d["players"])]
        return frame(PVP_DATA, common + wire.pvp_tail(tables=tables))

    def start(self):
        """Match information and match data to every player."""
        self.enter("setup")
        return [(pid, data) for pid in self.players
                for data in (self.offer(pid), self.match_data(pid))]

    def answer(self, pid, message_type, body):
        """(player id, frame) pairs answering a message of player pid's
        client: a match request with the match information, the acceptance
        with the server's, the data request with the match data, a
        match-state part as receive does."""
        if message_type in (4, 5, 15):
            return [(pid, self.offer(pid))]
        if message_type == 41:
            return [(pid, frame(41, b""))]
        if message_type == 8:
            if self.phase == "offered":
                self.enter("setup")
            return [(pid, self.match_data(pid))]
        if message_type == MATCH_STATE:
            return self.receive(pid, body)
        return []

    # what the client reports
    def receive(self, pid, body):
        """The frames answering a type-23 body from player pid's client."""
        try:
            kind, name, fields = decode_state(body)
        except StatePartError as problem:
            self.error("player %d: %s" % (pid, problem))
            return []
        if kind == 14:
            self.note("REVIVE player %d units=%s gnosis=%s soulshards=%s" % (
                pid, *(describe_map(fields[which]) for which in ("first", "second", "third"))))
            return []
        answered = self.answer_request(pid, kind, fields)
        if answered is not None:
            return answered
        if self.tactical_report(pid, kind, fields):
            return []
        if self.step >= len(self.description["script"]) or \
                self.description["script"][self.step]["await"] is None:
            self.note("MATCHNOTE player %d: %s after the end" % (pid, name))
            return []
        verdict = self.check(self.description["script"][self.step]["await"], pid, kind, fields)
        if verdict is True:
            return self.advance()
        if verdict:
            self.error("player %d: %s refused: %s" % (pid, name, verdict))
            return []
        if verdict is None:
            return []
        later = [" ".join(str(word) for word in step["await"][:2])
                 for step in self.description["script"][self.step + 1:]
                 if step["await"] and self.check(step["await"], pid, kind, fields, True) is True]
        if later:
            self.error("player %d: %s out of order: %s before %s" % (
                pid, name, later[0], self.awaiting()))
        else:
            self.note("MATCHNOTE player %d: %s passed" % (pid, describe_state(kind, name, fields)))
        return []

    def tactical_report(self, pid, kind, fields):
        """Whether the part is a report of the tactical location's state in a
        battle that answers upgrades (hud_battle): noted, and the match goes
        on (only the victory location decides it)."""
        if kind != 13 or fields["ap"] != PVP_TACTICAL or "answer_upgrades" not in self.description:
            return False
        self.note("MATCHNOTE player %d: tactical location %d state %d" % (
            pid, fields["ap"], fields["state"]))
        return True

    def answer_request(self, pid, kind, fields):
        """The answer to an upgrade (kind 21) or cancel (22) request of the
        player whose requests the description answers (answer_upgrades): the
        upgrade started, HUD_BUILD_MS long, or the running one canceled;
        an error line and nothing for an unknown location, upgrade or
        action. None for every other part."""
        if kind not in (21, 22) or pid != self.description.get("answer_upgrades"):
            return None
        ap = fields["ap"]
        if ap not in (PVP_STRONGHOLD, PVP_TACTICAL):
            self.error("player %d: no upgradeable location %d" % (pid, ap))
            return []
        if kind == 21:
            upgrade_id = fields["upgrade"]
            if upgrade_id not in [u["id"] for u in self.description["upgrades"]]:
                self.error("player %d: no upgrade %d" % (pid, upgrade_id))
                return []
            action = self.fresh_id()
            self.actions[action] = (ap, upgrade_id)
            self.note("MATCHNOTE player %d: upgrade %d of %d started as action %d" % (
                pid, upgrade_id, ap, action))
            return self.to_all(upgrade_action(ap, pid, action, upgrade_id, HUD_BUILD_MS))
        action = fields["action"]
        if self.actions.get(action, (None,))[0] != ap:
            self.error("player %d: no action %d at %d" % (pid, action, ap))
            return []
        _, upgrade_id = self.actions.pop(action)
        self.note("MATCHNOTE player %d: action %d canceled" % (pid, action))
        return self.to_all(upgrade_action(ap, pid, action, upgrade_id, HUD_BUILD_MS,
                                          UPGRADE_STATES["canceled"]))

    def points_update(self):
        """Kind 11: every player's points as the description gives them,
        with its points to win, no rate, and the tribute of the locations
        it names for a player."""
        d = self.description
        locations = d.get("location_points", {})
        return points_update([(pid, points, d["victory_points"], 0, locations.get(pid, ()))
                              for pid, points in sorted(d.get("points", {}).items())])

    def points_due(self):
        """The frames of a points update while the battle runs (none before
        it runs or without points in the description)."""
        if "points" not in self.description or self.phase in ("offered", "setup", "ready"):
            return []
        return self.to_all(self.points_update())

    def dialogue(self, pid=1):
        """A dialogue line (a splash) spoken by the first squad spawned for
        pid; an error line and none before it has one."""
        squad = next((squad for squad, owner in self.own_squads.items() if owner == pid), None)
        if squad is None:
            self.error("no squad of player %d to speak" % pid)
            return []
        self.note("DIALOGUE squad %d" % squad)
        return self.to_all(splash("[%d] %s" % (squad, DIALOGUE_LINE)))

    def awaiting(self):
        """What the match waits for now ("report 5", "kills"), or "nothing"."""
        script = self.description["script"]
        if self.step >= len(script) or script[self.step]["await"] is None:
            return "nothing"
        return " ".join(str(word) for word in script[self.step]["await"][:2])

    def command(self, word):
        """The frames of the step that waits for the operator's word; an
        error line and none when the match waits for something else."""
        script = self.description["script"]
        if self.step < len(script) and script[self.step]["await"] == ("command", word):
            return self.advance()
        self.error("the command %s is not awaited (awaiting %s)" % (word, self.awaiting()))
        return []

    def check(self, awaited, pid, kind, fields, peek=False):
        """True: the step is done; None: taken, the step goes on; a text: the
        awaited report was refused; False: not what the step waits for."""
        what = awaited[0]
        if what == "ready":
            if kind != 16:
                return False
            if peek:
                return True
            if pid in self.ready:
                return "already ready"
            self.ready.add(pid)
            return True if self.ready == set(self.players) else None
        if what == "assembly":
            if kind != 2:
                return False
            return True if peek else self.check_assembly(fields)
        if what == "report":
            want_kind, want = awaited[1], awaited[2]
            if kind != want_kind:
                return False
            if len(awaited) > 3 and pid != self.host:
                return "only the host reports it"
            for key, value in want.items():
                if value == "own":
                    if fields[key] not in self.own_squads:
                        return "%s %d is no squad of the players" % (key, fields[key])
                elif fields[key] != value:
                    return "%s %d, not %d" % (key, fields[key], value)
            if not peek:
                # The player whose squad it names; the reporter's own (the
                # host's) when it names none of the players' squads.
                self.winner = self.own_squads.get(fields.get("squad"), pid)
            return True
        if what == "command":
            return False
        if what == "kills":
            # A mob unit slain by a unit is reported with its killer (cause
            # 1), one killed outright with cause 5; either counts once.
            if kind != 12 or fields["cause"] not in (1, 5):
                return False
            if peek:
                return True
            unit = fields["unit"]
            if unit not in self.mob_units:
                return "unit %d is no mob's" % unit
            if unit in self.killed:
                return "unit %d killed twice" % unit
            if fields["squad"] != self.mob_units[unit]:
                return "unit %d is not of squad %d" % (unit, fields["squad"])
            if fields["cause"] == 1 and fields["killersquad"] not in self.own_squads:
                return "unit %d killed by squad %d, no squad of the players" % (
                    unit, fields["killersquad"])
            self.killed.add(unit)
            return True if self.killed == set(self.mob_units) else None
        if what == "last_death":
            if kind != 12 or fields["cause"] == 0:
                return False
            return True if peek else self.check_death(fields)
        raise ValueError("no such wait: %r" % (what,))

    def check_death(self, fields):
        """A death of a unit of either side (the players' squads or the
        mobs'); once a side has none left, the winner is the player of the
        other side."""
        unit = fields["unit"]
        squad = self.own_units.get(unit, self.mob_units.get(unit))
        if squad is None:
            return "unit %d is of neither side" % unit
        if unit in self.killed:
            return "unit %d killed twice" % unit
        if fields["squad"] != squad:
            return "unit %d is not of squad %d" % (unit, fields["squad"])
        self.killed.add(unit)
        if set(self.mob_units) <= self.killed:
            self.winner = next(self.own_squads[squad] for unit, squad in self.own_units.items()
                               if unit not in self.killed)
        elif set(self.own_units) <= self.killed:
            self.winner = self.description["mob_player"]
        else:
            return None
        self.note("MATCHNOTE the last of a side died: player %d won" % self.winner)
        return True

    def check_assembly(self, fields):
        """One pair per unit placed: a pool entry's id repeats for each of
        its units, at most as many as the pool offers."""
        waves = self.description["waves"]
        counts = {}
        placed = {}
        for wave, unit in fields["waves"]:
            if wave >= len(waves):
                return "wave %d of %d" % (wave, len(waves))
            if unit not in self.pool:
                return "unit %d not in the pool" % unit
            placed[unit] = placed.get(unit, 0) + 1
            if placed[unit] > POOL_UNIT_AMOUNT:
                return "unit %d placed more than the pool's %d" % (unit, POOL_UNIT_AMOUNT)
            counts[wave] = counts.get(wave, 0) + 1
            if counts[wave] > waves[wave]:
                return "wave %d holds more than %d units" % (wave, waves[wave])
        if fields["trailing"] != 0:
            return "trailing count %d" % fields["trailing"]
        self.assigned = list(fields["waves"])
        return True

    def advance(self):
        script = self.description["script"]
        out = []
        while True:
            step = script[self.step]
            self.enter(step["phase"])
            for action in step["send"]:
                out += self.perform(action)
            self.step += 1
            if self.step >= len(script) or script[self.step]["await"] is not None:
                return out
            # a step without a wait follows at once

    def to_all(self, body):
        return [(pid, frame(MATCH_UPDATE, body)) for pid in self.players]

    def perform(self, action):
        d = self.description
        name, args = action[0], action[1:]
        if name == "assembly":
            self.pool = [self.fresh_id() for _ in range(d["army"])]
            return self.to_all(assembly_init(self.pool))
        if name == "action_points":
            return [item for ap in d["action_points"]
                    for item in self.to_all(wire.action_point_info(**ap))]
        if name == "objective":
            return self.to_all(objective(args[0], d["objectives"][args[0]], args[1]))
        if name == "mission_completed":
            self.winner = self.players[0]
        if name in ("match_start", "match_ready", "mission_completed"):
            return self.to_all(update({"match_start": 22, "match_ready": 18,
                                       "mission_completed": 6}[name]))
        if name in ("completed", "activated"):
            return self.to_all(update(4 if name == "completed" else 2, u32(args[0])))
        if name == "waves":
            spawned = [ap.get("player") for ap in d["action_points"] if ap["ap_type"] == 2]
            return [item for pid in self.players if pid in spawned
                    for item in self.to_all(self.wave(pid))]
        if name == "mobs":
            return [item for mob in d["mobs"] for item in self.to_all(self.mob(mob))]
        if name == "upgrade":
            owner, ap, upgrade_id = args[:3]
            state = UPGRADE_STATES[args[3] if len(args) > 3 else "started"]
            build = next(u.get("build_time", 0) for u in d["upgrades"] if u["id"] == upgrade_id)
            return self.to_all(upgrade_action(ap, owner, self.fresh_id(), upgrade_id, build,
                                              state))
        if name == "points":
            return self.to_all(self.points_update())
        if name == "precaution_init":
            points, maximum = d["precaution_points"]
            return self.to_all(precaution_init(points, maximum,
                                               [p["prec_id"] for p in d["precautions"]]))
        if name == "precaution_turn":
            turn = d["precaution_turn"]
            seconds = args[0] if args else turn["seconds"]
            return self.to_all(precaution_turn(turn["targets"], seconds, turn["chances"]))
        if name == "precaution_result":
            performer, prec_id, unit_type, killed = args
            return self.to_all(precaution_result(performer, prec_id,
                                                 [army_result(self.rival(performer), unit_type,
                                                              killed)]))
        if name == "player_won":
            if self.winner is None:
                self.winner = d.get("winner")
            return self.to_all(update(15, u32(self.winner)))
        if name == "combat_resolution":
            # Each player's own: a victory for the winner. The full
            # resolution's losses are of unit types the army did not offer:
            # the army is refreshed with them first, so that the clients'
            # unit pools keep the losses and the revivals chosen.
            if d.get("resolution"):
                army = self.to_all(assembly_init([t["type_id"] for t in RESOLUTION_TYPES],
                                                 continuing=True))
                return army + [(pid, frame(MATCH_UPDATE, full_resolution(pid == self.winner)))
                               for pid in self.players]
            return [(pid, frame(MATCH_UPDATE, combat_resolution(victory=pid == self.winner)))
                    for pid in self.players]
        if name == "panel_init":
            return self.to_all(self.panel_init())
        raise ValueError("no such action: %r" % (name,))

    def rival(self, pid):
        """The first player of the match who is not pid."""
        return next(p["id"] for p in self.description["players"] if p["id"] != pid)

    def panel_init(self):
        return panel_init(self.description.get("consumables", CONSUMABLES),
                          self.description.get("tribute", PANEL_TRIBUTE))

    def panel(self, words):
        """The frames of the operator's hero-panel command for one player:
        "PLAYER init", "PLAYER spawn AVAILABLE MILLISECONDS" or "PLAYER
        result CODE ITEM"; an error line and none for any other."""
        try:
            pid, what, numbers = int(words[0]), words[1], [int(w) for w in words[2:]]
            body = {("init", 0): lambda: self.panel_init(),
                    ("spawn", 2): lambda: panel_spawn_status(*numbers),
                    ("result", 2): lambda: consumable_result(*numbers)}[(what, len(numbers))]()
        except (IndexError, ValueError, KeyError):
            self.error("no such panel command: %s" % " ".join(words))
            return []
        if pid not in self.players:
            self.error("no client of player %d" % pid)
            return []
        return [(pid, frame(MATCH_UPDATE, body))]

    def wave(self, pid):
        """Kind 7 at the player's spawn: one squad per wave the assembly
        filled (one squad when it placed nothing), of unit type 1; a player
        with wave types gets a squad of each of them instead."""
        spawn = next(ap["ap_id"] for ap in self.description["action_points"]
                     if ap["ap_type"] == 2 and ap.get("player") == pid)
        types = self.description.get("wave_types", {}).get(pid)
        if not types:
            types = [1] * len(sorted({wave for wave, _ in self.assigned}) or [0])
        squads = []
        for type_id in types:
            squad_id = self.fresh_id()
            self.own_squads[squad_id] = pid
            self.note("SQUAD %d OF PLAYER %d" % (squad_id, pid))
            units = [(self.fresh_id(), type_id) for _ in range(self.description["squad_units"])]
            self.own_units.update((unit, squad_id) for unit, _ in units)
            abilities = self.description.get("wave_abilities", {}).get(pid, ())
            modifiers = self.description.get("wave_modifiers", {}).get(pid, ())
            squads.append(spawned_squad(squad_id, pid, type_id, units, abilities, modifiers))
        return update(7, u32(spawn) + i32(len(squads)) + b"".join(squads))

    def mob(self, mob):
        """Kind 1: a mob squad at its spawn with its order queue."""
        squad_id = self.fresh_id()
        units = [(self.fresh_id(), mob["type"]) for _ in range(self.description["mob_units"])]
        for unit, _ in units:
            self.mob_units[unit] = squad_id
        orders = [mob_order(kind, value) for kind, value in mob["orders"]]
        return update(1, spawned_squad(squad_id, 0, mob["type"], units) + u32(mob["ap"]) +
                      u8(0) + u8(0) + i32(len(orders)) + b"".join(orders))


# --- one process serving every player's connection -------------------------------------

class MatchServer:
    """Serves the clients of one match. On one shared port the n-th
    connection is player n (connections past the match's players are
    closed); with a port for each player (each=True, "ports" lists them in
    the players' order) a connection to player n's port is player n, while
    that player has none (each client has a stand-in of its own, and all
    of them play one match). Any login is let in; the match answers the
    rest (MatchPlayer.answer) and its frames go to the connections of the
    players they are for. Event lines: PLAYER <n> CONNECTED, PLAYER <n>
    FRAME <type> <hex>, PLAYER <n> MATCHSTATE <part>, PLAYER <n>
    DISCONNECTED, REFUSED <host>:<port>, and the match's own MATCHPHASE,
    MATCHERROR and MATCHNOTE lines and a SQUAD <id> OF PLAYER <n> line for
    each squad of the players it spawns."""

    def __init__(self, description, seed=0, battle_port=30000, context=None, say=print,
                 each=False):
        self.match = MatchPlayer(description, seed=seed, port=battle_port)
        self.context, self.say = context, say
        self.lock = threading.RLock()
        self.connections = {}
        self.joined = 0
        self.closed = threading.Event()
        owners = self.match.players if each else [None]
        self.listeners = []
        for owner in owners:
            listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
            listener.bind(("127.0.0.1", 0))
            listener.listen(8)
            self.listeners.append((owner, listener))
        self.ports = [listener.getsockname()[1] for _, listener in self.listeners]
        self.port = self.ports[0]
        self.match.enter("offered")
        self.flush()

    def flush(self):
        while self.match.events:
            self.say(self.match.events.pop(0))

    def serve_forever(self):
        """Accepts on every listener, each on a thread of its own; with
        points in the description, sends them every points_every seconds
        while the battle runs."""
        for owner, listener in self.listeners:
            threading.Thread(target=self.accept_loop, args=(listener, owner), daemon=True).start()
        if "points_every" in self.match.description:
            threading.Thread(target=self.points_loop, daemon=True).start()

    def points_loop(self):
        while not self.closed.wait(self.match.description["points_every"]):
            self.points()

    def points(self):
        """A points update to every player now, once the battle runs."""
        with self.lock:
            self.deliver(self.match.points_due())

    def dialogue(self):
        """The dialogue line of player 1's first squad (MatchPlayer.dialogue)."""
        with self.lock:
            self.deliver(self.match.dialogue())

    def accept_loop(self, listener=None, owner=None):
        listener = listener or self.listeners[0][1]
        while True:
            try:
                connection, address = listener.accept()
            except OSError:  # closed
                return
            with self.lock:
                pid = self.claim(owner)
                if pid is None:
                    self.say("REFUSED %s:%d" % address)
                    connection.close()
                    continue
            threading.Thread(target=self.serve, args=(pid, connection), daemon=True).start()

    def claim(self, owner):
        """The player a new connection serves, or None: the next one on
        the shared port, the port's own while it has no connection."""
        if owner is not None:
            if owner in self.connections:
                return None
            self.connections[owner] = None
            return owner
        if self.joined >= len(self.match.players):
            return None
        self.joined += 1
        return self.match.players[self.joined - 1]

    def serve(self, pid, connection):
        try:
            if self.context:
                connection = self.context.wrap_socket(connection, server_side=True)
            with self.lock:
                self.connections[pid] = connection
            self.say("PLAYER %d CONNECTED" % pid)
            while True:
                _, message_type, length = wire.HEADER.unpack(
                    wire.read_exactly(connection, wire.HEADER.size))
                body = wire.read_exactly(connection, length)
                self.say("PLAYER %d FRAME %d %s" % (pid, message_type, body.hex()))
                if message_type == 1:
                    self.send(pid, frame(2, wire.login_response(result=0)))
                    continue
                if message_type == MATCH_STATE:
                    try:
                        self.say("PLAYER %d MATCHSTATE %s" % (
                            pid, describe_state(*decode_state(body))))
                    except StatePartError:
                        self.say("PLAYER %d MATCHSTATE malformed" % pid)
                with self.lock:
                    try:
                        out = self.match.answer(pid, message_type, body)
                    except Exception as problem:  # a fault of the description
                        out = []
                        self.say("MATCHERROR the stand-in failed: %r" % (problem,))
                    self.deliver(out)
        except (ConnectionError, OSError, ValueError):
            pass
        with self.lock:
            self.connections.pop(pid, None)
        self.say("PLAYER %d DISCONNECTED" % pid)

    def deliver(self, out):
        with self.lock:
            self.flush()
            for to, data in out:
                self.send(to, data)

    def start(self):
        """The match information and data to every player now."""
        with self.lock:
            self.deliver(self.match.start())

    def command(self, word):
        """The operator's word to the match ("go")."""
        with self.lock:
            self.deliver(self.match.command(word))

    def panel(self, words):
        """The operator's hero-panel command (MatchPlayer.panel)."""
        with self.lock:
            self.deliver(self.match.panel(words))

    def send(self, pid, data):
        with self.lock:
            connection = self.connections.get(pid)
            if connection is None:
                self.say("MATCHNOTE player %d has no connection; a frame dropped" % pid)
                return
            try:
                connection.sendall(data)
            except OSError:
                pass

    def close(self):
        self.closed.set()
        for _, listener in self.listeners:
            listener.close()
        with self.lock:
            for connection in self.connections.values():
                if connection is None:
                    continue
                try:
                    connection.shutdown(socket.SHUT_RDWR)
                except OSError:
                    pass
                connection.close()

    def status(self):
        return "%s awaiting=%s" % (self.match.phase, self.match.awaiting().replace(" ", "-"))


def main():
    parser = argparse.ArgumentParser(
        description="A stand-in game server for the clients of one match: prints "
                    "\"READY <port> [<port> ...]\" (with --each a port for each player, "
                    "in their order), then event lines; commands on standard input: "
                    "\"match\" (answered \"OK <phase> awaiting=<what>\"), \"start\" (the "
                    "match information and data to every player now), \"go\" (the word a "
                    "paced battle waits for), \"win\" (the word that ends a --resolution "
                    "battle), \"result\" and \"turn\" (the words the "
                    "precautions duel waits for), \"panel PLAYER init\", \"panel PLAYER spawn "
                    "AVAILABLE MS\", \"panel PLAYER result CODE ITEM\" (the hero panel's "
                    "updates to that player now), \"points\" (a points update now), "
                    "\"dialogue\" (a line of player 1's first squad) and \"quit\".")
    parser.add_argument("--players", type=int, default=2,
                        help="a battle of this many players (player 1 hosts)")
    parser.add_argument("--mission", action="store_true",
                        help="the mission on the glade instead (one player)")
    parser.add_argument("--each", action="store_true",
                        help="a port for each player: its client's own stand-in")
    parser.add_argument("--paced", action="store_true",
                        help="the battle starts once \"go\" is said (pvp(n, paced=True))")
    parser.add_argument("--precautions", action="store_true",
                        help="the precautions duel instead (player 2's client alone)")
    parser.add_argument("--mixed", type=int, default=None, metavar="PLAYER",
                        help="that player's wave is a squad of each of three unit types")
    parser.add_argument("--armed", action="store_true",
                        help="the --mixed wave's squads have abilities and items (ARMED_ABILITIES, "
                             "ARMED_ITEMS)")
    parser.add_argument("--hud", type=int, default=None, metavar="PLAYER",
                        help="that player's combat display gets everything to show "
                             "(hud_battle): colours, points every second, a stronghold, "
                             "objectives, answered upgrade requests")
    parser.add_argument("--minimap", default=None, metavar="FILE",
                        help="the match data names this minimap picture (a file of the "
                             "client's missions' folder)")
    parser.add_argument("--resolution", type=int, default=None, metavar="PLAYER",
                        help="that player wins once \"win\" is said, and every player gets "
                             "the full combat resolution (full_resolution)")
    parser.add_argument("--seed", type=int, default=0)
    parser.add_argument("--battle-port", type=int, default=30000,
                        help="the host's battle port in the match information")
    parser.add_argument("--cert", help="the server's certificate (PEM)")
    parser.add_argument("--key", help="the server's private key (PEM)")
    parser.add_argument("--plain", action="store_true", help="plain TCP instead of TLS")
    options = parser.parse_args()
    context = None
    if not options.plain:
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(options.cert, options.key)
    output = threading.Lock()

    def say(line):
        with output:
            sys.stdout.write(line + "\n")
            sys.stdout.flush()
    description = MISSION if options.mission else \
        precautions_duel() if options.precautions else \
        pvp(options.players, options.paced, options.mixed, options.armed, options.hud,
            options.resolution)
    if options.minimap is not None:
        description = with_minimap(description, options.minimap)
    server = MatchServer(description, options.seed, options.battle_port, context, say,
                         options.each)
    server.serve_forever()
    say("READY " + " ".join(str(port) for port in server.ports))
    for line in sys.stdin:
        command = line.strip()
        if command == "match":
            say("OK " + server.status())
        elif command in ("start", "go", "result", "turn", "win"):
            server.start() if command == "start" else server.command(command)
            say("OK " + server.status())
        elif command in ("points", "dialogue"):
            server.points() if command == "points" else server.dialogue()
            say("OK " + server.status())
        elif command.startswith("panel "):
            server.panel(command.split()[1:])
            say("OK " + server.status())
        elif command == "quit":
            say("OK")
            return
        elif command:
            say("ERROR unknown command " + command)


if __name__ == "__main__":
    main()
