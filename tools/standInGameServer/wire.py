"""The game server's wire format: field encodings, frames and message bodies.

Field encodings (all integers big-endian): u8, bool (1 byte), u16, u32,
i32, f32 (IEEE bits as a u32), string (u16 length + bytes, no terminator).
Frame: u16 magic 33, u8 type, u32 body length, body.

BODIES maps a message name to (type, builder); a builder takes the message's
fields as keyword arguments (texts as str, numbers as int) with defaults for
every field, and returns the body bytes. Add a message by writing its builder
and one BODIES entry; `send <name> key=value ...` on the control channel then
sends it.
"""

import struct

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


def frame(message_type, body):
    return HEADER.pack(FRAME_MAGIC, message_type, len(body)) + body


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


def s16(value):
    return struct.pack(">h", int(value))


def i32(value):
    return struct.pack(">i", int(value))


def items(text):
    return [item for item in str(text).split(",") if item]


def patria_data(race=1, second=0, rating=0, bonus=0, fifth=0, sixth=0, flags=0, tutorial=0,
                quest_tab=0):
    """Type 20."""
    return b"".join([u32(race), u32(second), u32(rating), u32(bonus), u32(fifth), u8(sixth),
                     u32(flags), u32(tutorial), u8(quest_tab)])


def medal(medal_id, first="", second="", third="", flag=0, kind=1):
    return u32(medal_id) + string(first) + string(second) + string(third) + u8(flag) + u8(kind)


def medal_data(ids="", count=None):
    """Type 44: one medal per id, its texts "medal<id> a/b/c", kind 1."""
    medals = [medal(int(m), "medal%s a" % m, "medal%s b" % m, "medal%s c" % m) for m in items(ids)]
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
    """objectives: (first, second, third, value) in their meaning; the wire carries the
    third text before the second."""
    body = u32(quest_id) + u8(spirit) + string(title) + string(description)
    body += s8(len(objectives)) + b"".join(string(a) + string(c) + string(b) + u32(v)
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


BODIES = {
    "login_response": (2, login_response),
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


def read_login(body):
    """The fields of a LoginMessage (type 1) up to the client's UDP port."""
    reader = Reader(body)
    reader.u16(), reader.u16()
    build = reader.u16()
    user, password = reader.string(), reader.string()
    address = ".".join(str(octet) for octet in reader.take(4))
    return {"build": build, "user": user, "password": password, "address": address,
            "port": reader.u16()}
