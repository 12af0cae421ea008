#!/bin/bash
# A flood of junk datagrams at the server (40,000 a second from one address,
# eight times what a sender may send before it is throttled, and light enough
# for the tests running beside it): a real client still joins, chats and
# leaves, the server keeps at least half its frame rate and its log grows by
# less than 100 KB. Seventy knocks from one host hold no entry: each is
# answered (within three times its bytes) and forgotten unless it goes on.
source "$(dirname "$0")/net_lib.sh" "$1"
PEER="$(dirname "$0")/rawpeer.py"

net_start SRV -q -nosound -listen
net_wait "$SRV_DIR" "---Message log opened---" 30
sleep 1
before=$(stat -c %s "$SRV_DIR/msg.log")
python3 "$PEER" flood 30 40000 > "$SRV_DIR/flood.txt" &
FLOOD=$!
NET_PIDS="$NET_PIDS $FLOOD"
sleep 3
net_start C1 -q -nosound -connect 127.0.0.1
net_wait "$C1_DIR" "Received enemy information about" 30
net_wait "$SRV_DIR" " has entered the game." 10
sleep 1
for line in "one through the flood" "two through the flood" "three through the flood"; do
    net_type "$C1_DISPLAY" "$line"
    net_wait "$SRV_DIR" "$line" 10
done
DISPLAY=$C1_DISPLAY xdotool keydown Up; sleep 1; DISPLAY=$C1_DISPLAY xdotool keyup Up
wait "$FLOOD"
cat "$SRV_DIR/flood.txt"
net_keys "$C1_DISPLAY" Escape
net_wait "$SRV_DIR" "Received KILLCL request for player #" 10
python3 "$PEER" knocks 70 > "$SRV_DIR/knocks.txt" || net_fail "the knocks were not sent"
grep -q "rawpeer: 70 of 70 knocks accepted" "$SRV_DIR/knocks.txt" || net_fail "knocks: $(cat "$SRV_DIR/knocks.txt")"
after=$(stat -c %s "$SRV_DIR/msg.log")
grown=$(( after - before ))
[ "$grown" -lt 100000 ] || net_fail "the server's log grew by $grown bytes during the flood"
grep -q "more like it" "$SRV_DIR/msg.log" || net_fail "the flood's messages were not summarised"
net_keys "$SRV_DISPLAY" Escape
net_exit "$SRV_PID" 20
fps=$(grep -oE "= [0-9.]+ frames per second" "$SRV_DIR/stdout.txt" | grep -oE "[0-9.]+" | head -1)
[ -n "$fps" ] || net_fail "no frame rate in the server's closing report"
# frames are paced to 120 a second: half of it is 60
awk -v f="$fps" 'BEGIN { exit !(f >= 60) }' || net_fail "the server ran at $fps frames a second in the flood"
echo "PASS: through a flood the client joined and chatted; server at $fps frames a second, log +$grown bytes"
