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

# Headless: nothing listens on the port now, and nothing is needed. The
# client's note of its server ("bogus") is the watcher's own: the replay
# leaves it as it was.
grep -q "^Server is .*: 127.0.0.1:" "$C1_DIR/bogus" || net_fail "the client wrote no note of its server"
printf 'the watcher'"'"'s own note' >"$C1_DIR/bogus"
(cd "$C1_DIR" && ./zarvel2 -replay client.rec -headless >headless.txt 2>&1); st=$?
[ "$st" -eq 0 ] || net_fail "the headless replay ended with status $st: $(tail -3 "$C1_DIR/headless.txt")"
[ "$(tail -1 "$C1_DIR/headless.txt")" = "$recorded" ] || net_fail "headless: $(tail -1 "$C1_DIR/headless.txt"), recorded $recorded"
grep -q "Received enemy information about" "$C1_DIR/msg.log" || net_fail "the replay did not go through the transfer"
[ "$(cat "$C1_DIR/bogus")" = "the watcher's own note" ] || net_fail "the replay rewrote bogus: $(cat "$C1_DIR/bogus")"

# A hundred thousand "nothing waiting" answers between two passes: no live
# game asks the socket so often while it waits for a frame, so the replay
# calls the recording damaged there instead of reading on (bounded by
# timeout: it ends by itself or fails).
python3 "$(dirname "$0")/rec_edit.py" "$C1_DIR/client.rec" "$C1_DIR/nothing.rec" nothing 30 100000 ||
    net_fail "the recording could not be edited"
(cd "$C1_DIR" && timeout 20 ./zarvel2 -replay nothing.rec -headless >nothing.txt 2>&1); st=$?
[ "$st" -eq 1 ] || net_fail "the replay of a gap of 100000 answers ended with status $st: $(tail -2 "$C1_DIR/nothing.txt")"
grep -q "^The recording is damaged at [0-9]* seconds.$" "$C1_DIR/nothing.txt" ||
    net_fail "no word of the damage: $(tail -2 "$C1_DIR/nothing.txt")"
[ "$(tail -1 "$C1_DIR/msg.log")" = "---Message log closed---" ] || net_fail "the damaged replay left msg.log open"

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
