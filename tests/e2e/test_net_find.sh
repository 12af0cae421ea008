#!/bin/bash
# -find: two dedicated servers on two ports both answer and are listed with
# their name, map, players and port; the Down key and Enter join the second.
# A server's reply is never larger than the query that asked for it.
source "$(dirname "$0")/net_lib.sh" "$1"

ded_start S1 -dedicated -port 24785
ded_start S2 -dedicated -port 24787
net_wait "$S1_DIR" "serves on port 24785" 30
net_wait "$S2_DIR" "serves on port 24787" 30

# Nothing picked: the list alone, status 0.
out=$(cd "$S1_DIR" && ./zarvel2 -find </dev/null 2>&1)
echo "$out" | grep -q "2 servers answered:" || net_fail "-find did not list both servers: $out"
# A dedicated server's own parked craft is no player: an empty one has 0.
echo "$out" | grep -qE "127.0.0.1:24785 +Server +islands.map +0 \(room for 64\)" || net_fail "the first server's line is wrong: $out"
echo "$out" | grep -qE "127.0.0.1:24787 +Server +islands.map +0 \(room for 64\)" || net_fail "the second server's line is wrong: $out"
echo "$out" | grep -q "No server picked." || net_fail "an ended input picked a server"

# Down, then Enter: a client of the second server.
C_DIR=$(mktemp -d /tmp/zarvel-net.XXXXXX)
cp -r "$RUN_DIR"/. "$C_DIR"/
rm -f "$C_DIR"/msg.log "$C_DIR"/zarvel2.cfg
NET_DIRS+=("$C_DIR")
printf '\033[B\r' >"$C_DIR/keys"
start_x
(cd "$C_DIR" && exec ./zarvel2 -q -nosound -find <keys >stdout.txt 2>&1) &
C_PID=$!
NET_PIDS="$NET_PIDS $C_PID"
net_wait "$C_DIR" "Received enemy information about 1 enemies." 30
grep -q "Joining Server at 127.0.0.1:24787." "$C_DIR/stdout.txt" || net_fail "the pick was not the second server"
net_wait "$S2_DIR" " has entered the game." 10
[ "$(net_count "$S1_DIR" " has entered the game.")" -eq 0 ] || net_fail "the first server took the client"

# The reply to a short query is nothing; to a padded one, no larger.
python3 - <<'PY' || net_fail "a server answered beyond the query's size"
import socket
s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
s.settimeout(0.5)
s.sendto(bytes([74]) + bytes(10), ("127.0.0.1", 24785))
try:
    s.recvfrom(4096); raise SystemExit(1)
except socket.timeout:
    pass
q = bytes([74]) + bytes(71)
s.sendto(q, ("127.0.0.1", 24785))
r, _ = s.recvfrom(4096)
raise SystemExit(0 if r[0] == 75 and len(r) <= len(q) else 1)
PY
echo "PASS: -find listed two servers and joined the one picked"
