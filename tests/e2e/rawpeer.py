#!/usr/bin/env python3
# rawpeer.py -- a peer that speaks the game's datagrams by hand, as a hostile
# or a careless one would: it knocks, joins as far as it is told to, and sends
# what the test asks for.  Only ever to 127.0.0.1.
#
#   rawpeer.py chat NAME LINE...      knock, INITREQ as NAME, one TEXT per LINE
#   rawpeer.py knocks COUNT           COUNT knocks, each from a port of its own
#   rawpeer.py flood SECONDS RATE     junk datagrams at RATE a second from one port
#   rawpeer.py securechat NAME N SECS this game's client (marked knock, tags): N lines, one each SECS
#   rawpeer.py halfopen HOSTS N       N knocks from each of 127.0.1.1 .. HOSTS, never an INITREQ
#   rawpeer.py forge SRC DST WHAT     forged from SRC to DST (raw socket): text, connect, craft, killcl
#   rawpeer.py amplify KIND SECS      knocks (marked or plain) forged from a victim's address, and
#                                     the initial transfer asked for; what the victim got
#   rawpeer.py claims NAME [PORT]     joins whole, then claims what is not its own:
#                                     removal and a state of every unit it learned,
#                                     a burst of hits on every player from afar,
#                                     3000 new units, deaths naming every player killer
import hashlib
import hmac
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


def knock_until_answered(socks, seconds=2):
    """Each socket knocks (its own knock) until an ACCEPT comes, as a client
    does, for a while at most; the sockets answered."""
    answered = set()
    end = time.time() + seconds
    while len(answered) < len(socks) and time.time() < end:
        for s, knock in socks.items():
            if s in answered:
                continue
            s.sendto(datagram(knock, 0), SERVER)
            try:
                if s.recv(4096)[:1] == bytes([ACCEPT]):
                    answered.add(s)
            except BlockingIOError:
                pass
        time.sleep(0.02)
    return answered


def knocks(count):
    socks = {}
    for _ in range(count):
        s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        s.bind(("127.0.0.1", 0))
        s.setblocking(False)
        socks[s] = bytes([CONNECT])
    accepted = len(knock_until_answered(socks))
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


# ---- this game's extension: the marked knock, the secret, the tags ----

KNOCK_LEN, TAG_LEN, SECRET_LEN = 32, 8, 16
MARK = b"Z2P\x01"
KILLCL = 60


def marked_knock():
    return (bytes([CONNECT]) + MARK).ljust(KNOCK_LEN, b"\0")


def tag(secret, from_server, data):
    d = hmac.new(secret, (b"S" if from_server else b"C") + data, hashlib.sha256).digest()
    return d[:TAG_LEN]


class SecurePeer:
    """This game's client as far as a test needs it: marked knock, tagged datagrams."""

    def __init__(self, host="127.0.0.1"):
        self.sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        self.sock.bind((host, 0))
        self.seq = 0
        self.secret = None
        self.id = None

    def join(self, name, tries=400):
        self.sock.settimeout(0.05)
        for _ in range(tries):
            self.sock.sendto(datagram(marked_knock(), 0), SERVER)
            try:
                data, _ = self.sock.recvfrom(4096)
            except socket.timeout:
                continue
            if data and data[0] == ACCEPT and len(data) >= 52 + 4 and data[32:36] == MARK:
                self.id = data[31]
                self.secret = data[36:52]
                break
        if self.secret is None:
            sys.exit("rawpeer: no ACCEPT with a secret from the server")
        self.send(bytes([INITREQ]) + name.encode()[:30].ljust(31, b"\0"))
        time.sleep(0.3)
        self.send(bytes([PLAYERSREQ]))
        time.sleep(0.5)

    def send(self, payload):
        d = datagram(payload, self.seq)
        self.seq += 1
        self.sock.sendto(d + tag(self.secret, False, d), SERVER)


def secure_chat(name, count, interval):
    p = SecurePeer()
    p.join(name)
    for i in range(count):
        p.send(bytes([TEXT]) + ("%s line %d" % (name, i + 1)).encode() + b"\0")
        time.sleep(interval)
    print("rawpeer: %s (ID %d) sent %d lines from port %d" % (name, p.id, count, p.sock.getsockname()[1]))


def halfopen(hosts, per_host):
    """per_host knocks from each of 127.0.1.1 .. 127.0.1.hosts, plain and marked
    by turns, that never go on to an INITREQ; the sockets stay open a while."""
    socks = {}
    for h in range(1, hosts + 1):
        for k in range(per_host):
            s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
            s.bind(("127.0.1.%d" % h, 0))
            s.setblocking(False)
            socks[s] = marked_knock() if k % 2 else bytes([CONNECT])
    answered = knock_until_answered(socks)
    print("rawpeer: %d of %d half-open knocks answered" % (len(answered), len(socks)))


def forged(src, dst, payload):
    """One UDP datagram with a source address that is not ours (a raw socket:
    root in a private network namespace)."""
    sip, sport = src
    dip, dport = dst
    udp = struct.pack("!HHHH", sport, dport, 8 + len(payload), 0) + payload
    ip = struct.pack("!BBHHHBBH4s4s", 0x45, 0, 20 + len(udp), 0, 0, 64, 17, 0,
                     socket.inet_aton(sip), socket.inet_aton(dip))
    s = socket.socket(socket.AF_INET, socket.SOCK_RAW, socket.IPPROTO_RAW)
    s.sendto(ip + udp, (dip, 0))
    s.close()


def address(text):
    host, port = text.rsplit(":", 1)
    return host, int(port)


def forge(src, dst, what):
    """what: text, connect, craft (twice, numbered a little and far ahead) or
    killcl (one for each ID from 1 to 80, whoever the victim is): from src to dst."""
    s, d = address(src), address(dst)
    craft = bytes([CRAFT, 3, 3, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 100, 0, 0, 1, 0, 0])
    payloads = {
        "text": [bytes([TEXT]) + b"<Forger> a forged line\0"] * 2,
        "connect": [bytes([CONNECT])] * 2,
        "craft": [craft] * 2,
        "killcl": [bytes([KILLCL, i]) for i in range(1, 81)],
    }
    for i, p in enumerate(payloads[what]):
        forged(s, d, datagram(p, 5 + 5000 * (i % 2)))
    print("rawpeer: forged %s from %s to %s" % (what, src, dst))


def amplify(kind, seconds):
    """A forger knocks in the name of a victim (127.0.0.50:4000 for a marked
    knock, 127.0.0.51:4000 for a plain one: a socket that only listens) and
    asks for the initial transfer every 250 ms; prints what the victim got
    against what was sent in its name."""
    src = ("127.0.0.50" if kind == "marked" else "127.0.0.51", 4000)
    victim = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    victim.bind(src)
    victim.setblocking(False)
    sent = got = 0
    peak = 0
    second_start, second_bytes = time.time(), 0
    knock = marked_knock() if kind == "marked" else bytes([CONNECT])
    asks = [bytes([INITREQ]) + b"Victim".ljust(31, b"\0")] + [bytes([c]) for c in (10, 16, 18, 20, 22)]
    end = time.time() + seconds
    seq = 0
    while time.time() < end:
        for p in [knock] + asks:
            d = datagram(p, seq)
            seq += 1
            forged(src, SERVER, d)
            sent += len(d)
        t = time.time() + 0.25
        while time.time() < t:
            try:
                n = len(victim.recv(8192))
                got += n
                second_bytes += n
            except BlockingIOError:
                time.sleep(0.002)
            if time.time() - second_start >= 1:
                peak = max(peak, second_bytes)
                second_start, second_bytes = time.time(), 0
    peak = max(peak, second_bytes)
    print("rawpeer: amplify %s sent %d got %d factor %.2f peak %d" % (kind, sent, got, got / sent, peak))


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
    # the burst above can outrun a busy server's socket buffer; the deaths
    # wait until it is read, so each of them reaches the server's checks
    time.sleep(1.5)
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
    elif len(sys.argv) == 5 and sys.argv[1] == "securechat":
        secure_chat(sys.argv[2], int(sys.argv[3]), float(sys.argv[4]))
    elif len(sys.argv) == 4 and sys.argv[1] == "halfopen":
        halfopen(int(sys.argv[2]), int(sys.argv[3]))
    elif len(sys.argv) == 5 and sys.argv[1] == "forge":
        forge(sys.argv[2], sys.argv[3], sys.argv[4])
    elif len(sys.argv) == 4 and sys.argv[1] == "amplify":
        amplify(sys.argv[2], float(sys.argv[3]))
    elif len(sys.argv) in (3, 4) and sys.argv[1] == "claims":
        claims(sys.argv[2], int(sys.argv[3]) if len(sys.argv) == 4 else SERVER[1])
    else:
        sys.exit(__doc__ or "usage: rawpeer.py chat|knocks|flood|securechat|halfopen|forge|amplify|claims ...")


if __name__ == "__main__":
    main()
