#!/bin/bash
# Ctrl+C, SIGTERM and SIGHUP end the game as Esc does: alone, in the options
# dialog and in a network game, status 0 and "msg.log" closed; a client
# stopped so tells its server; a server stopped so releases its port, and
# its clients say it left and end their games with status 0.
source "$(dirname "$0")/net_lib.sh" "$1"

# closed DIR SIGNAL: the log of the game in DIR ends with its closing line.
closed() {
    [ "$(tail -1 "$1/msg.log")" = "---Message log closed---" ] || net_fail "$2 left msg.log open in $1"
    grep -q "frames per second" "$1/stdout.txt" || net_fail "$2 gave no closing report in $1"
}

for sig in TERM HUP; do
    net_start ONE -q -nosound
    net_wait "$ONE_DIR" "---Message log opened---" 30
    sleep 1
    kill -s "$sig" "$ONE_PID"
    net_exit "$ONE_PID" 20
    [ "$NET_STATUS" -eq 0 ] || net_fail "SIG$sig during play ended with status $NET_STATUS"
    closed "$ONE_DIR" "SIG$sig"
done

# In the options dialog (no quick start): the dialog ends and so does the game.
net_start DLG -nosound
for _ in $(seq 200); do grep -q "Entering the world" "$DLG_DIR/stdout.txt" 2>/dev/null && break; sleep 0.1; done
sleep 2
kill -s TERM "$DLG_PID"
net_exit "$DLG_PID" 20
[ "$NET_STATUS" -eq 0 ] || net_fail "SIGTERM in the options dialog ended with status $NET_STATUS"

net_start SRV -q -nosound -listen
net_wait "$SRV_DIR" "---Message log opened---" 30
net_start C1 -q -nosound -connect 127.0.0.1
net_wait "$C1_DIR" "Received enemy information about" 30
net_wait "$SRV_DIR" " has entered the game." 10
sleep 0.5
kill -s INT "$C1_PID"
net_exit "$C1_PID" 20
[ "$NET_STATUS" -eq 0 ] || net_fail "Ctrl+C on the client ended with status $NET_STATUS"
closed "$C1_DIR" "SIGINT"
net_wait "$SRV_DIR" "Received KILLCL request for player #1" 10

# A client still in the game when the server stops hears it, stops sending
# and ends its game as Esc would.
net_start C2 -q -nosound -connect 127.0.0.1
net_wait "$C2_DIR" "Received enemy information about" 30
net_wait "$SRV_DIR" "Received KILLCL request for player #1" 10
sleep 0.5
kill -s TERM "$SRV_PID"
net_exit "$SRV_PID" 20
[ "$NET_STATUS" -eq 0 ] || net_fail "SIGTERM on the server ended with status $NET_STATUS"
closed "$SRV_DIR" "SIGTERM"
net_wait "$C2_DIR" "The server has left the game." 10
net_exit "$C2_PID" 20
[ "$NET_STATUS" -eq 0 ] || net_fail "the client of a server that left ended with status $NET_STATUS"
closed "$C2_DIR" "the server leaving"
[ "$(net_count "$C2_DIR" "Received unknown packet")" -eq 0 ] || net_fail "the client heard unknown packets"
net_start AGAIN -q -nosound -listen
net_wait "$AGAIN_DIR" "---Message log opened---" 30
grep -q "Channel successfully opened." "$AGAIN_DIR/stdout.txt" || net_fail "the stopped server's port was not released"
echo "PASS: stop signals end the game as Esc does"
