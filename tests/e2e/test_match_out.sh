#!/usr/bin/env bash
# test_match_out.sh -- out means out, as a player meets it: against two
# computer players the player's own main-base falls (/razehome); the player
# is out at once, told so, and the result screen says it lost. Enter starts a
# new game; out again, W watches the rest: the view follows a player still
# in, under "Watching Bot 1", until Esc.
. "$(dirname "$0")/lib.sh" "$1"

# raze_home N: the player's own main-base destroyed from the console; the
# player is then out for the Nth time this run
raze_home() {
    type_line "/razehome"
    for _ in $(seq 50); do [ "$(grep -c "Player is out of the game." "$SANDBOX/msg.log")" -ge "$1" ] && break; sleep 0.2; done
    [ "$(grep -c "Player is out of the game." "$SANDBOX/msg.log")" -eq "$1" ] || fail "the player was not put out (game $1)"
    sleep 0.5
}
# dark NAME: 1 when the result panel is up: nearly all of a strip across
# it, between its table and its keys, black (a craft in the middle of the view is not)
dark() { dark_strip "$SANDBOX/$1.png" 300x12+170+259; }

start_x
start_game -q -nosound -bots 2 -seed 5
wait_for stdout.txt "Initializing units and projectiles..." 30
sleep 2
raze_home 1
screenshot lost
[ "$(dark lost)" = 1 ] || fail "no result screen came up when the player was out"
gold_line "$SANDBOX/lost.png" 440x12+100+196 150 "the result screen's title line"
grep -q "wins" "$SANDBOX/msg.log" && fail "the match ended with the player out and two computer players in"

keys Return
wait_for msg.log "A new game begins on the same map." 10
sleep 1
screenshot again
[ "$(dark again)" = 0 ] || fail "the result screen stayed after Enter"
raze_home 2
keys w
sleep 1.5
screenshot watching1
sleep 1
screenshot watching2
[ "$(dark watching1)" = 0 ] || fail "W left the result screen up"
gold_line "$SANDBOX/watching1.png" 200x20+220+90 60 "the \"Watching\" line at the top of the view"
n=$(compare -metric AE -fuzz 6% "$SANDBOX/watching1.png" "$SANDBOX/watching2.png" null: 2>&1 | cut -d' ' -f1)
echo "the view moved on: $n pixels changed in a second"
[ "$n" -gt 500 ] || fail "the watched game does not go on ($n pixels changed)"
keys Escape
wait_exit 20
[ "$GAME_STATUS" -eq 0 ] || fail "Esc ended the game with status $GAME_STATUS"
echo "PASS test_match_out"
