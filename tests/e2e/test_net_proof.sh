#!/bin/bash
# Peers that prove who they are, in a private network namespace (raw sockets
# forge source addresses there): 64 half-open knocks from 16 loopback hosts
# leave room for a real client; datagrams forged from that client's address
# (KILLCL, CONNECT, TEXT, CRAFT) and from the server's address to it (TEXT,
# KILLCL) change nothing, and its own chat still goes both ways.
source "$(dirname "$0")/net_lib.sh" "$1"
PEER="$(dirname "$0")/rawpeer.py"
[ -n "${ZARVEL_NET_PRIVATE:-}" ] || { echo "SKIP: no private network namespace for raw sockets"; exit 0; }

net_start SRV -q -nosound -listen
net_wait "$SRV_DIR" "---Message log opened---" 30
python3 "$PEER" halfopen 16 4 > "$SRV_DIR/halfopen.txt" || net_fail "the knocks were not sent"
grep -q "rawpeer: 64 of 64 half-open knocks answered" "$SRV_DIR/halfopen.txt" ||
    net_fail "half-open knocks: $(cat "$SRV_DIR/halfopen.txt")"
net_start C1 -q -nosound -connect 127.0.0.1
net_wait "$C1_DIR" "Received enemy information about" 30
net_wait "$SRV_DIR" " has entered the game." 10
C1_ADDR=$(net_client_address "$SRV_DIR" 1)
[ -n "$C1_ADDR" ] || net_fail "no address for the client"
sleep 1

# (the server logs ten of a kind in ten seconds: the KILLCLs, one an ID, come last)
for what in text connect craft killcl; do
    python3 "$PEER" forge "$C1_ADDR" 127.0.0.1:24785 "$what" >/dev/null || net_fail "could not forge $what"
done
for what in text killcl; do
    python3 "$PEER" forge 127.0.0.1:24785 "$C1_ADDR" "$what" >/dev/null || net_fail "could not forge $what"
done
sleep 1
for code in 50 60 1 0; do
    grep -q "Dropped a packet of type $code from $C1_ADDR without its proof" "$SRV_DIR/msg.log" ||
        net_fail "the server did not drop the forged packet of type $code"
done
for code in 50 60; do
    grep -q "Dropped a packet of type $code from 127.0.0.1:24785 without its proof" "$C1_DIR/msg.log" ||
        net_fail "the client did not drop the forged packet of type $code"
done
! grep -q "a forged line" "$SRV_DIR/msg.log" "$C1_DIR/msg.log" || net_fail "a forged line was shown"
! grep -q "Received KILLCL\|is reconnecting\|has left the game" "$SRV_DIR/msg.log" || net_fail "a forgery removed the client"
kill -0 "$C1_PID" 2>/dev/null || net_fail "a forged KILLCL ended the client's game"

# the real client still speaks, and still hears the server
net_type "$C1_DISPLAY" "still here after the forgeries"
net_wait "$SRV_DIR" "still here after the forgeries" 10
net_type "$SRV_DISPLAY" "the server answers"
net_wait "$C1_DIR" "the server answers" 10
net_keys "$C1_DISPLAY" Escape
net_exit "$C1_PID" 20
net_keys "$SRV_DISPLAY" Escape
net_exit "$SRV_PID" 20
echo "PASS: 64 half-open knocks left room, and forged datagrams both ways changed nothing"
