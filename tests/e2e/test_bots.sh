#!/usr/bin/env bash
# test_bots.sh -- a short game against a computer player: it is listed and
# flies; the player razes its base from the console, the game is won, the
# result screen comes up over the view; Enter starts a new game, Esc quits.
. "$(dirname "$0")/lib.sh" "$1"

start_x
start_game -q -nosound -bots 1 -seed 5
wait_for stdout.txt "Initializing units and projectiles..." 30
sleep 3
screenshot playing
type_line "/razebases"
wait_for msg.log "wins!" 10
grep -q "wins!" "$SANDBOX/msg.log" || fail "no winner was told"
sleep 0.5
screenshot result
# the result box: a black panel with a white frame in the middle of the screen
n=$(compare -metric AE "$SANDBOX/playing.png" "$SANDBOX/result.png" null: 2>&1 | cut -d' ' -f1)
[ "$n" -gt 20000 ] || fail "the result screen did not come up ($n pixels changed)"
# dark: the panel is black (the nearest colour the game's palette has)
dark() { convert "$SANDBOX/$1.png" -crop 1x1+320+240 -format "%[fx:(r<0.07&&g<0.07&&b<0.07)?1:0]" info:; }
[ "$(dark result)" = 1 ] || fail "the middle of the screen is not the result panel"
keys Return
wait_for msg.log "A new game begins on the same map." 10
sleep 1
screenshot again
[ "$(dark again)" = 0 ] || fail "the result panel stayed after Enter"
keys Escape
wait_exit 20
[ "$GAME_STATUS" -eq 0 ] || fail "Esc ended the game with status $GAME_STATUS"
echo "PASS test_bots"
