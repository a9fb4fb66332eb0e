#!/usr/bin/env python3
"""A stand-in game server for tests: TLS (or plain TCP) frames and UDP.

Start:   gameserver.py --cert server.pem --key server.key   (or --plain)
         [--account]
It listens on 127.0.0.1 at a free TCP port and opens one UDP socket, then
prints "READY <tcp port> <udp port>". It serves one client at a time; a new
connection replaces the old one once its TLS handshake is done. Each
handshake runs on a thread of its own and is given up after
HANDSHAKE_SECONDS: a peer that connects and stays silent blocks no other.

Control channel: one command per line on standard input, each answered on
standard output by "OK [value]" or "ERROR <reason>". Events are printed as
lines of their own as they happen:
  CONNECTED <host>:<port>      a client connected
  STALLED <host>:<port>        a client connected while stalling (below)
  DISCONNECTED                 the client's connection ended
  FRAME <type> <hex body>      a frame from the client
  MATCHSTATE <part> [k=v ...]  after the FRAME line of a match-state message
                               (type 23): its part's name ("PeerTimeout"),
                               for the action points' reports their fields
                               ("ActivationStateChanged ap=7 reason=4 value=0")
  UNITKILLED cause=<c> unit=<id> squad=<id> x=<x> y=<y> [killer=.. killersquad=..]
                               follows the MATCHSTATE line of a match-state
                               message of kind 12, decoded
  UDP <local port> <host>:<port> <hex>   a datagram to one of our UDP sockets
  MATCHPHASE <phase>           the match being played (below) entered a phase:
                               offered, setup, then those of its description
                               (the mission: assembly, running, waypoint,
                               captured, completed, resolution)
  MATCHERROR <text>            after the MATCHSTATE line of a part the match
                               refused: cut, unknown, out of order or wrong
  MATCHNOTE <text>             a part the match let pass

Commands:
  send <message> [key=value ...]  sends a message of wire.BODIES now
  frame <type> <hex body>         sends any frame now
  bytes <hex>                     sends raw bytes now (a broken frame)
  close                           ends the client's connection
  udp <host>:<port> <hex> [from=<udp port>]   sends a datagram
  udp-client [count=1] [hex=5000] [from=<udp port>]
                                  sends datagrams to the client's UDP port
                                  (from its last login) at its address
  udp-open [host]                 opens another UDP socket: "OK <port>"
  on <type> <action> [; <action> ...]
                                  the canned replies to the next frame of
                                  that type: each frame takes the next set
                                  given for its type; the last set repeats
  clear <type>                    forgets the canned replies of a type
  deaf on|off                     while on, the client's frames are left
                                  unread (after the one being read)
  rcvbuf <bytes>                  the receive buffer of connections accepted
                                  from now on
  stall on|off                    while on, a new connection is accepted and
                                  never answered: no TLS handshake, no
                                  frames; what the client sends is read and
                                  dropped
  play [seed=<n>] [port=<n>]      plays the mission of matchplayer.py with the
                                  client as its player 1: sends its match
                                  information and data now, then answers
                                  the client's match-state parts
  dialogue                        sends a dialogue line of the match's first
                                  squad of player 1 (a splash "[<squad id>]
                                  ..."); a DIALOGUE squad <id> line tells it
  match                           "OK <phase> awaiting=<what>" of the match
                                  being played ("OK none" without one)
  say <text>                      prints the text as an event line: after
                                  the actions before it in an "on" list, it
                                  tells that they are done
  quit                            ends the server
An action is any of the "send", "frame", "bytes", "close", "udp-client",
"say" commands, or "sleep <ms>". Values are URL-quoted ("%20" for a blank).

With --account the server plays a whole game server for demonstration
accounts (account.py): any user name and password logs in, and the account's
records, army and world maps follow; requests for the maps and account
registrations are answered too. A name registered meanwhile, or one that
starts with "new", first makes its home island. Canned replies given for a type take its
place. The event lines of a login or registration then name the user but
withhold the bytes, which carry the password.

--lobby-flags (or the environment's THAUM_STANDIN_LOBBY_FLAGS, which reaches
the server through ./run.sh's launcher) sets the lobby's feature locks in
the account's patria data.
"""

import argparse
import os
import socket
import ssl
import sys
import threading
import time
import urllib.parse

import account
import matchplayer
import wire


# The longest a new connection may take over its TLS handshake.
HANDSHAKE_SECONDS = 30


class StandInServer:
    def __init__(self, context):
        self.context = context
        self.lock = threading.RLock()
        self.output = threading.Lock()
        self.client = None
        self.client_address = None
        self.client_udp_port = 0
        self.replies = {}
        self.account = None
        self.match = None
        self.stalling = False
        self.hearing = threading.Event()
        self.hearing.set()
        self.listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        self.listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        self.listener.bind(("127.0.0.1", 0))
        self.listener.listen(4)
        self.udp = {}
        self.first_udp = self.open_udp("127.0.0.1")

    # --- output --------------------------------------------------------------

    def say(self, line):
        with self.output:
            sys.stdout.write(line + "\n")
            sys.stdout.flush()

    # --- TCP -----------------------------------------------------------------

    def accept_loop(self):
        while True:
            connection, address = self.listener.accept()
            if self.stalling:
                self.say("STALLED %s:%d" % address)
                threading.Thread(target=self.ignore, args=(connection,), daemon=True).start()
                continue
            # Each peer's handshake on a thread of its own: a peer that
            # connects and says nothing holds up no later login.
            threading.Thread(target=self.serve, args=(connection, address), daemon=True).start()

    def serve(self, connection, address):
        """A new connection: its TLS handshake, within HANDSHAKE_SECONDS,
        then it becomes the client (replacing the one before)."""
        if self.context:
            try:
                connection.settimeout(HANDSHAKE_SECONDS)
                connection = self.context.wrap_socket(connection, server_side=True)
                connection.settimeout(None)
            except (ssl.SSLError, OSError):
                connection.close()
                return
        with self.lock:
                self.drop_client()
                self.client, self.client_address = connection, address
        self.say("CONNECTED %s:%d" % address)
        self.read_loop(connection)

    def ignore(self, connection):
        """Reads whatever comes until the client gives up; answers nothing."""
        try:
            while connection.recv(4096):
                pass
        except OSError:
            pass
        connection.close()

    def drop_client(self):
        if self.client:
            try:
                self.client.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass
            self.client.close()
            self.client = None

    def read_loop(self, connection):
        try:
            while True:
                self.hearing.wait()
                magic, message_type, length = wire.HEADER.unpack(
                    wire.read_exactly(connection, wire.HEADER.size))
                body = wire.read_exactly(connection, length) if length else b""
                self.say("FRAME %d %s" % (message_type, self.describe(message_type, body)))
                if message_type == 1:
                    self.note_login(body)
                elif message_type == 23:
                    self.note_match_state(body)
                    if message_type not in self.replies:
                        self.play_state(body)
                self.reply(message_type)
                if self.account:
                    self.answer_as_account(message_type, body)
        except (ConnectionError, OSError, ValueError):
            pass
        with self.lock:
            if self.client is connection:
                self.client = None
                self.say("DISCONNECTED")

    def describe(self, message_type, body):
        """A frame's body for the event line: its bytes in hex, but with
        --account no password of a login or registration."""
        if not self.account or message_type not in (1, 39):
            return body.hex()
        try:
            name = wire.read_login(body)["user"] if message_type == 1 else \
                wire.Reader(body).string()
        except ValueError:
            name = "?"
        return "%s user=%s (%d bytes withheld)" % (
            "login" if message_type == 1 else "registration", urllib.parse.quote(name), len(body))

    def answer_as_account(self, message_type, body):
        try:
            with self.lock:
                if message_type in self.replies:
                    return
                frames = self.account.login(body) if message_type == 1 else \
                    self.account.answer(message_type, body)
        except ValueError:  # a body cut short: no answer
            return
        self.flush_match_events()
        try:
            for data in frames:
                self.send_bytes(data)
        except RuntimeError:  # the client has gone meanwhile
            pass

    def current_match(self):
        """The match played: one started by "play", else the account's."""
        return self.match or (self.account.match if self.account else None)

    def flush_match_events(self):
        match = self.current_match()
        if match:
            while match.events:
                self.say(match.events.pop(0))

    def play_state(self, body):
        """A match-state part handed to the match being played."""
        match = self.current_match()
        if not match:
            return
        with self.lock:
            try:
                frames = match.receive(1, body)
            except Exception as problem:  # a fault of the description: reported, not fatal
                frames = []
                self.say("MATCHERROR the stand-in failed: %r" % (problem,))
        self.flush_match_events()
        try:
            for _, data in frames:
                self.send_bytes(data)
        except RuntimeError:
            pass

    def note_match_state(self, body):
        try:
            self.say("MATCHSTATE %s" % wire.match_state_part(body))
        except ValueError:
            self.say("MATCHSTATE malformed")
            return
        try:
            killed = wire.read_unit_killed(body)
        except ValueError:
            self.say("UNITKILLED malformed")
            return
        if killed is not None:
            self.say("UNITKILLED " + " ".join(
                "%s=%s" % (k, ("%g" % v) if isinstance(v, float) else v) for k, v in killed.items()))

    def note_login(self, body):
        try:
            self.client_udp_port = wire.read_login(body)["port"]
        except ValueError:
            pass

    def send_bytes(self, data):
        with self.lock:
            if not self.client:
                raise RuntimeError("no client")
            self.client.sendall(data)

    # --- UDP -----------------------------------------------------------------

    def open_udp(self, host):
        udp = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        udp.bind((host, 0))
        port = udp.getsockname()[1]
        self.udp[port] = udp
        threading.Thread(target=self.udp_loop, args=(udp, port), daemon=True).start()
        return port

    def udp_loop(self, udp, port):
        while True:
            data, source = udp.recvfrom(2048)
            self.say("UDP %d %s:%d %s" % (port, source[0], source[1], data.hex()))

    def udp_socket(self, options):
        return self.udp[int(options.get("from", self.first_udp))]

    # --- commands --------------------------------------------------------------

    def reply(self, message_type):
        with self.lock:
            sets = self.replies.get(message_type)
            if not sets:
                return
            actions = sets.pop(0) if len(sets) > 1 else sets[0]
        for action in actions:
            self.run(action)

    def run(self, line):
        words = line.split()
        name, args = words[0], words[1:]
        options = dict(urllib.parse.unquote(arg).split("=", 1) for arg in args if "=" in arg)
        plain = [urllib.parse.unquote(arg) for arg in args if "=" not in arg]
        handler = getattr(self, "do_" + name.replace("-", "_"), None)
        if not handler:
            raise RuntimeError("unknown command " + name)
        return handler(plain, options, line)

    def do_send(self, plain, options, line):
        message_type, builder = wire.BODIES[plain[0]]
        fields = {key: (value if not value.lstrip("-").isdigit() else int(value))
                  for key, value in options.items()}
        self.send_bytes(wire.frame(message_type, builder(**fields)))

    def do_frame(self, plain, options, line):
        body = bytes.fromhex(plain[1]) if len(plain) > 1 else b""
        self.send_bytes(wire.frame(int(plain[0]), body))

    def do_bytes(self, plain, options, line):
        self.send_bytes(bytes.fromhex(plain[0]))

    def do_close(self, plain, options, line):
        with self.lock:
            if self.client:
                self.drop_client()
                self.say("DISCONNECTED")

    def do_udp(self, plain, options, line):
        host, port = plain[0].rsplit(":", 1)
        self.udp_socket(options).sendto(bytes.fromhex(plain[1]), (host, int(port)))

    def do_udp_client(self, plain, options, line):
        with self.lock:
            host, port = self.client_address[0], self.client_udp_port
        data = bytes.fromhex(options.get("hex", "5000"))
        for _ in range(int(options.get("count", 1))):
            self.udp_socket(options).sendto(data, (host, port))

    def do_udp_open(self, plain, options, line):
        return self.open_udp(plain[0] if plain else "127.0.0.1")

    def do_sleep(self, plain, options, line):
        time.sleep(int(plain[0]) / 1000.0)

    def do_on(self, plain, options, line):
        message_type = int(line.split()[1])
        rest = line.split(None, 2)[2] if len(line.split()) > 2 else ""
        actions = [action.strip() for action in rest.split(";") if action.strip()]
        with self.lock:
            self.replies.setdefault(message_type, []).append(actions)

    def do_deaf(self, plain, options, line):
        if plain[0] == "on":
            self.hearing.clear()
        else:
            self.hearing.set()

    def do_rcvbuf(self, plain, options, line):
        self.listener.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, int(plain[0]))

    def do_stall(self, plain, options, line):
        self.stalling = plain[0] == "on"

    def do_clear(self, plain, options, line):
        with self.lock:
            self.replies.pop(int(plain[0]), None)

    def do_play(self, plain, options, line):
        description = dict(matchplayer.MISSION, clients=[1])
        self.match = matchplayer.MatchPlayer(description, seed=int(options.get("seed", 0)),
                                             port=int(options.get("port", 30000)))
        frames = self.match.start()
        self.flush_match_events()
        for _, data in frames:
            self.send_bytes(data)

    def do_match(self, plain, options, line):
        match = self.current_match()
        return "%s awaiting=%s" % (match.phase, match.awaiting().replace(" ", "-")) \
            if match else "none"

    def do_dialogue(self, plain, options, line):
        match = self.current_match()
        if not match:
            raise ValueError("no match")
        frames = match.dialogue()
        self.flush_match_events()
        for _, data in frames:
            self.send_bytes(data)

    def do_say(self, plain, options, line):
        self.say(" ".join(plain))

    def do_quit(self, plain, options, line):
        self.say("OK")
        sys.exit(0)


def main():
    parser = argparse.ArgumentParser(description="A stand-in game server for tests.")
    parser.add_argument("--cert", help="the server's certificate (PEM)")
    parser.add_argument("--key", help="the server's private key (PEM)")
    parser.add_argument("--plain", action="store_true", help="plain TCP instead of TLS")
    parser.add_argument("--account", action="store_true",
                        help="let any login in to the demonstration account")
    parser.add_argument("--lobby-flags", type=int,
                        default=int(os.environ.get("THAUM_STANDIN_LOBBY_FLAGS", "0")),
                        help="the feature locks of the account's patria data (default: "
                             "$THAUM_STANDIN_LOBBY_FLAGS, else 0)")
    options = parser.parse_args()
    context = None
    if not options.plain:
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(options.cert, options.key)
    server = StandInServer(context)
    if options.account:
        server.account = account.DemoAccounts(options.lobby_flags)
    threading.Thread(target=server.accept_loop, daemon=True).start()
    server.say("READY %d %d" % (server.listener.getsockname()[1], server.first_udp))
    for line in sys.stdin:
        line = line.strip()
        if not line:
            continue
        try:
            value = server.run(line)
            server.say("OK" if value is None else "OK %s" % value)
        except SystemExit:
            raise
        except Exception as error:  # the test sees the reason and goes on
            server.say("ERROR %s" % error)


if __name__ == "__main__":
    main()
