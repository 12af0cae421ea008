#!/usr/bin/env python3
# rawpeer.py -- a peer that speaks the game's datagrams by hand, as a hostile
# or a careless one would: it knocks, joins as far as it is told to, and sends
# what the test asks for.  Only ever to 127.0.0.1.
#
#   rawpeer.py chat NAME LINE...      knock, INITREQ as NAME, one TEXT per LINE
#   rawpeer.py knocks COUNT           COUNT knocks, each from a port of its own
#   rawpeer.py flood SECONDS RATE     junk datagrams at RATE a second from one port
#   rawpeer.py claims NAME [PORT]     joins whole, then claims what is not its own:
#                                     removal and a state of every unit it learned,
#                                     a burst of hits on every player from afar,
#                                     3000 new units, deaths naming every player killer
import socket
import struct
import sys
import time

SERVER = ("127.0.0.1", 24785)
CONNECT, ACCEPT, INITREQ, INITACK, TEXT = 1, 2, 3, 4, 50
CRAFT, UNITSREQ, UNIT, PLAYERSREQ, PLAYER = 0, 20, 21, 22, 23
HURT, DIED, UNEW, USTATE, UKILL = 40, 41, 45, 46, 47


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


class Peer:
    """A joined peer: its socket, its trailer numbers and its ID."""

    def __init__(self, name, port):
        global SERVER
        SERVER = ("127.0.0.1", port)
        self.s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        self.s.bind(("127.0.0.1", 0))
        self.id = knock(self.s)
        self.seq = 0
        self.send(bytes([INITREQ]) + name.encode()[:30].ljust(31, b"\0"))

    def send(self, payload):
        self.s.sendto(datagram(payload, self.seq), SERVER)
        self.seq += 1

    def run(self, request, code):
        """The records of one run (their payloads), up to its end packet."""
        records = []
        self.s.settimeout(2)
        self.send(bytes([request]))
        while True:
            data, _ = self.s.recvfrom(4096)
            payload = data[:-4]
            if not payload or payload[0] != code:
                continue
            if len(payload) == 1:
                return records
            records.append(payload)

    def drain(self):
        self.s.setblocking(False)
        try:
            while self.s.recv(4096):
                pass
        except BlockingIOError:
            pass


def unit_image(uid, owner, x, y):
    u = bytearray(92)
    struct.pack_into("<i", u, 0, uid)
    u[10] = owner
    struct.pack_into("<iiii", u, 24, x, y, 15, 15)
    struct.pack_into("<ii", u, 40, 40, 40)
    u[62] = 255
    return bytes(u)


def claims(name, port):
    p = Peer(name, port)
    units = [struct.unpack_from("<i", r, 1)[0] for r in p.run(UNITSREQ, UNIT)]
    players = []
    for r in p.run(PLAYERSREQ, PLAYER):
        img = r[1:]
        players.append((img[96], struct.unpack_from("<i", img, 20)[0], struct.unpack_from("<i", img, 24)[0]))
    others = [pid for pid, _, _ in players if pid != p.id]
    # a corner far from every player: its hits come from out of reach
    corners = [(2, 2), (2, 117), (117, 2), (117, 117)]
    far = max(corners, key=lambda c: min(abs(c[0] - x) + abs(c[1] - y) for _, x, y in players))
    craft = bytearray(20)
    craft[1], craft[2], craft[14], craft[17] = far[0], far[1], 100, p.id
    p.send(bytes(craft))
    time.sleep(0.2)
    for uid in units:
        p.send(bytes([UKILL]) + struct.pack("<i", uid))
        p.send(bytes([USTATE]) + unit_image(uid, p.id, 3, 3))
    for victim in others:
        for _ in range(25):
            p.send(bytes([HURT, victim, p.id, 0, 5, 0]))
    for i in range(3000):
        p.send(bytes([UNEW]) + unit_image(p.id * 1000 + 500 + i, p.id, 5, 5))
        if i % 200 == 0:
            p.drain()
    for killer in others:
        for _ in range(5):
            p.send(bytes([DIED, p.id, killer]))
    p.drain()
    print("rawpeer: ID %d claimed %d units, %d players, 3000 new units, from %s" % (p.id, len(units), len(others), far))


def main():
    if len(sys.argv) >= 3 and sys.argv[1] == "chat":
        chat(sys.argv[2], sys.argv[3:])
    elif len(sys.argv) == 3 and sys.argv[1] == "knocks":
        knocks(int(sys.argv[2]))
    elif len(sys.argv) == 4 and sys.argv[1] == "flood":
        flood(int(sys.argv[2]), int(sys.argv[3]))
    elif len(sys.argv) in (3, 4) and sys.argv[1] == "claims":
        claims(sys.argv[2], int(sys.argv[3]) if len(sys.argv) == 4 else SERVER[1])
    else:
        sys.exit(__doc__ or "usage: rawpeer.py chat|knocks|flood|claims ...")


if __name__ == "__main__":
    main()
