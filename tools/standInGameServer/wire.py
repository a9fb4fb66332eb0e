"""The game server's wire format: field encodings, frames and message bodies.

Field encodings (all integers big-endian): u8, bool (1 byte), u16, s16, u32,
i32, f32 (IEEE bits as a u32), string (u16 length + bytes, no terminator),
blob (magic, length, flag, [inflated size], data).
Frame: u16 magic 33, u8 type, u32 body length, body.

BODIES maps a message name to (type, builder); a builder takes the message's
fields as keyword arguments (texts as str, numbers as int) with defaults for
every field, and returns the body bytes. Add a message by writing its builder
and one BODIES entry; `send <name> key=value ...` on the control channel then
sends it.
"""

import struct
import zlib

FRAME_MAGIC = 33
HEADER = struct.Struct(">HBI")


def u8(value):
    return struct.pack(">B", int(value) & 0xFF)


def boolean(value):
    return u8(1 if value not in (0, "0", "false", False, None, "") else 0)


def u16(value):
    return struct.pack(">H", int(value) & 0xFFFF)


def u32(value):
    return struct.pack(">I", int(value) & 0xFFFFFFFF)


def f32(value):
    return struct.pack(">f", float(value))


def string(text):
    data = text.encode("utf-8") if isinstance(text, str) else bytes(text)
    return u16(len(data)) + data


def ipv4(text):
    """A dotted address as its four octets, first octet first."""
    return bytes(int(part) for part in text.split("."))


def i32(value):
    return struct.pack(">i", int(value))


def s16(value):
    return struct.pack(">h", int(value))


def frame(message_type, body):
    return HEADER.pack(FRAME_MAGIC, message_type, len(body)) + body


def read_exactly(connection, count):
    """count bytes from a socket; ConnectionError when it closes first."""
    data = b""
    while len(data) < count:
        chunk = connection.recv(count - len(data))
        if not chunk:
            raise ConnectionError("closed")
        data += chunk
    return data


# --- message bodies, server to client --------------------------------------


def empty():
    return b""


def login_response(result=0, text="", customization_flag=0, required_quest=0,
                   patria_code=None, customization_code=None, second_text="",
                   queue_position=0, waiting=0):
    """Type 2. A code is sent behind a presence byte 1 only when given."""
    body = u32(result) + string(text) + boolean(customization_flag) + u32(required_quest)
    for code in (patria_code, customization_code):
        body += u8(0) if code is None else u8(1) + u8(code)
    return body + string(second_text) + u32(queue_position) + u32(waiting)


def account_response(a=0, b=0, c=0):
    """Type 40: the three error words of an account registration."""
    return u32(a) + u32(b) + u32(c)


def match_cancel(reason=""):
    return string(reason)


def hole_punch(value=0, host="127.0.0.1", port=0):
    return u32(value) + ipv4(host) + u16(port)


def hole_punch_init(code=0):
    return u32(code)


def request_error(kind=0, code=0, text=""):
    return u16(kind) + u16(code) + string(text)


def proxy(kind=1, port=0, code=0):
    """Type 28: kind 1 relay port and init code, kind 2 relay port only."""
    body = u8(kind)
    if int(kind) == 1:
        body += u16(port) + u32(code)
    elif int(kind) == 2:
        body += u16(port)
    return body


def customize(flag=1, pattern=0, head=0, base=0, variation=0, images=""):
    """Type 35, server form; images is a comma-separated list of names."""
    if int(flag) != 1:
        return u8(flag)
    names = [name for name in images.split(",") if name]
    body = u8(1) + u32(pattern) + u32(head) + u32(base) + u32(variation) + u32(len(names))
    return body + b"".join(string(name) for name in names)


def single_sign_on(request=0, text=""):
    return boolean(request) + string(text)


# --- player data, single-player lists and match updates ---------------------
# Lists given on the command line are comma-separated; a count argument
# overrides the count written in front of a list (to send a negative one).


def s8(value):
    return struct.pack(">b", int(value))


def items(text):
    return [item for item in str(text).split(",") if item]


def patria_data(race=1, second=0, rating=0, bonus=0, fifth=0, sixth=0, flags=0, tutorial=0,
                quest_tab=0):
    """Type 20."""
    return b"".join([u32(race), u32(second), u32(rating), u32(bonus), u32(fifth), u8(sixth),
                     u32(flags), u32(tutorial), u8(quest_tab)])


def medal(medal_id, first="", second="", third="", flag=0, kind=1):
    return u32(medal_id) + string(first) + string(second) + string(third) + u8(flag) + u8(kind)


def medal_data(ids="", count=None, eternal=""):
    """Type 44: one medal per id, its texts "medal<id> a/b/c"; the ids of
    ids are era medals (kind 1), those of eternal eternal medals (kind 2)."""
    medals = [medal(int(m), "medal%s a" % m, "medal%s b" % m, "medal%s c" % m, kind=kind)
              for kind, listed in ((1, ids), (2, eternal)) for m in items(listed)]
    return i32(len(medals) if count is None else count) + b"".join(medals)


def user_medal_list(medals="", era=0, count=None):
    """medals: "id:era:third,..."."""
    records = [b"".join(u32(v) for v in m.split(":")) for m in items(medals)]
    return i32(len(records) if count is None else count) + b"".join(records) + u32(era)


def user_info(user_id=1, name="", rating=0, race=1, convergence=None, rank="",
              battle_rating=0.0, medal_count=0):
    """The player record; convergence: (name, prefix, title flags) or None."""
    body = u32(user_id) + string(name) + b"".join(u32(v) for v in (0, 0, 0, 0, 0, 0, 0, 0))
    body += string("") + u8(0) + u8(race) + u32(0) + u32(rating)
    if convergence:
        body += u8(1) + string(convergence[0]) + string(convergence[1]) + u8(convergence[2])
    else:
        body += u8(0)
    body += string(rank) + string("") + u32(0) + u32(0) + u32(0) + u32(0) + u32(0)
    return body + f32(battle_rating) + u32(medal_count)


def hero(pattern=0, head=0, base=0, variation=0, images=()):
    """A customisation record, the server's form."""
    return b"".join([u32(pattern), u32(head), u32(base), u32(variation), i32(len(images))] +
                    [string(image) for image in images])


def player_info(user_id=1, name="", rating=0, race=1, head=0, medals="", era=0):
    """Type 22."""
    return user_info(user_id, name, rating, race) + hero(head=head) + user_medal_list(medals, era)


def mission_entry(mission_id, expedition=0, rating=0, kind=0, name="", icon="", departure=""):
    return (u32(mission_id) + u32(expedition) + u32(rating) + u8(kind) + string(name) +
            string(icon) + string(departure))


def quest_entry(quest_id, spirit=0, title="", description="", objectives=(), flags=(0, 0),
                list_byte=0, final=0):
    """objectives: (first, second, third, value)."""
    body = u32(quest_id) + u8(spirit) + string(title) + string(description)
    body += s8(len(objectives)) + b"".join(string(a) + string(b) + string(c) + u32(v)
                                           for a, b, c, v in objectives)
    return body + u8(flags[0]) + u8(flags[1]) + u8(list_byte) + u8(final)


def single_player_list(missions="", quests="", names=""):
    """Type 19: missions and quests by id ("1,2"), names "id:name,..."."""
    body = i32(len(items(missions))) + b"".join(
        mission_entry(int(m), name="mission %s" % m) for m in items(missions))
    body += i32(len(items(quests))) + b"".join(
        quest_entry(int(q), title="quest %s" % q) for q in items(quests))
    pairs = [pair.split(":", 1) for pair in items(names)]
    return body + u32(len(pairs)) + b"".join(u32(i) + string(n) for i, n in pairs)


def match_update(kind=0, payload=""):
    """Type 24: a part kind and the part's body as hex, written "hex:<digits>" on the
    command line (so that digits alone are not taken for a number)."""
    return u32(kind) + bytes.fromhex(str(payload).replace("hex:", "", 1))

# --- match data (types 9 and 16) ------------------------------------------
# Each record builder takes the record's fields in wire order, with neutral
# defaults; the body builders join them as the match-data layout says (the
# C++ side draws it in matchDataMessage.h). Flags are written as the byte
# given, so that a test can send bytes other than 0 and 1.

TRAILER_MAGIC = 0x00FF00FF
BLOB_MAGIC = 0xF14E5EED
ACTION_POINT_MAGIC = 0xA99AB55B


def blob(data=b"", compress=False, magic=BLOB_MAGIC, announced=None):
    """A blob field; announced overrides the inflated size of a compressed one."""
    data = data.encode("utf-8") if isinstance(data, str) else bytes(data)
    if not data:
        return u32(magic) + u32(0) + u8(1 if compress else 0)
    if not compress:
        return u32(magic) + u32(len(data)) + u8(0) + data
    packed = zlib.compress(data, 9)
    size = len(data) if announced is None else announced
    return u32(magic) + u32(len(packed)) + u8(1) + u32(size) + packed


def patria(first=0, race=1, gnosis=0, leaders=(), revive=0, expedition=0,
           colour=(255, 255, 255), hitpoints=1, defence=0):
    body = u32(first) + u32(race) + u32(gnosis) + i32(len(leaders))
    body += b"".join(u32(type_id) + u32(cost) for type_id, cost in leaders)
    return body + u32(revive) + u32(expedition) + bytes(colour) + u32(hitpoints) + u32(defence)


def match_settings(wave_costs=(0,) * 6, name="", floats=(0.0,) * 3, damage_scale_start=0,
                   death_time=0, fade_time=0, victory_points=0, victory_delay=0,
                   tactical_rate=0, second_rate=0, value_b=0, value_a=0, times=(0,) * 4,
                   location_value=0.0, building_value=0.0, summon_rate=0.0, fov=0.0,
                   max_zoom=0.0, min_zoom=0.0, tuning=(0.0,) * 5, buildings_active=1):
    """times: tactical neutralise, victory neutralise, tactical decay, victory decay."""
    body = b"".join(u32(v) for v in wave_costs) + string(name)
    body += b"".join(f32(v) for v in floats)
    body += u32(damage_scale_start) + u32(death_time) + u32(fade_time) + u32(victory_points)
    body += i32(victory_delay) + i32(tactical_rate) + i32(second_rate) + u32(value_b)
    body += u32(value_a) + b"".join(u32(v) for v in times)
    body += b"".join(f32(v) for v in (location_value, building_value, summon_rate, fov,
                                      max_zoom, min_zoom) + tuple(tuning))
    return body + u8(buildings_active)


def unit_type(name="Unit", type_id=1, icon="icon", model="model", stats=tuple(range(1, 13)),
              speed=None):
    """stats: the first twelve base stats in storage order (defence, hit
    points, melee damage, melee speed in ms, melee distance, max morale,
    morale regeneration, ranged damage, ranged speed, ranged distance,
    speed, extra value); distances and speeds in hundredths of a metre.
    speed, when given, replaces the eleventh."""
    if speed is not None:
        stats = tuple(stats[:10]) + (speed,) + tuple(stats[11:])
    stats = b"".join(f32(v) for v in stats)
    return b"".join([
        string(name), string(icon), string(model), string("arrow"), string("fifth"),
        s16(10), s16(1), stats, f32(1.0), f32(1.0), f32(1.0),
        i32(12), i32(0), i32(type_id), f32(0.0),
        f32(1.0), f32(1.0), f32(2.0), f32(0.0), i32(0), f32(30.0),
        i32(0), i32(0), i32(0), i32(0), f32(1.0), i32(0),
        u8(200), u8(100), u8(50), i32(type_id), i32(0), f32(0.0)])


def modifier(modifier_id=1, name="Mod", aura_modifier_id=0, aura_radius=0.0, field20=0,
             item_id=0, health=0.0, harmful=0, dispellable=0, effects=0, icon="", duration=1000.0):
    """duration: milliseconds the modifier lasts; 0 as long as its bearer."""
    stats = b"".join(f32(v) for v in (0.0,) * 6)
    later = b"".join(f32(v) for v in (0.0, 0.0, 0.0, health) + (0.0,) * 8)
    return b"".join([
        u32(modifier_id), u32(0), f32(duration), f32(0.0), string(name), string(icon), string(""),
        u32(0), u32(1), u32(aura_modifier_id), f32(aura_radius), stats, f32(0.0), f32(0.0),
        u8(field20), u32(item_id), later, u32(harmful), boolean(dispellable), u32(effects)])


def ability(ability_id=1, name="Ability", flags=0, modifier_ids=(0, 0, 0), health=0.0,
            health_type="+", shortcut="", description="", value=0, icon="icon"):
    return b"".join([
        u32(ability_id), string(name), string(icon), string("cast"), u32(2),
        string("projectile"), u32(flags), f32(1500.0), b"".join(u32(m) for m in modifier_ids),
        f32(health), u8(ord(health_type)), string("cursor"), string("hit"), f32(20.0),
        f32(5.0), u32(3000), i32(4), i32(5), u8(1), string(""), string(shortcut),
        string(description), i32(value)])


def precaution(kind=1, prec_id=1, name="", cost=0.0, power=0.0, percent_cost=0, targeting=1,
               icon="", description="", values=None):
    """values: eight numbers for an army precaution (f32 but the 6th and 8th, u32), one
    f32 for the others."""
    if values is None:
        values = (0,) * 8 if int(kind) == 1 else (0.0,)
    body = u8(kind) + u32(prec_id) + string(name) + f32(cost) + f32(power)
    body += u8(percent_cost) + u8(targeting) + string(icon) + string(description)
    if int(kind) == 1:
        return body + b"".join(u32(v) if i in (5, 7) else f32(v) for i, v in enumerate(values))
    return body + b"".join(f32(v) for v in values)


def key_text(key, first="", second=""):
    return u32(key) + string(first) + string(second)


def equipped_item(item_id=1, name="", icon="", value=0, text_key=0, modifier_ids=(),
                  ability_id=0, level=0, allowed=(), subtype=0, flags=0, durability=0,
                  duration=0, charm=0.0, factor_a=0.0, factor_b=0.0):
    return b"".join([
        u32(item_id), string(name), string(icon), i32(value), u32(text_key),
        i32(len(modifier_ids)), b"".join(u32(m) for m in modifier_ids),
        u32(ability_id), u32(level), i32(len(allowed)), b"".join(u32(a) for a in allowed),
        u32(subtype), u32(flags), u32(durability), u32(duration),
        f32(charm), f32(factor_a), f32(factor_b)])


def unit_template(template_id=1, second=0, shape="", second_text="", unit_name="",
                  box=(0.0, 0.0, 0.0), scale=0.0):
    return b"".join([u32(template_id), u32(second), string(shape), string(second_text),
                     string(unit_name), b"".join(f32(v) for v in box), f32(scale)])


def upgrade(upgrade_id=1, flags=0, build_time=0, cost=0, armour=0, health=0, values=(0,) * 4,
            level=0, following=(), description="", name=""):
    body = b"".join(u32(v) for v in (upgrade_id, flags, build_time, cost, armour, health))
    body += b"".join(u32(v) for v in values) + i32(level) + i32(len(following))
    return body + b"".join(i32(f) for f in following) + string(description) + string(name)


def match_data_common(patrias=(), texts=("",) * 6, settings=None, regen=(0.0, 0.0),
                      named_modifiers=(), unit_types=(), modifiers=(), abilities=(),
                      precautions=(), key_texts=(), items=(), templates=(),
                      magic=TRAILER_MAGIC, mob_regen=0.0):
    """patrias: (player id, patria record) pairs; the other lists hold records."""
    if not patrias:
        return u32(0)
    body = u32(len(patrias)) + b"".join(u32(pid) + record for pid, record in patrias)
    body += b"".join(string(t) for t in texts)
    body += settings if settings is not None else match_settings()
    body += f32(regen[0]) + f32(regen[1])
    body += u32(len(named_modifiers))
    body += b"".join(string(name) + u32(mid) for name, mid in named_modifiers)
    for records in (unit_types, modifiers, abilities, precautions):
        body += u32(len(records)) + b"".join(records)
    body += i32(len(key_texts)) + b"".join(key_texts)
    body += u32(len(items)) + b"".join(items)
    body += i32(len(templates)) + b"".join(templates)
    return body + u32(magic) + f32(mob_regen)


def pvp_tail(tables=(), level=b"", pathfinding=b""):
    """tables: (player id, upgrade records) pairs; level and pathfinding: blob fields."""
    body = i32(len(tables))
    for player_id, upgrades in tables:
        body += u32(player_id) + i32(len(upgrades)) + b"".join(upgrades)
    return body + (level or blob()) + (pathfinding or blob())


def single_player_tail(first=0, kind=1, icon="", mission=None, spirit=0, hide_chat=0,
                       level=b"", pathfinding=b"", presence=None):
    """mission: (type, value, third value) or None; presence overrides its flag byte."""
    body = u32(first) + u8(kind) + string(icon)
    flag = (1 if mission else 0) if presence is None else int(presence)
    body += u8(flag)
    if flag == 1:
        body += b"".join(u32(v) for v in mission or (0, 0, 0))
    body += u8(spirit) + u8(hide_chat)
    return body + (level or blob()) + (pathfinding or blob())


def default_common(players=2, mission="", magic=TRAILER_MAGIC, description="", waves=""):
    """A plain common body: players patrias of race 1, one unit type, nothing else;
    waves: the first wave costs, "5,10,15" (the others 0)."""
    patrias = [(pid, patria(race=1, expedition=10)) for pid in range(1, int(players) + 1)]
    costs = tuple(int(v) for v in str(waves).split(",") if v)
    settings = match_settings(wave_costs=(costs + (0,) * 6)[:6])
    return match_data_common(patrias=patrias, texts=(mission, "", "", "", "", description),
                             settings=settings, unit_types=[unit_type()], magic=int(magic))


def pvp_match_data(players=2, mission="", magic=TRAILER_MAGIC, level="", compress=0, waves=""):
    """Type 9 for the stand-in's send command."""
    return default_common(players, mission, magic, waves=waves) + pvp_tail(
        level=blob(level, compress=int(compress)))


def single_player_data(mission="", kind=1, icon="", magic=TRAILER_MAGIC, level="", compress=0,
                       description=""):
    """Type 16 for the stand-in's send command: one player."""
    return default_common(1, mission, magic, description) + single_player_tail(
        kind=kind, icon=icon, level=blob(level, compress=int(compress)))


def match_info(seconds=30, unranked=0, local=1, me="Me", opponent="Rival", my_race=1,
               opponent_race=2, my_rating=0, opponent_rating=0, players=2, host=1, port=30000):
    """Type 7: a battle between players offered; player 1 (local by default) is
    me, player 2 the opponent, every one at 127.0.0.1:port (a third and further
    players repeat the opponent); host names the hosting player."""
    def entry(player_id, name, race, rating):
        return (u16(player_id) + user_info(player_id, name, int(rating), int(race)) + u8(1) +
                bytes((127, 0, 0, 1)) * 2 + u16(int(port)))
    records = [entry(1, me, my_race, my_rating)]
    records += [entry(n, opponent, opponent_race, opponent_rating)
                for n in range(2, int(players) + 1)]
    return (u8(0) + u8(int(unranked)) + u16(int(local)) + u16(int(host)) + u32(int(seconds)) +
            u16(len(records)) + b"".join(records))


# --- action points and their verdicts (match-update kinds 0, 2, 3, 4) -----------
# The record's layout is drawn in src/stormgild/gameserver/match/actionPoint.h.
# The fields of a type are keyword arguments named in ACTION_POINT_FIELDS
# (all 0 or empty unless given); "aura" stands for the aura block's four
# fields aura_modifier, aura_radius, aura_apply_on and aura_team.

AURA_FIELDS = [("aura_modifier", "u32"), ("aura_radius", "u32"), ("aura_apply_on", "u8"),
               ("aura_team", "u8")]
_CAPTURE = [("aura_modifier", "u32"), ("aura_radius", "u32"), ("capture_time", "u32"),
            ("aura_apply_on", "u8"), ("aura_team", "u8")]
_DESTRUCTIBLE = [("shape", "shape"), ("max_damage", "u32"), ("defence", "u32"),
                 ("aura_modifier", "u32"), ("aura_radius", "u32"), ("time_limit", "u32"),
                 ("aura_apply_on", "u8"), ("aura_team", "u8")]
ACTION_POINT_FIELDS = {
    0: AURA_FIELDS,
    1: [("interval", "u32"), ("remaining", "u32")] + AURA_FIELDS,
    2: [("player", "u32")] + AURA_FIELDS + [("move_camera", "u8")],
    3: _DESTRUCTIBLE,
    4: _DESTRUCTIBLE,
    5: [("shape", "shape"), ("aura_modifier", "u32"), ("aura_radius", "u32"),
        ("time_limit", "u32"), ("capture_value", "u32"), ("aura_apply_on", "u8"),
        ("aura_team", "u8")],
    6: [("shape", "shape")] + AURA_FIELDS,
    7: [("shape", "shape")] + AURA_FIELDS,
    8: [("shape", "shape"), ("aura_modifier", "u32"), ("aura_radius", "u32"),
        ("hospital_team", "u32"), ("aura_apply_on", "u8"), ("aura_team", "u8")],
    9: _CAPTURE + [("rally_x", "f32"), ("rally_y", "f32")],
    10: _CAPTURE,
    11: [("owner", "u32")] + AURA_FIELDS + [("rally_x", "f32"), ("rally_y", "f32")],
    14: [("civilian_interval", "u32"), ("civilian_count", "u32")],
    15: [("heading", "string"), ("button", "string")],
}


def _shape(name):
    return u8(1) + string(str(name)) if name else u8(0)


_FIELD_ENCODERS = {"u8": u8, "u32": u32, "f32": f32, "shape": _shape,
                   "string": lambda text: string(str(text))}


def activation_rule(ap_id=0, activation=0, range_type=0, range=0.0, spawned_from=0, time=0):
    """A rule record: types 0 and 3 a range (and the spawned-from id for
    range type 3), 1 a time, 2 the spawned-from id and a time, others no more."""
    body = u32(ap_id) + u32(activation)
    if int(activation) in (0, 3):
        body += u32(range_type) + f32(range)
        if int(range_type) == 3:
            body += u32(spawned_from)
    elif int(activation) == 1:
        body += u32(time)
    elif int(activation) == 2:
        body += u32(spawned_from) + u32(time)
    return body


def action_point(ap_type=0, ap_id=1, x=0.0, y=0.0, height=0.0, name="", splash="", option=0,
                 voice="", speaker=0, speaker_name="", rotation="", scale="", rule=None,
                 show_building=1, magic=ACTION_POINT_MAGIC, fields=None, rule_type=None,
                 rule_range_type=0, rule_range=0.0, rule_from=0, rule_time=0, **type_fields):
    """An action point record. rule: a rule record's bytes, or rule_type and
    the rule_* values build one (naming this point); none without either.
    fields: the type's fields as bytes, else built from type_fields. A
    field the type does not have is refused."""
    known = dict(ACTION_POINT_FIELDS.get(int(ap_type), []))
    unknown = set(type_fields) - set(known)
    if unknown:
        raise ValueError("type %s has no field %s" % (ap_type, ", ".join(sorted(unknown))))
    if rule is None and rule_type is not None:
        rule = activation_rule(ap_id, rule_type, rule_range_type, rule_range, rule_from,
                               rule_time)
    if fields is None:
        fields = b"".join(_FIELD_ENCODERS[kind](type_fields.get(field, "" if kind in (
            "shape", "string") else 0)) for field, kind in ACTION_POINT_FIELDS.get(int(ap_type), []))
    texts = [string(str(text)) for text in (name, splash)]
    return b"".join([
        u32(magic), u32(ap_type), u32(ap_id), f32(x), f32(y), f32(height), texts[0], texts[1],
        u8(option), string(str(voice)), u8(speaker), string(str(speaker_name)),
        string(str(rotation)), string(str(scale)), u32(1) + rule if rule else u32(0),
        u8(show_building), fields])


def action_point_info(**fields):
    """Type 24, kind 0: one action point record (action_point's arguments)."""
    return u32(0) + action_point(**fields)


def _verdict(kind):
    def body(ap_id=0):
        return u32(kind) + u32(ap_id)
    return body


def match_start():
    """Type 24, kind 22: the battle starts."""
    return u32(22)


BODIES = {
    "match_info": (7, match_info),
    "login_response": (2, login_response),
    "account_response": (40, account_response),
    "logout": (3, empty),
    "match_cancel": (6, match_cancel),
    "hole_punch": (10, hole_punch),
    "hole_punch_init": (11, hole_punch_init),
    "version_mismatch": (12, empty),
    "connect_failed": (13, empty),
    "server_shutdown": (14, empty),
    "request_error": (26, request_error),
    "proxy": (28, proxy),
    "customize": (35, customize),
    "single_sign_on": (38, single_sign_on),
    "match_accept": (41, empty),
    "single_player_list": (19, single_player_list),
    "patria_data": (20, patria_data),
    "player_info": (22, player_info),
    "match_update": (24, match_update),
    "medal_data": (44, medal_data),
    "user_medals": (45, user_medal_list),

    "action_point_info": (24, action_point_info),
    "action_point_activated": (24, _verdict(2)),
    "action_point_failed": (24, _verdict(3)),
    "action_point_completed": (24, _verdict(4)),
    "match_start": (24, match_start),

    "pvp_match_data": (9, pvp_match_data),
    "single_player_data": (16, single_player_data),
}


# --- message bodies, client to server --------------------------------------


class Reader:
    """Reads fields from a body; running past its end raises ValueError."""

    def __init__(self, body):
        self.body = body
        self.at = 0

    def take(self, count):
        if self.at + count > len(self.body):
            raise ValueError("body too short")
        data = self.body[self.at:self.at + count]
        self.at += count
        return data

    def u16(self):
        return struct.unpack(">H", self.take(2))[0]

    def u32(self):
        return struct.unpack(">I", self.take(4))[0]

    def string(self):
        return self.take(self.u16()).decode("utf-8", "replace")


# The client's match-state parts (type 23) by their u32 kind, for the
# server's event lines.
MATCH_STATE_PARTS = {
    0: "ActivationStateChanged", 2: "MatchAssemblySetup", 3: "PveRequestReinforcements",
    4: "PveSurrender", 5: "BuildingStateChanged", 6: "TimeHasExceeded", 7: "LootPickedUp",
    8: "UnitEnterHospital", 9: "PrecautionRequest", 10: "WaveSpawnRequest",
    11: "LeaderSpawnRequest", 12: "UnitKilled", 13: "StrategicLocationState",
    14: "UnitReviveRequest", 15: "MatchStartRequest", 16: "PlayerReady",
    18: "RequestSummon", 19: "RequestResurrect", 20: "MindControlRequest",
    21: "StrategicLocationUpgradeRequest", 22: "StrategicLocationCancelRequest",
    23: "PeerTimeout",
}


# The fields of the battle objects' reports, decoded for the event line:
# (name, struct format) in wire order after the kind.
MATCH_STATE_FIELDS = {
    0: (("ap", ">I"), ("reason", ">I"), ("value", ">I")),
    5: (("ap", ">I"), ("squad", ">I"), ("state", ">I")),
    6: (("ap", ">I"),),
    7: (("ap", ">I"), ("value", ">I")),
    8: (("squad", ">I"),),
    9: (("precaution", ">I"), ("target", ">I")),
    13: (("ap", ">I"), ("state", ">I"), ("squad", ">i")),
}


def match_state_part(body):
    """The name of a match-state message's part ("kind <n>" for one not
    known), followed for the reports of MATCH_STATE_FIELDS by their fields
    ("ActivationStateChanged ap=7 reason=4 value=0"); ValueError for a body
    too short to hold its kind or those fields."""
    reader = Reader(body)
    kind = reader.u32()
    words = [MATCH_STATE_PARTS.get(kind, "kind %d" % kind)]
    for name, layout in MATCH_STATE_FIELDS.get(kind, ()):
        words.append("%s=%d" % (name, struct.unpack(layout, reader.take(4))[0]))
    return " ".join(words)


def read_login(body):
    """The fields of a LoginMessage (type 1) up to the client's UDP port."""
    reader = Reader(body)
    reader.u16(), reader.u16()
    build = reader.u16()
    user, password = reader.string(), reader.string()
    address = ".".join(str(octet) for octet in reader.take(4))
    return {"build": build, "user": user, "password": password, "address": address,
            "port": reader.u16()}


def read_unit_killed(body):
    """The fields of a match-state message (type 23) of kind 12, a unit's
    death; None for another kind. Causes: 1 by a unit (killer unit and
    squad), 2 by an ability (killer squad, ability), 3 by a modifier
    (modifier), 4 and 5 nothing more, 0 nothing at all."""
    reader = Reader(body)
    if reader.u32() != 12:
        return None
    fields = {"cause": reader.u32()}
    if fields["cause"] == 0:
        return fields
    fields["unit"], fields["squad"] = reader.u32(), reader.u32()
    fields["x"], fields["y"] = struct.unpack(">ff", reader.take(8))
    extra = {1: ("killer", "killersquad"), 2: ("killersquad", "ability"), 3: ("modifier",)}
    for name in extra.get(fields["cause"], ()):
        fields[name] = reader.u32()
    return fields

