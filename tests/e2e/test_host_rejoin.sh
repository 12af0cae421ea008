#!/bin/bash
# test_host_rejoin.sh -- a server killed outright and started again on its
# port: its client's next datagram (a PING once the server has been quiet
# for 5 s) carries the old session's tag, the new server answers it with a
# rejoin notice, and the client says so and joins the new game by itself
# within 5 s; a notice from any other address changes nothing.
source "$(dirname "$0")/net_lib.sh" "$1"

ded_start S1 -dedicated -port 24850
net_wait "$S1_DIR" "serves on port 24850" 30
net_start C1 -q -nosound -connect 127.0.0.1:24850
net_wait "$C1_DIR" "Received enemy information about 1 enemies." 30
net_wait "$S1_DIR" " has entered the game." 10

kill -9 "$S1_PID"; wait "$S1_PID" 2>/dev/null
exec 7>&-
ded_start S2 -dedicated -port 24850
net_wait "$S2_DIR" "serves on port 24850" 30
net_wait "$C1_DIR" "Server started again: joining it again..." 20
t0=$(date +%s.%N)
net_wait "$S2_DIR" " has entered the game." 10
t1=$(date +%s.%N)
awk -v a="$t0" -v b="$t1" 'BEGIN { exit !(b - a <= 5) }' || net_fail "the client took $(awk -v a="$t0" -v b="$t1" 'BEGIN{print b-a}') s to join again"
grep -q "REJOIN\|Received unknown packet of type 80" "$C1_DIR/msg.log" && net_fail "the client did not know the notice"
[ "$(net_count "$C1_DIR" "Received enemy information about 1 enemies.")" -eq 2 ] || net_fail "the client did not take the new game's world"
kill -0 "$C1_PID" 2>/dev/null || net_fail "the client ended"
grep -q "The server is not answering." "$C1_DIR/msg.log" && net_fail "the client took the restarted server for silent"

# a notice from another address than the server's changes nothing
python3 - "$(net_client_address "$S2_DIR" 1)" <<'PY'
import socket, sys
host, port = sys.argv[1].rsplit(":", 1)
s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
s.sendto(bytes([80, 0, 0, 0, 0]), (host, int(port)))
PY
sleep 3
kill -0 "$C1_PID" 2>/dev/null || net_fail "a forged notice from elsewhere ended the client"
echo "PASS: a restarted server's client was told, said so and joined again within 5 s"
