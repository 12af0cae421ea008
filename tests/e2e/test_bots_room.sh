#!/usr/bin/env bash
# test_bots_room.sh -- a game with computer players needs a main-base for
# every player: on a map with room for fewer it does not start, says why and
# ends with status 1; with as many players as the map has room for it plays.
. "$(dirname "$0")/lib.sh" "$1"

square_map "$SANDBOX/square.map"    # sea with one 8 x 8 island: room for one main-base
start_x

start_game -q -nosound -bots 2 -map square.map
wait_exit 30
[ "$GAME_STATUS" -eq 1 ] || fail "-bots 2 on a one-base map ended with status $GAME_STATUS, not 1"
grep -q "The map square.map has room for only 1 main-bases: a game of 3 players needs one for each." \
    "$SANDBOX/stdout.txt" || fail "no reason given: $(cat "$SANDBOX/stdout.txt")"
grep -q "The game does not start" "$SANDBOX/stdout.txt" || fail "it does not say the game does not start"

start_game -q -nosound -bots 1
wait_for msg.log "---Message log opened---" 30
sleep 1
kill -0 "$GAME_PID" 2>/dev/null || fail "a game of two on the default map stopped: $(cat "$SANDBOX/stdout.txt")"
keys Escape
wait_exit 20
[ "$GAME_STATUS" -eq 0 ] || fail "the game of two ended with status $GAME_STATUS"
echo "PASS: a map with no base for every player is refused before the game starts"
