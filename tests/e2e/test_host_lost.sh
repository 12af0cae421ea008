#!/bin/bash
# test_host_lost.sh -- a client notices a lost server: a server paused with P
# keeps answering its idle client's PINGs, so the client says nothing; once
# the server is killed outright (SIGKILL) the client says "The server is not
# answering." and later "The server has gone.", and ends cleanly, with its
# closing report and status 0.
source "$(dirname "$0")/net_lib.sh" "$1"

net_start SRV -q -nosound -listen -port 24831 -units 0
net_wait "$SRV_DIR" "---Message log opened---" 30
net_start C1 -q -nosound -connect 127.0.0.1:24831
net_wait "$C1_DIR" "Received enemy information about 1 enemies." 30
net_wait "$SRV_DIR" " has entered the game." 10

# paused past the time the client would say so (5 s quiet + 10 s unanswered)
net_keys "$SRV_DISPLAY" p
sleep 17
grep -q "The server is not answering." "$C1_DIR/msg.log" && net_fail "a paused server did not answer its client's PINGs"
kill -0 "$SRV_PID" 2>/dev/null || net_fail "the paused server ended"
net_keys "$SRV_DISPLAY" space

kill -9 "$SRV_PID"
net_wait "$C1_DIR" "The server is not answering." 25
net_wait "$C1_DIR" "The server has gone." 30
net_exit "$C1_PID" 20
[ "$NET_STATUS" -eq 0 ] || net_fail "the client of a gone server ended with status $NET_STATUS"
grep -q "frames per second" "$C1_DIR/stdout.txt" || net_fail "no closing report from the client of a gone server"
[ "$(tail -1 "$C1_DIR/msg.log")" = "---Message log closed---" ] || net_fail "the client left msg.log open"
echo "PASS: a paused server kept its client; a killed one's client said so and ended with status 0"
