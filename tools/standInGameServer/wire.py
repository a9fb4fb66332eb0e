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
