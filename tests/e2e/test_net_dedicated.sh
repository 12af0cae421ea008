#!/bin/bash
# A dedicated server with no display: two clients on their own X servers
# join, chat and see each other; the server's standard input lists, says
# and kicks; its messages reach standard output as well as "msg.log";
# SIGTERM ends it with status 0 and the closing report.  Then -duration
# ends one by itself, and -fast runs a server's clock flat out.
source "$(dirname "$0")/net_lib.sh" "$1"

ded_start SRV -dedicated -port 24788
net_wait "$SRV_DIR" "serves on port 24788" 30
grep -q "Listening on port 24788." "$SRV_DIR/stdout.txt" || net_fail "the dedicated server is not on its port"

net_start C1 -q -nosound -connect 127.0.0.1:24788
net_wait "$C1_DIR" "Received enemy information about 1 enemies." 30
net_start C2 -q -nosound -connect 127.0.0.1:24788
net_wait "$C2_DIR" "Received enemy information about 2 enemies." 30
for _ in $(seq 50); do [ "$(net_count "$SRV_DIR" " has entered the game.")" -ge 2 ] && break; sleep 0.1; done
[ "$(net_count "$SRV_DIR" " has entered the game.")" -eq 2 ] || net_fail "the server did not see both clients enter"
C2_ADDR=$(net_client_address "$SRV_DIR" 2)
# the other players hear who entered, never from where
net_wait "$C1_DIR" " from  has entered the game." 10
! grep -q "$C2_ADDR" "$C1_DIR/msg.log" || net_fail "the first client learnt the second one's address"
grep -q " has entered the game." "$SRV_DIR/stdout.txt" || net_fail "the server's messages did not reach standard output"

# Chat between the clients goes through the server.
sleep 1
net_type "$C1_DISPLAY" "hello from one"
net_wait "$C2_DIR" "> hello from one" 10
net_wait "$SRV_DIR" "> hello from one" 10

# The server's console: players, say, a refused overlong line, kick.
echo "players" >&7
net_wait "$SRV_DIR" "2 players connected." 10
echo "say the server speaks" >&7
net_wait "$C1_DIR" "> the server speaks" 10
net_wait "$C2_DIR" "> the server speaks" 10
printf 'say %0300d\n' 0 >&7
net_wait "$SRV_DIR" "That line is too long" 10
echo "kick nobody-here" >&7
net_wait "$SRV_DIR" "No player named nobody-here is connected." 10
echo "kick #2" >&7
net_wait "$SRV_DIR" "(#2)." 10
grep -q "^Kicked .*(#2)\.$" "$SRV_DIR/msg.log" || net_fail "the second client was not kicked by its ID"
net_exit "$C2_PID" 20
[ "$NET_STATUS" -eq 0 ] || net_fail "the kicked client ended with status $NET_STATUS"
grep -q "You were removed from the game by" "$C2_DIR/msg.log" || net_fail "the kicked client was not told why"
net_wait "$C1_DIR" "Received KILLCL request for player #2" 10
echo "players" >&7
net_wait "$SRV_DIR" "1 player connected." 10

# The server's own craft is never respawned and never hurt.
[ "$(net_count "$SRV_DIR" "respawn")" -eq 0 ] || net_fail "the dedicated server's craft respawned"

kill -s TERM "$SRV_PID"
net_exit "$SRV_PID" 20
[ "$NET_STATUS" -eq 0 ] || net_fail "SIGTERM ended the dedicated server with status $NET_STATUS"
[ "$(tail -1 "$SRV_DIR/msg.log")" = "---Message log closed---" ] || net_fail "the server left msg.log open"
grep -q "frames per second" "$SRV_DIR/stdout.txt" || net_fail "no closing report from the dedicated server"
exec 7>&-

# -duration ends a server by itself; with -fast and nobody in, its clock
# outruns the wall clock.
ded_start FAST -dedicated -fast -duration 2 -port 24789
net_exit "$FAST_PID" 20
[ "$NET_STATUS" -eq 0 ] || net_fail "-duration ended the server with status $NET_STATUS"
grep -q "The 2 seconds of -duration are up." "$FAST_DIR/stdout.txt" || net_fail "-duration gave no reason"
SECS=$(grep -oE "frames / [0-9.]+ seconds" "$FAST_DIR/stdout.txt" | awk '{print $3}')
awk -v s="$SECS" 'BEGIN { exit !(s > 6) }' || net_fail "-fast ran only $SECS game seconds in 2 real ones"
exec 7>&-

# With computer players it plays match after match as a player's machine
# would: each ends with a headline and a line a player on standard output,
# its computer players both killed and died, and the server is never a
# contestant (it neither wins nor is out, nor is its base anybody's next).
ded_start BOTS -dedicated -bots 3 -fast -duration 3 -port 24790
net_exit "$BOTS_PID" 20
[ "$NET_STATUS" -eq 0 ] || net_fail "the server with computer players ended with status $NET_STATUS"
OUT="$BOTS_DIR/stdout.txt"
grep -qE "^Match 1: (Bot [1-3] wins|Bot [1-3] wins on points|a draw) after [0-9]+\.[0-9] game minutes\.$" "$OUT" ||
    net_fail "no headline for the first match: $(grep -m3 '^Match' "$OUT")"
FOUGHT=$(awk '/^Match 1: /{m=1; next} m && /^  Bot [1-3]: /{split($0, f, /[: ,]+/); k+=f[4]; d+=f[6]; n++; next} m{exit}
              END {print n, k, d}' "$OUT")
read -r LINES KILLS DEATHS <<<"$FOUGHT"
[ "$LINES" = 3 ] || net_fail "the first match has $LINES player lines, not 3"
[ "$KILLS" -gt 0 ] && [ "$DEATHS" -gt 0 ] || net_fail "the first match's computer players made $KILLS kills and $DEATHS deaths"
! grep -qE "^Server wins|^Server is out of the game\.|Server, your base is next" "$OUT" || net_fail "the server was a contestant"
exec 7>&-
echo "PASS: a dedicated server took two clients, chat, console commands and SIGTERM; -duration and -fast; matches of its computer players"
