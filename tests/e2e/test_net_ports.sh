#!/bin/bash
# Two servers on one machine, each on its own port, each taking a client:
# one knocks at the port -port gives it, the other at the port its -connect
# names.  A port already taken is refused with the reason.
source "$(dirname "$0")/net_lib.sh" "$1"

net_start S1 -q -nosound -listen -port 24786
net_start S2 -q -nosound -listen -port 24790
net_wait "$S1_DIR" "---Message log opened---" 30
net_wait "$S2_DIR" "---Message log opened---" 30
grep -q "Listening on port 24786." "$S1_DIR/stdout.txt" || net_fail "the first server is not on 24786"
grep -q "Listening on port 24790." "$S2_DIR/stdout.txt" || net_fail "the second server is not on 24790"

net_start C1 -q -nosound -connect 127.0.0.1 -port 24786
net_start C2 -q -nosound -connect 127.0.0.1:24790
net_wait "$C1_DIR" "Initialization request sent to 127.0.0.1:24786" 30
net_wait "$C2_DIR" "Initialization request sent to 127.0.0.1:24790" 30
net_wait "$S1_DIR" " has entered the game." 30
net_wait "$S2_DIR" " has entered the game." 30
net_wait "$C1_DIR" "Received enemy information about 1 enemies." 30
net_wait "$C2_DIR" "Received enemy information about 1 enemies." 30
[ "$(net_count "$S1_DIR" "Received initialization request from")" -eq 1 ] || net_fail "the first server saw a request not its own"
[ "$(net_count "$S2_DIR" "Received initialization request from")" -eq 1 ] || net_fail "the second server saw a request not its own"

# A third server on a port in use stops at once and says why.
net_start S3 -q -nosound -listen -port 24790
net_exit "$S3_PID" 30
[ "$NET_STATUS" -eq 1 ] || net_fail "a server on a taken port ended with status $NET_STATUS"
grep -q "Port 24790 is taken or cannot be opened." "$S3_DIR/stdout.txt" || net_fail "no reason for the refused port"
grep -A1 -F "in the network configuration file (libnet.cfg), or rebooting." "$S3_DIR/stdout.txt" | tail -1 |
    grep -qxF "This game reads no libnet.cfg: its port is set with -port N (now 24790)." ||
    net_fail "the refused port's message does not say that -port sets the port"
echo "PASS: two servers on ports 24786 and 24790 each took a client; a taken port is refused"
