#!/bin/bash
# Nobody runs a command on another machine: a peer's chat lines shaped as
# typed commands are only shown on the server and on a client, and a
# client's own typed command stays on the client.
source "$(dirname "$0")/net_lib.sh" "$1"
PEER="$(dirname "$0")/rawpeer.py"
WROTE=$(mktemp -d /tmp/zarvel-trust.XXXXXX)
NET_DIRS+=("$WROTE")

net_start SRV -q -nosound -listen
net_wait "$SRV_DIR" "---Message log opened---" 30
net_start C1 -q -nosound -connect 127.0.0.1
net_wait "$C1_DIR" "Received enemy information about" 30
net_wait "$SRV_DIR" " has entered the game." 10

python3 "$PEER" chat Mallory "> /savemap $WROTE/peer" "> /numunits" "> /selfdestruct" ||
    net_fail "the raw peer could not join"
net_wait "$SRV_DIR" "> /numunits" 10
net_wait "$C1_DIR" "> /numunits" 10
for d in "$SRV_DIR" "$C1_DIR"; do
    [ "$(net_count "$d" "Number of units in existence")" -eq 0 ] || net_fail "a peer's line ran /numunits in $d"
done
[ ! -e "$WROTE/peer.map" ] || net_fail "a peer's line wrote $WROTE/peer.map"

# The client's own command runs there and nowhere else.
sleep 0.5
net_type "$C1_DISPLAY" "/numunits"
net_wait "$C1_DIR" "Number of units in existence" 10
net_type "$C1_DISPLAY" "after the command"
net_wait "$SRV_DIR" "> after the command" 10
[ "$(net_count "$SRV_DIR" "/numunits")" -eq 1 ] || net_fail "the client's typed command reached the server"
[ "$(net_count "$SRV_DIR" "Number of units in existence")" -eq 0 ] || net_fail "the server ran the client's command"
echo "PASS: chat shaped as a command runs nothing on the server or the client"
