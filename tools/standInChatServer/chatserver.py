#!/usr/bin/env python3
"""A stand-in chat server for the client's tests (Python standard library only).

It speaks the chat protocol over plain TCP: frames of a five-byte header
(u16 declared size, u16 version 5, u8 type) and a body laid out by the type,
integers big-endian, strings as u16 length + bytes, blocks as u32 length +
bytes. It answers the login with a challenge, checks the response as the
chat server does:

    hash     = upper-hex SHA-1 of the password's UTF-16 code units cut to bytes
    response = SHA-256 of (user name + upper-hex challenge + hash)

and then sends what the test scripts. It is written from the protocol's
description, independently of the client's code.

Usage: chatserver.py WORLD.json
  WORLD.json: {"accounts": {"name": "password", ...},
               "anyAccount": true (optional: every user name and password
                                   logs in, the response goes unchecked),
               "challenge": "0123abcd" (optional, hexadecimal),
               "welcome": [op, ...],   ops sent after a successful login;
                                       "$user" in their texts stands for the
                                       user who logged in
               "receiveBuffer": n}     (optional) the receive buffer of the
                                       client's connection, in bytes
Prints "PORT <n>" once listening on 127.0.0.1. Then every line read on
standard input is one op (JSON) sent to the connected client at once, and
every frame the client sends is reported on standard output as one line of
tab-separated fields:
    LOGIN-REQUEST | LOGIN ok|refused <user> | STATUS <status> <argument> |
    CHANNEL <id> <text> | PRIVATE <name> <text> | COMMAND <code> <args...> |
    ADMIN <code> <args...> | ANNOUNCE <text> | CLOSED
The server echoes channel messages and announcements to the client as the
chat server does (the sender is the logged-in user).

Ops: {"op": "loginOk", "avatar": s, "flags": [a, b, c, d]} (no flags: the
flags byte is 0), {"op": "loginRefused"}, {"op": "users", "users": [user]},
{"op": "status", "user": user}, {"op": "ignored"|"friends", "ids": [n]},
{"op": "friend", "operation": n, "id": n}, {"op": "channels",
"channels": [[id, name]]}, {"op": "join", "id": n, "name": s}, {"op": "leave",
"id": n}, {"op": "members", "id": n, "ids": [n]}, {"op": "member",
"channel": n, "user": n, "joined": n}, {"op": "say", "channel": n,
"text": s, "sender": s}, {"op": "tell", "name": s, "text": s},
{"op": "announce", "text": s}, {"op": "system", "text": s},
{"op": "raw", "hex": s}, {"op": "close"}, {"op": "flood", "count": n,
"frame": op} (the op's frame n times over, as fast as the client takes
them), {"op": "stopReading"} (the session reads no further frame after the
one it is reading: what the client sends stays unread), {"op":
"awaitDelivery"} (waits, at most a minute, until the client's system has
acknowledged every byte sent so far, so that they are in the client's
socket, and reports "DELIVERED <bytes still unacknowledged>")
user = {"id": n, "name": s, "status": n, "flags": n, "roles": n, "race": n}
"""

import fcntl
import hashlib
import json
import os
import socket
import struct
import sys
import termios
import threading
import time

# The field encodings are those of the game server's wire format.
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..",
                                "standInGameServer"))
from wire import Reader, string  # noqa: E402

VERSION = 5


def frame(msg_type, body, declared=0):
    return struct.pack(">HHB", declared & 0xFFFF, VERSION, msg_type) + body


def status(kind, payload=b""):
    return frame(2, struct.pack(">H", kind) + payload, 10)


def user_record(user):
    return (struct.pack(">I", user["id"]) + string(user["name"]) +
            struct.pack(">HIIB", user.get("status", 1), user.get("flags", 0),
                        user.get("roles", 0), user.get("race", 1)))


def id_list(ids):
    return struct.pack(">I", len(ids)) + b"".join(struct.pack(">I", i) for i in ids)


def encode(op):
    """The frame bytes of one scripted op."""
    kind = op["op"]
    if kind == "loginOk":
        flags = op.get("flags")
        tail = b"\x01" + bytes(flags) if flags else b"\x00"
        return status(1, string(op.get("avatar", "")) + tail)
    if kind == "loginRefused":
        return status(2)
    if kind == "users":
        users = op["users"]
        return status(3, struct.pack(">I", len(users)) + b"".join(user_record(u) for u in users))
    if kind == "status":
        return status(4, user_record(op["user"]))
    if kind in ("ignored", "friends"):
        return status(5 if kind == "ignored" else 11, id_list(op["ids"]))
    if kind == "friend":
        return status(12, struct.pack(">BI", op["operation"], op["id"]))
    if kind == "channels":
        channels = op["channels"]
        return status(6, struct.pack(">I", len(channels)) +
                      b"".join(struct.pack(">I", c[0]) + string(c[1]) for c in channels))
    if kind == "join":
        return status(7, struct.pack(">I", op["id"]) + string(op["name"]))
    if kind == "leave":
        return status(8, struct.pack(">I", op["id"]))
    if kind == "members":
        return status(9, struct.pack(">I", op["id"]) + id_list(op["ids"]))
    if kind == "member":
        return status(10, struct.pack(">IIB", op["channel"], op["user"], op["joined"]))
    if kind == "say":
        return frame(3, struct.pack(">H", op["channel"]) + string(op["text"]) + string(op["sender"]))
    if kind == "tell":
        return frame(4, string(op["name"]) + string(op["text"]))
    if kind in ("announce", "system"):
        return frame(7 if kind == "announce" else 8, string(op["text"]))
    if kind == "raw":
        return bytes.fromhex(op["hex"])
    raise ValueError("unknown op " + kind)


def password_hash(password):
    units = password.encode("utf-16-le")
    low_bytes = bytes(units[i] for i in range(0, len(units), 2))
    return hashlib.sha1(low_bytes).hexdigest().upper()


def with_user(value, user):
    """value with "$user" in every text replaced by the user's name."""
    if isinstance(value, str):
        return value.replace("$user", user)
    if isinstance(value, list):
        return [with_user(v, user) for v in value]
    if isinstance(value, dict):
        return {k: with_user(v, user) for k, v in value.items()}
    return value


def report(*fields):
    print("\t".join(str(f) for f in fields), flush=True)


class SocketReader(Reader):
    """Reads the fields of client frames straight from the socket: a chat
    frame carries no length, only its type's layout says where it ends."""

    def __init__(self, conn):
        super().__init__(b"")
        self.conn = conn

    def take(self, count):
        data = b""
        while len(data) < count:
            chunk = self.conn.recv(count - len(data))
            if not chunk:
                raise EOFError
            data += chunk
        return data

    def block(self):
        return self.take(self.u32())


class Session:
    def __init__(self, conn, world):
        self.conn = conn
        self.world = world
        self.lock = threading.Lock()
        self.challenge = bytes.fromhex(world.get("challenge", "")) or os.urandom(16)
        self.user = ""
        self.reading = threading.Event()
        self.reading.set()

    def send(self, data):
        with self.lock:
            self.conn.sendall(data)

    def run(self):
        reader = SocketReader(self.conn)
        try:
            while True:
                self.reading.wait()
                reader.u16()  # the declared size
                if reader.u16() != VERSION:
                    report("BAD-VERSION")
                    return
                self.handle(reader.take(1)[0], reader)
        except (EOFError, ConnectionError):
            report("CLOSED")

    def handle(self, msg_type, reader):
        if msg_type == 1:
            report("LOGIN-REQUEST")
            self.send(frame(9, struct.pack(">I", len(self.challenge)) + self.challenge, 6))
        elif msg_type == 10:
            self.check_login(reader.string(), reader.block())
        elif msg_type == 2:
            kind = reader.u16()
            if kind == 4:
                report("STATUS", reader.u16(), reader.u32())
        elif msg_type == 3:
            channel, text = reader.u16(), reader.string()
            report("CHANNEL", channel, text)
            self.send(encode({"op": "say", "channel": channel, "text": text, "sender": self.user}))
        elif msg_type == 4:
            report("PRIVATE", reader.string(), reader.string())
        elif msg_type in (5, 6):
            code, count = reader.u16(), reader.u16()
            args = [reader.string() if msg_type == 5 else reader.u32() for _ in range(count)]
            report("COMMAND" if msg_type == 5 else "ADMIN", code, *args)
        elif msg_type == 7:
            text = reader.string()
            report("ANNOUNCE", text)
            self.send(encode({"op": "announce", "text": text}))
        else:
            report("UNKNOWN", msg_type)

    def check_login(self, user, digest):
        password = self.world.get("accounts", {}).get(user)
        expected = None
        if password is not None:
            text = user + self.challenge.hex().upper() + password_hash(password)
            expected = hashlib.sha256(text.encode("utf-8")).digest()
        if self.world.get("anyAccount"):
            expected = digest
        if digest != expected:
            report("LOGIN", "refused", user)
            self.send(encode({"op": "loginRefused"}))
            return
        self.user = user
        report("LOGIN", "ok", user)
        for op in self.world.get("welcome", [{"op": "loginOk", "avatar": user}]):
            self.send(encode(with_user(op, user)))


def unacknowledged(conn):
    """Bytes sent on conn that the peer's system has not acknowledged yet
    (the socket's output queue: SIOCOUTQ, the same request as TIOCOUTQ)."""
    answer = fcntl.ioctl(conn.fileno(), termios.TIOCOUTQ, struct.pack("i", 0))
    return struct.unpack("i", answer)[0]


def await_delivery(conn, limit_seconds=60.0):
    """Bytes still unacknowledged once all are, or the limit has passed."""
    give_up = time.monotonic() + limit_seconds
    left = unacknowledged(conn)
    while left > 0 and time.monotonic() < give_up:
        time.sleep(0.001)
        left = unacknowledged(conn)
    return left


def control(state):
    """Sends each op read on standard input to the current session."""
    for line in sys.stdin:
        line = line.strip()
        if not line:
            continue
        op = json.loads(line)
        session = state.get("session")
        if session is None:
            report("NO-CLIENT", op["op"])
            continue
        if op["op"] == "close":
            session.conn.shutdown(socket.SHUT_RDWR)
            continue
        if op["op"] == "stopReading":
            session.reading.clear()
            report("STOPPED-READING")
            continue
        if op["op"] == "flood":
            data = encode(op["frame"])
            for _ in range(op["count"]):
                session.send(data)
            report("FLOODED", op["count"])
            continue
        if op["op"] == "awaitDelivery":
            report("DELIVERED", await_delivery(session.conn))
            continue
        session.send(encode(op))
    os._exit(0)  # the test closed our input: its run is over


def main():
    with open(sys.argv[1], encoding="utf-8") as world_file:
        world = json.load(world_file)
    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    if "receiveBuffer" in world:  # accepted connections take it over
        listener.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, world["receiveBuffer"])
    listener.bind(("127.0.0.1", 0))
    listener.listen(4)
    state = {}
    threading.Thread(target=control, args=(state,), daemon=True).start()
    report("PORT", listener.getsockname()[1])
    while True:
        conn, _ = listener.accept()
        state["session"] = Session(conn, world)
        state["session"].run()
        conn.close()


if __name__ == "__main__":
    main()
