#!/bin/bash
# test_host_master.sh -- a list service and three servers on 127.0.0.1 that
# register with it (ports -find's LAN search does not ask); one is stopped.
# -find, with the list service named in "zarvel2.cfg", lists the two that
# live with their name, map, humans, computer players, room and ping. A
# registration that does not answer its challenge, or answers it wrongly,
# is not listed, and the service never answers more than it was sent.
source "$(dirname "$0")/net_lib.sh" "$1"

ded_start M -master -port 24790
net_wait_out() { for _ in $(seq 200); do grep -qF -- "$2" "$1/stdout.txt" 2>/dev/null && return 0; sleep 0.1; done
                 net_fail "\"$2\" never appeared in $1/stdout.txt"; }
net_wait_out "$M_DIR" "The list service answers on port 24790"
grep -qx "zarvel2 [0-9.]*" "$M_DIR/stdout.txt" || net_fail "the list service does not name its version"

CFG_DIR=$(mktemp -d /tmp/zarvel-cfg.XXXXXX)
NET_DIRS+=("$CFG_DIR")
for i in 1 2 3; do
    printf 'name=Isle%d\nport=2480%d\nmaster=127.0.0.1:24790\nbots=%d\n' "$i" "$i" $((i - 1)) > "$CFG_DIR/s$i.cfg"
    ded_start "S$i" -dedicated -config "$CFG_DIR/s$i.cfg"
done
for i in 1 2 3; do net_wait_out "$M_DIR" "Listed 127.0.0.1:2480$i (Isle$i, islands.map)."; done
kill -TERM "$S3_PID"
net_exit "$S3_PID" 20

# Forged registrations: one that never answers its challenge, one that answers with the wrong number.
python3 - <<'PY' || net_fail "the list service listed a registration that did not answer its challenge rightly"
import socket, struct
svc = ("127.0.0.1", 24790)
quiet = socket.socket(socket.AF_INET, socket.SOCK_DGRAM); quiet.settimeout(2); quiet.bind(("127.0.0.2", 0))
liar = socket.socket(socket.AF_INET, socket.SOCK_DGRAM); liar.settimeout(2); liar.bind(("127.0.0.3", 0))
reg = bytes([76]) + bytes(71)
quiet.sendto(reg, svc)
liar.sendto(reg, svc)
q, _ = liar.recvfrom(4096)
assert q[0] == 74 and len(q) <= len(reg), "the challenge is no FINDQ, or larger than the registration"
reply = bytearray(72); reply[0] = 75; reply[1:5] = b"Fake"
reply[64:68] = struct.pack("<I", struct.unpack("<I", q[64:68])[0] ^ 1)
liar.sendto(bytes(reply), svc)
quiet.recvfrom(4096)                        # its challenge, left unanswered
short = socket.socket(socket.AF_INET, socket.SOCK_DGRAM); short.settimeout(0.5); short.bind(("127.0.0.4", 0))
short.sendto(bytes([76]) + bytes(20), svc)  # smaller than a challenge: none comes
try:
    short.recvfrom(4096); raise SystemExit(1)
except socket.timeout:
    pass
crowd = [socket.socket(socket.AF_INET, socket.SOCK_DGRAM) for _ in range(5)]
for c in crowd:
    c.settimeout(0.5); c.bind(("127.0.0.5", 0)); c.sendto(reg, svc)
challenged = 0
for c in crowd:
    try:
        c.recvfrom(4096); challenged += 1
    except socket.timeout:
        pass
assert challenged == 4, "one host took %d places" % challenged
ask = socket.socket(socket.AF_INET, socket.SOCK_DGRAM); ask.settimeout(2)
ask.sendto(bytes([77, 1, 2, 3, 4, 0]), svc)     # room for no entry: the answer names none
a, _ = ask.recvfrom(4096)
assert len(a) <= 6 and a[5] == 0, "an answer larger than its query"
q = bytes([77, 9, 9, 9, 9]) + bytes(200)
ask.sendto(q, svc)
a, _ = ask.recvfrom(4096)
assert a[0] == 78 and a[1:5] == bytes([9, 9, 9, 9]) and len(a) <= len(q)
n = a[5]
entries = {socket.inet_ntoa(a[6 + 6 * i:10 + 6 * i]) + ":%d" % struct.unpack("<H", a[10 + 6 * i:12 + 6 * i])[0] for i in range(n)}
mine = {"%s:%d" % s.getsockname() for s in (quiet, liar)}
assert entries == {"127.0.0.1:24801", "127.0.0.1:24802", "127.0.0.1:24803"}, entries
assert not (entries & mine)
PY

# A player who names the list service in zarvel2.cfg finds the two that live.
P_DIR=$(mktemp -d /tmp/zarvel-net.XXXXXX)
cp -r "$RUN_DIR"/. "$P_DIR"/
NET_DIRS+=("$P_DIR")
printf 'Finder\nmaster=127.0.0.1:24790\n' > "$P_DIR/zarvel2.cfg"
out=$(cd "$P_DIR" && ./zarvel2 -find </dev/null 2>&1)
echo "$out" | grep -q "Asking the list service 127.0.0.1:24790..." || net_fail "-find did not ask the list service: $out"
echo "$out" | grep -q "2 servers answered:" || net_fail "-find did not list the two live servers: $out"
echo "$out" | grep -qE "127.0.0.1:24801 +Isle1 +islands.map +0 \(room for [0-9]+\): 0 humans, 0 computer players, ping [0-9]+ ms" ||
    net_fail "the first server's line: $out"
echo "$out" | grep -qE "127.0.0.1:24802 +Isle2 +islands.map +1 \(room for [0-9]+\): 0 humans, 1 computer player, ping [0-9]+ ms" ||
    net_fail "the second server's line: $out"
echo "$out" | grep -q "Isle3" && net_fail "the stopped server was listed: $out"
echo "$out" | grep -q "Fake" && net_fail "a forged registration was listed: $out"
grep -q "^master=127.0.0.1:24790$" "$P_DIR/zarvel2.cfg" || net_fail "the player's list service line was lost"

kill -TERM "$M_PID"
net_exit "$M_PID" 20
[ "$NET_STATUS" -eq 0 ] || net_fail "the list service ended with status $NET_STATUS"
exec 7>&-
echo "PASS: the list service listed the servers that answered its challenge, and -find the two that live"
