#!/usr/bin/env python3
# rawpeer.py -- a peer that speaks the game's datagrams by hand, as a hostile
# or a careless one would: it knocks, joins as far as it is told to, and sends
# what the test asks for.  Only ever to 127.0.0.1.
#
#   rawpeer.py chat NAME LINE...      knock, INITREQ as NAME, one TEXT per LINE
#   rawpeer.py knocks COUNT           COUNT knocks, each from a port of its own
#   rawpeer.py flood SECONDS RATE     junk datagrams at RATE a second from one port
import socket
import struct
import sys
import time

SERVER = ("127.0.0.1", 24785)
CONNECT, ACCEPT, INITREQ, INITACK, TEXT = 1, 2, 3, 4, 50


def datagram(payload, seq):
    return bytes(payload) + struct.pack("<i", seq)


def knock(sock, tries=200):
    """Knocks until the ACCEPT comes back; returns the ID it gives."""
    sock.settimeout(0.05)
    for _ in range(tries):
        sock.sendto(datagram([CONNECT], 0), SERVER)
        try:
            while True:
                data, _ = sock.recvfrom(4096)
                if data and data[0] == ACCEPT and len(data) >= 36:
                    return data[31]
        except socket.timeout:
            pass
    sys.exit("rawpeer: no ACCEPT from the server")


def chat(name, lines):
    s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    s.bind(("127.0.0.1", 0))
    knock(s)
    seq = 0
    req = bytes([INITREQ]) + name.encode()[:30].ljust(31, b"\0")
    s.sendto(datagram(req, seq), SERVER)
    seq += 1
    for line in lines:
        time.sleep(0.2)
        s.sendto(datagram(bytes([TEXT]) + line.encode() + b"\0", seq), SERVER)
        seq += 1
    print("rawpeer: sent %d lines from port %d" % (len(lines), s.getsockname()[1]))


def knocks(count):
    socks = []
    for _ in range(count):
        s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        s.bind(("127.0.0.1", 0))
        s.sendto(datagram([CONNECT], 0), SERVER)
        socks.append(s)
    time.sleep(0.5)
    accepted = 0
    for s in socks:
        s.setblocking(False)
        try:
            while True:
                data = s.recv(4096)
                if data and data[0] == ACCEPT:
                    accepted += 1
                    break
        except BlockingIOError:
            pass
    print("rawpeer: %d of %d knocks accepted" % (accepted, count))


def flood(seconds, rate):
    s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    s.bind(("127.0.0.1", 0))
    junk = [datagram([200 + i % 50, i % 256, 7, 7], i) for i in range(256)]
    end = time.time() + seconds
    sent = 0
    burst = max(1, rate // 100)
    while time.time() < end:
        t = time.time()
        for i in range(burst):
            try:
                s.sendto(junk[(sent + i) % 256], SERVER)
            except OSError:
                pass
        sent += burst
        left = 0.01 - (time.time() - t)
        if left > 0:
            time.sleep(left)
    print("rawpeer: %d junk datagrams in %d s" % (sent, seconds))


def main():
    if len(sys.argv) >= 3 and sys.argv[1] == "chat":
        chat(sys.argv[2], sys.argv[3:])
    elif len(sys.argv) == 3 and sys.argv[1] == "knocks":
        knocks(int(sys.argv[2]))
    elif len(sys.argv) == 4 and sys.argv[1] == "flood":
        flood(int(sys.argv[2]), int(sys.argv[3]))
    else:
        sys.exit(__doc__ or "usage: rawpeer.py chat|knocks|flood ...")


if __name__ == "__main__":
    main()
