#!/bin/bash
# A client killed outright (SIGKILL) times out of the server after a minute
# of silence; another client hears of it and removes the player.
source "$(dirname "$0")/net_lib.sh" "$1"

net_start SRV -q -nosound -listen
net_wait "$SRV_DIR" "---Message log opened---" 30
net_start C1 -q -nosound -connect 127.0.0.1
net_wait "$C1_DIR" "Received enemy information about 1 enemies." 30
net_wait "$SRV_DIR" " has entered the game." 10
net_start C2 -q -nosound -connect 127.0.0.1
net_wait "$C2_DIR" "Received enemy information about 2 enemies." 30
net_wait "$C1_DIR" " has entered the game." 10

kill -9 "$C2_PID"
# Probes at 10, 12, 14 ... s, then the drop after 60 s.
net_wait "$C1_DIR" " timed out of the game!" 90
net_wait "$C1_DIR" "Received KILLCL request for player #2" 5
kill -0 "$C1_PID" 2>/dev/null || net_fail "the watching client ended"
kill -0 "$SRV_PID" 2>/dev/null || net_fail "the server ended"
echo "PASS: a silent client timed out of the server"
