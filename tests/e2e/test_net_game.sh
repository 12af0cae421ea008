#!/bin/bash
# A server and two clients on 127.0.0.1: the initial transfer, entering the
# game, chat through the server, and a client quitting with Esc.
source "$(dirname "$0")/net_lib.sh" "$1"

net_start SRV -q -nosound -listen
net_wait "$SRV_DIR" "---Message log opened---" 30
grep -q "Channel successfully opened." "$SRV_DIR/stdout.txt" || net_fail "the server opened no channel"

TRANSFER=("Initialization request sent to 127.0.0.1:24785" "Initialize request acknowledged by"
          "Requesting map info..." "Requesting base information..." "Received base information."
          "Requesting main base information..." "Received main-base information."
          "Requesting unit information..." "Received unit information for"
          "Requesting information about other players..." "Received info about"
          "Received enemy information about 1 enemies.")

net_start C1 -q -nosound -connect 127.0.0.1
for t in "${TRANSFER[@]}"; do net_wait "$C1_DIR" "$t" 30; done
net_wait "$SRV_DIR" " has entered the game." 10
grep -q "Server is .*: 127.0.0.1:24785" "$C1_DIR/bogus" || net_fail "no bogus file on the first client"

# The second client names its server "localhost"; replies still match.
net_start C2 -q -nosound -connect localhost
net_wait "$C2_DIR" "Received info about" 30
net_wait "$C2_DIR" "Received enemy information about 2 enemies." 30
for _ in $(seq 50); do [ "$(net_count "$SRV_DIR" " has entered the game.")" -ge 2 ] && break; sleep 0.1; done
[ "$(net_count "$SRV_DIR" " has entered the game.")" -eq 2 ] || net_fail "the server did not see both clients enter"
C2_ADDR=$(net_client_address "$SRV_DIR" 2)
[ -n "$C2_ADDR" ] || net_fail "no address for the second client"
# the other players hear who entered, never from where
net_wait "$C1_DIR" " from  has entered the game." 10
! grep -q "$C2_ADDR" "$C1_DIR/msg.log" || net_fail "the first client learnt the second one's address"
grep -q "Server is .*: 127.0.0.1:24785" "$C2_DIR/bogus" || net_fail "localhost did not resolve to the server's own address"

# Chat typed on the first client reaches the server and the second client.
sleep 1
net_type "$C1_DISPLAY" "hello over the wire 100%"
net_wait "$SRV_DIR" "> hello over the wire 100%" 10
net_wait "$C2_DIR" "> hello over the wire 100%" 10
[ "$(net_count "$C2_DIR" "100%%")$(net_count "$SRV_DIR" "100%%")" = "00" ] || net_fail "a doubled percent sign was shown"

# The first client quits with Esc: the others drop it.
C1_ADDR=$(net_client_address "$SRV_DIR" 1)
net_keys "$C1_DISPLAY" Escape
net_exit "$C1_PID" 20
[ "$NET_STATUS" -eq 0 ] || net_fail "the quitting client ended with status $NET_STATUS"
net_wait "$SRV_DIR" "Received KILLCL request for player #1" 10
net_wait "$C2_DIR" "Received KILLCL request for player #1" 10

# The server is still serving: the second client's chat arrives.
net_type "$C2_DISPLAY" "still here"
net_wait "$SRV_DIR" "> still here" 10
[ "$(net_count "$C2_DIR" "Dangerous error")" -eq 0 ] || net_fail "the transfer went astray"
echo "PASS: server and two clients on 127.0.0.1 ($C1_ADDR, $C2_ADDR)"
