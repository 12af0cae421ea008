#!/bin/bash
# test_net_replay_map.sh -- a client that plays on the server's map from its
# own copy (the same file, so nothing is downloaded) records that file: its
# recording replays headless where the copy is the same, and a replay where
# the map is missing or another copy is refused naming it, with status 1.
source "$(dirname "$0")/net_lib.sh" "$1"

hold() { DISPLAY=$C1_DISPLAY xdotool keydown "$1"; sleep "$2"; DISPLAY=$C1_DISPLAY xdotool keyup "$1"; sleep 0.2; }
replay_in() { (cd "$C1_DIR" && ./zarvel2 -replay client.rec -headless >"$1" 2>&1); }

net_start SRV -q -nosound -listen -map ice.map -seed 7
net_wait "$SRV_DIR" "---Message log opened---" 30
net_start C1 -q -nosound -connect 127.0.0.1 -record client.rec
net_wait "$C1_DIR" "Using map ice.map" 30
net_wait "$C1_DIR" "Received enemy information about" 30
grep -q "Receiving the map\|downloads/" "$C1_DIR/msg.log" && net_fail "the client downloaded a map it has"
sleep 0.5
hold Up 1
hold Left 0.4
net_keys "$C1_DISPLAY" Escape
net_exit "$C1_PID" 20
[ "$NET_STATUS" -eq 0 ] || net_fail "the recording client ended with status $NET_STATUS"
recorded=$(grep "^World checksum: " "$C1_DIR/stdout.txt" | tail -1)
[ -n "$recorded" ] || net_fail "the client printed no world checksum"
net_keys "$SRV_DISPLAY" Escape
net_exit "$SRV_PID" 20

# With the same copy the replay plays to the end.
replay_in same.txt; st=$?
[ "$st" -eq 0 ] || net_fail "the replay with the map here ended with status $st: $(tail -2 "$C1_DIR/same.txt")"
[ "$(tail -1 "$C1_DIR/same.txt")" = "$recorded" ] || net_fail "replayed $(tail -1 "$C1_DIR/same.txt"), recorded $recorded"

# refused_with TEXT: the replay stops with status 1, naming the map.
refused_with() {
    replay_in refused.txt; st=$?
    [ "$st" -eq 1 ] || net_fail "the replay ended with status $st, not 1: $(tail -2 "$C1_DIR/refused.txt")"
    grep -qF "$1" "$C1_DIR/refused.txt" || net_fail "no \"$1\" in: $(tail -3 "$C1_DIR/refused.txt")"
    grep -q "went its own way" "$C1_DIR/refused.txt" && net_fail "the replay went its own way instead of naming the map"
}
mv "$C1_DIR/ice.map" "$C1_DIR/ice.keep"
refused_with "The recording needs ice.map, which is not here."
cp "$C1_DIR/ice.keep" "$C1_DIR/ice.map"
printf 'x' >>"$C1_DIR/ice.map"
refused_with "ice.map here differs from the recorded one"
echo PASS
