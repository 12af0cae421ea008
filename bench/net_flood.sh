#!/bin/bash
# net_flood.sh RUN_DIR -- a server under attack, in a private network
# namespace (raw sockets forge source addresses there):
#  - amplification: a forger knocks in the name of a victim address and asks
#    for the initial transfer every 250 ms for 9 s (a 2000-unit server); the
#    bytes the victim got per byte sent in its name, as this game's client
#    (goal: at most 3) and as a client without this game's extension (goal:
#    each step once in 8 s, at most 256 KB in any second; and nothing at all
#    from a -secure server);
#  - a real player's chat (40 lines, 4 a second) while 300,000 datagrams a
#    second come from 1000 addresses (flood_sender.c, sendmmsg): the share of
#    its lines the server shows (goal: at least 95 %).
source "$(dirname "$0")/../tests/e2e/net_lib.sh" "$1"
[ -n "${ZARVEL_NET_PRIVATE:-}" ] || { echo "net_flood: no private network namespace; skipped"; exit 0; }
PEER="$(dirname "$0")/../tests/e2e/rawpeer.py"
SENDER=$(mktemp /tmp/flood_sender.XXXXXX)
NET_DIRS+=("$SENDER")
cc -O2 -o "$SENDER" "$(dirname "$0")/flood_sender.c" || net_fail "flood_sender.c does not build"

verdict() { awk -v v="$1" -v g="$2" -v up="$3" 'BEGIN { ok = up ? v >= g : v <= g; print ok ? "goal met" : "goal NOT met" }'; }

amplify() {  # amplify KIND: the rawpeer line's fields as FACTOR PEAK
    python3 "$PEER" amplify "$1" 9 | awk '{ print $9, $11 }'
}

net_start SRV -q -nosound -listen -units 2000
net_wait "$SRV_DIR" "---Message log opened---" 60
read -r f_marked _ <<< "$(amplify marked)"
read -r f_plain peak_plain <<< "$(amplify plain)"
echo "amplification towards a forged address, this game's client: ${f_marked}x (goal: at most 3; $(verdict "$f_marked" 3 0))"
echo "amplification towards a forged address, a client without the extension: ${f_plain}x over 9 s," \
     "peak $(( peak_plain / 1024 )) KB in a second (goal: each step once in 8 s, at most 256 KB a second; $(verdict "$peak_plain" 262144 0))"

# a real player in the game, then the flood
python3 "$PEER" securechat Bench 40 0.25 > "$SRV_DIR/chat.txt" &
CHAT=$!
NET_PIDS="$NET_PIDS $CHAT"
net_wait "$SRV_DIR" "Bench has entered the game." 20
# two senders of 500 addresses each, 150,000 datagrams a second each
FLOODS=""
for first in 0 500; do
    "$SENDER" 127.0.0.1 24785 150000 12 500 "$first" >> "$SRV_DIR/flood.txt" &
    FLOODS="$FLOODS $!"
done
NET_PIDS="$NET_PIDS $FLOODS"
wait "$CHAT"
for p in $FLOODS; do wait "$p"; done
rate=$(awk '{ n += $1; if ($2 > t) t = $2 } END { printf "%d", n / t }' "$SRV_DIR/flood.txt")
got=$(grep -c "<Bench> Bench line" "$SRV_DIR/msg.log")
share=$(awk -v g="$got" 'BEGIN { printf "%.1f", 100 * g / 40 }')
echo "a real player's chat under $rate datagrams a second from 1000 sources: $got of 40 lines, $share %" \
     "(goal: at least 95 % at 300,000 a second; $(verdict "$share" 95 1)$(awk -v r="$rate" 'BEGIN { if (r < 285000) print ", but the senders fell short of the rate" }'))"
net_keys "$SRV_DISPLAY" Escape
net_exit "$SRV_PID" 20

ded_start SEC -secure -units 2000
sleep 2
read -r f_secure _ <<< "$(amplify plain)"
echo "amplification towards a forged address from a -secure server, a client without the extension: ${f_secure}x (goal: 0; $(verdict "$f_secure" 0 0))"
