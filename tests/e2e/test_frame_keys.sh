#!/usr/bin/env bash
# test_frame_keys.sh -- frame keys as a player: keypad * saves "dump.pcx" of
# the map and HUD, F1 shows the help text and F1 again returns, T + a line +
# Enter puts "> line" in "msg.log", P pauses until a key (which then acts),
# F2 shows the overview, Esc quits with status 0.
. "$(dirname "$0")/lib.sh" "$1"
IM=/usr/bin/convert
[ -x "$IM" ] || IM=convert
differ() { compare -metric AE "$SANDBOX/$1.png" "$SANDBOX/$2.png" null: 2>&1 | cut -d' ' -f1; }

start_x
start_game -q -nosound
wait_for stdout.txt "Initializing units and projectiles..." 30
sleep 1
screenshot playing

# --- keypad *: the screenshot file, the size of the screen, with the map in it
keys KP_Multiply
wait_for msg.log "Screen shot taken." 10
sleep 0.5
[ "$(identify -format "%wx%h" "$SANDBOX/dump.pcx")" = "640x480" ] || fail "dump.pcx is not 640x480"
"$IM" "$SANDBOX/dump.pcx" "$SANDBOX/dump.png"
colours=$("$IM" "$SANDBOX/dump.png" -format "%k" info:)
[ "$colours" -gt 20 ] || fail "dump.pcx shows only $colours colours: no map in it"

# --- F1: the help text, and back
keys F1
sleep 0.7
screenshot help
keys Down Down Down
sleep 0.3
keys F1
sleep 0.7
screenshot back
[ "$(differ playing help)" -gt 50000 ] || fail "F1 did not show the help screen"
help_colours=$("$IM" "$SANDBOX/help.png" -format "%k" info:)
[ "$help_colours" -le 4 ] || fail "the help screen shows $help_colours colours, not text on black"
[ "$(differ help back)" -gt 50000 ] || fail "F1 again did not return to the game"

# --- the console line: T, a line with a percent sign, Enter
type_line "hello 100% there"
wait_for msg.log "> hello 100% there" 10

# --- P pauses: nothing moves until a key, and that key then acts (L)
keys p
sleep 1.2
screenshot paused1
sleep 1.2
screenshot paused2
[ "$(differ paused1 paused2)" -eq 0 ] || fail "the screen changed while paused"
grep -q "lucky number" "$SANDBOX/msg.log" && fail "lucky number before L"
keys l
wait_for msg.log "Your lucky number for today is:" 10

# --- F2: the overview map, and back
keys F2
sleep 0.7
screenshot overview
keys F2
sleep 0.5
[ "$(differ back overview)" -gt 20000 ] || fail "F2 did not show the overview"

keys Escape
wait_exit 20
[ "$GAME_STATUS" -eq 0 ] || fail "Esc ended the game with status $GAME_STATUS"
grep -q "^Quitting...$" "$SANDBOX/msg.log" || fail "no Quitting... in msg.log"
echo "PASS test_frame_keys"
