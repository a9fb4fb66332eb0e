#!/usr/bin/env python3
"""A network peer for the TCP, HTTP and server query tests, on 127.0.0.1
(tests/game/net/).

  netPeer.py tcp-server    listens on a port of its own, prints "PORT <n>",
                           then "ACCEPTED" for its one connection
  netPeer.py tcp-client N  connects to port N, prints "CONNECTED"
  netPeer.py udp           a datagram socket on a port of its own, prints
                           "PORT <n>", then "DGRAM <hex>" for each datagram

Commands on standard input, one a line:
  send <hex>               sends the bytes on the connection
  close                    closes the connection ("CLOSED")
  pack <format> <v>...     prints "PACKED <hex>" of struct.pack(format, v...);
                           a value that is no integer is packed as its bytes
The TCP modes print "GOT <hex>" for each run of bytes received and "EOF" when
the other end closes. The peer ends when its standard input ends.
"""
import os
import selectors
import socket
import struct
import sys


def say(line):
    sys.stdout.write(line + "\n")
    sys.stdout.flush()


def pack(words):
    values = []
    for word in words[1:]:
        try:
            values.append(int(word, 0))
        except ValueError:
            values.append(word.encode("latin-1"))
    return struct.pack(words[0], *values).hex()


def command(words, conn, selector):
    if not words:
        return conn
    if words[0] == "send":
        conn.sendall(bytes.fromhex(words[1]))
    elif words[0] == "close":
        try:
            selector.unregister(conn)
        except KeyError:
            pass
        conn.close()
        say("CLOSED")
    elif words[0] == "pack":
        say("PACKED " + pack(words[1:]))
    return conn


def main():
    mode = sys.argv[1]
    selector = selectors.DefaultSelector()
    conn = None
    listener = None
    if mode == "tcp-server":
        listener = socket.socket()
        listener.bind(("127.0.0.1", 0))
        listener.listen(1)
        selector.register(listener, selectors.EVENT_READ, "accept")
        say("PORT %d" % listener.getsockname()[1])
    elif mode == "tcp-client":
        conn = socket.create_connection(("127.0.0.1", int(sys.argv[2])))
        selector.register(conn, selectors.EVENT_READ, "conn")
        say("CONNECTED")
    else:
        conn = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        conn.bind(("127.0.0.1", 0))
        selector.register(conn, selectors.EVENT_READ, "dgram")
        say("PORT %d" % conn.getsockname()[1])
    selector.register(sys.stdin, selectors.EVENT_READ, "stdin")
    pending = b""
    while True:
        for key, _ in selector.select():
            if key.data == "accept":
                conn, _ = listener.accept()
                selector.unregister(listener)
                selector.register(conn, selectors.EVENT_READ, "conn")
                say("ACCEPTED")
            elif key.data == "conn":
                if conn.fileno() < 0:
                    continue  # closed by a command of this round
                data = conn.recv(65536)
                if data:
                    say("GOT " + data.hex())
                else:
                    selector.unregister(conn)
                    say("EOF")
            elif key.data == "dgram":
                say("DGRAM " + conn.recv(65536).hex())
            else:
                # Raw reads: a buffered readline could keep a second command
                # where the selector never sees it.
                chunk = os.read(sys.stdin.fileno(), 65536)
                if not chunk:
                    return
                pending += chunk
                while b"\n" in pending:
                    line, pending = pending.split(b"\n", 1)
                    conn = command(line.decode("latin-1").split(), conn, selector)


main()
