#!/bin/bash
# test_net_replay.sh -- a network game recorded by a client (its knock, the
# transfer, the server's computer players and its own flying and firing)
# replays headless and on screen to the closing checksum the client printed,
# with no socket of its own: the server is gone by then. The server's own
# recording of the same game replays to its checksum too.
source "$(dirname "$0")/net_lib.sh" "$1"

checksum_of() { grep "^World checksum: " "$1" | tail -1; }
hold() { DISPLAY=$C1_DISPLAY xdotool keydown "$1"; sleep "$2"; DISPLAY=$C1_DISPLAY xdotool keyup "$1"; sleep 0.3; }

net_start SRV -q -nosound -listen -bots 1 -seed 5 -record server.rec
net_wait "$SRV_DIR" "---Message log opened---" 30
net_start C1 -q -nosound -connect 127.0.0.1 -record client.rec
net_wait "$C1_DIR" "Received enemy information about" 30
net_wait "$SRV_DIR" " has entered the game." 10
sleep 1
hold Up 1.5
hold ctrl 0.8
hold Right 0.4
hold Up 0.8
sleep 1
net_keys "$C1_DISPLAY" Escape
net_exit "$C1_PID" 20
[ "$NET_STATUS" -eq 0 ] || net_fail "the recording client ended with status $NET_STATUS"
recorded=$(checksum_of "$C1_DIR/stdout.txt")
[ -n "$recorded" ] || net_fail "the client printed no world checksum"
sleep 0.5
net_keys "$SRV_DISPLAY" Escape
net_exit "$SRV_PID" 20
[ "$NET_STATUS" -eq 0 ] || net_fail "the recording server ended with status $NET_STATUS"
served=$(checksum_of "$SRV_DIR/stdout.txt")
[ -n "$served" ] || net_fail "the server printed no world checksum"
echo "recorded: client $recorded, server $served"

# The server's own recording replays too: its client's datagrams are in it.
(cd "$SRV_DIR" && ./zarvel2 -replay server.rec -headless >headless.txt 2>&1); st=$?
[ "$st" -eq 0 ] || net_fail "the server's replay ended with status $st: $(tail -3 "$SRV_DIR/headless.txt")"
[ "$(tail -1 "$SRV_DIR/headless.txt")" = "$served" ] || net_fail "the server's replay: $(tail -1 "$SRV_DIR/headless.txt"), recorded $served"

# Headless: nothing listens on the port now, and nothing is needed.
(cd "$C1_DIR" && ./zarvel2 -replay client.rec -headless >headless.txt 2>&1); st=$?
[ "$st" -eq 0 ] || net_fail "the headless replay ended with status $st: $(tail -3 "$C1_DIR/headless.txt")"
[ "$(tail -1 "$C1_DIR/headless.txt")" = "$recorded" ] || net_fail "headless: $(tail -1 "$C1_DIR/headless.txt"), recorded $recorded"
grep -q "Received enemy information about" "$C1_DIR/msg.log" || net_fail "the replay did not go through the transfer"

# On screen, four times as fast (an X server of its own: the client's may be
# resetting now that its last client is gone).
start_x
(cd "$C1_DIR" && exec ./zarvel2 -replay client.rec >screen.txt 2>&1) &
pid=$!
NET_PIDS="$NET_PIDS $pid"
for _ in $(seq 100); do grep -q "Entering the world" "$C1_DIR/screen.txt" && break; sleep 0.1; done
sleep 1
keys Right Right
net_exit $pid 40
[ "$NET_STATUS" -eq 0 ] || net_fail "the replay on screen ended with status $NET_STATUS: $(tail -3 "$C1_DIR/screen.txt")"
[ "$(checksum_of "$C1_DIR/screen.txt")" = "$recorded" ] || net_fail "on screen: $(checksum_of "$C1_DIR/screen.txt"), recorded $recorded"
echo PASS
