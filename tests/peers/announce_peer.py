#!/usr/bin/env python3
"""A stand-in for the department's calling server and a room's door screen.

Listens on loopback (or the given address) for the calling server's TCP port
P and UDP port P+1, and for the door screen's TCP port. Every message is
decoded strictly as GBK (a byte sequence that is not GBK is reported as an
error) and printed as one JSON line on standard output:

  {"peer": "server-udp", "hex": "...", "text": "..."}
  {"peer": "server-tcp" | "screen", "hex": "...", "text": "..."}   one per read
  {"event": "accepted" | "closed", "peer": ...}
  {"error": "...", "peer": ..., "hex": "..."}

The first line gives the ports: {"server_port": P, "screen_port": S}.

Modes for the tests: --server-mode accept|refuse|close|slow, and the same for
--screen-mode. "refuse" does not listen at all, "close" accepts and closes at
once, "slow" accepts only after --slow-seconds.

Run by hand to check a station's set-up without the devices:
  python3 tests/peers/announce_peer.py --bind 0.0.0.0 --server-port 8192 --screen-port 6688
"""
import argparse
import json
import selectors
import socket
import sys
import time


def emit(obj):
    sys.stdout.write(json.dumps(obj, ensure_ascii=False) + "\n")
    sys.stdout.flush()


def decode(peer, data):
    try:
        text = data.decode("gbk", errors="strict")
    except UnicodeDecodeError as e:
        emit({"error": "not GBK: %s" % e, "peer": peer, "hex": data.hex()})
        return
    emit({"peer": peer, "hex": data.hex(), "text": text})


def listener(kind, bind, port, mode):
    if mode == "refuse":
        # Take a free port and close it again, so that connects are refused.
        s = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        s.bind((bind, port))
        port = s.getsockname()[1]
        s.close()
        return None, port
    s = socket.socket(socket.AF_INET, socket.SOCK_STREAM if kind == "tcp" else socket.SOCK_DGRAM)
    s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    s.bind((bind, port))
    if kind == "tcp":
        s.listen(8 if mode != "slow" else 0)
    return s, s.getsockname()[1]


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--bind", default="127.0.0.1")
    ap.add_argument("--server-port", type=int, default=0)
    ap.add_argument("--screen-port", type=int, default=0)
    ap.add_argument("--server-mode", default="accept")
    ap.add_argument("--screen-mode", default="accept")
    ap.add_argument("--slow-seconds", type=float, default=8.0)
    ap.add_argument("--lifetime", type=float, default=120.0)
    a = ap.parse_args()

    sel = selectors.DefaultSelector()
    server_tcp, sport = listener("tcp", a.bind, a.server_port, a.server_mode)
    # The UDP port is always the TCP port plus one; find a pair that is free.
    for _ in range(50):
        try:
            server_udp, _ = listener("udp", a.bind, sport + 1, "accept")
            break
        except OSError:
            if a.server_port:
                raise
            if server_tcp:
                server_tcp.close()
            server_tcp, sport = listener("tcp", a.bind, 0, a.server_mode)
    screen_tcp, screen_port = listener("tcp", a.bind, a.screen_port, a.screen_mode)

    started = time.monotonic()
    for s, name, mode in ((server_tcp, "server-tcp", a.server_mode), (screen_tcp, "screen", a.screen_mode)):
        if s is not None:
            sel.register(s, selectors.EVENT_READ, ("listen", name, mode))
    sel.register(server_udp, selectors.EVENT_READ, ("udp", "server-udp", "accept"))
    emit({"server_port": sport, "screen_port": screen_port})

    while time.monotonic() - started < a.lifetime:
        for key, _ in sel.select(timeout=0.2):
            what, name, mode = key.data
            if what == "udp":
                data, _ = key.fileobj.recvfrom(65536)
                decode(name, data)
            elif what == "listen":
                if mode == "slow" and time.monotonic() - started < a.slow_seconds:
                    continue
                conn, _ = key.fileobj.accept()
                emit({"event": "accepted", "peer": name})
                if mode == "close":
                    conn.close()
                    emit({"event": "closed", "peer": name})
                    continue
                conn.setblocking(False)
                sel.register(conn, selectors.EVENT_READ, ("conn", name, mode))
            else:
                try:
                    data = key.fileobj.recv(65536)
                except OSError:
                    data = b""
                if not data:
                    sel.unregister(key.fileobj)
                    key.fileobj.close()
                    emit({"event": "closed", "peer": name})
                else:
                    decode(name, data)
        # Slow listeners accept late: their backlog holds the connection.
    return 0


if __name__ == "__main__":
    sys.exit(main())
