#!/usr/bin/env bash
# test_frame_options.sh -- the full start as a player: the title, the options
# dialog (a name typed into its edit field, Escape), the mode selection
# (Return); the name is left in "zarvel2.cfg" and comes back next time. The
# dialog's defaults play a match against one easy computer player, and the
# file keeps that choice.
. "$(dirname "$0")/lib.sh" "$1"

start_x

start_game -nosound
wait_for stdout.txt "Entering the world of ZARVEL2..." 30
wait_white 320 290
sleep 0.5
screenshot title_dialog
# the 312 x 206 dialog is centred on the 640 x 480 title screen, its corner
# at (164, 137): its edit field (170, 46 inside it) lies at about (334, 183)
xdotool mousemove 360 189 click 1
sleep 0.3
xdotool type --delay 60 "Ann"
sleep 0.3
screenshot named
keys Escape
wait_for zarvel2.cfg "Ann" 10
sleep 1
screenshot mode_selection
[ "$(head -1 "$SANDBOX/zarvel2.cfg" 2>/dev/null)" = "Ann" ] || fail "zarvel2.cfg holds '$(cat "$SANDBOX/zarvel2.cfg" 2>/dev/null)', not Ann"
keys Return
wait_for stdout.txt "Initializing units and projectiles..." 30
sleep 1
kill -0 "$GAME_PID" 2>/dev/null || fail "the game did not run after the mode selection"
screenshot playing
# a match, not the sandbox: razing the other bases wins it
type_line "/razebases"
wait_for msg.log "Ann wins!" 10
keys Escape
wait_exit 20
[ "$GAME_STATUS" -eq 0 ] || fail "Esc ended the game with status $GAME_STATUS"
[ "$(od -An -c "$SANDBOX/zarvel2.cfg" | tr -d ' \n')" = 'Ann\nwindowed=0\nrecord=0\nbots=1\nskill=1\n' ] ||
    fail "zarvel2.cfg is not the name, the boxes and the opponents: $(cat "$SANDBOX/zarvel2.cfg")"

# --- the next start shows the saved name; cancelling the mode selection ends with status 1
start_game -nosound
wait_for stdout.txt "Entering the world of ZARVEL2..." 30
wait_white 320 290
sleep 0.5
keys Escape
sleep 1.5
keys Escape
wait_exit 20
[ "$GAME_STATUS" -eq 1 ] || fail "a cancelled mode selection ended with status $GAME_STATUS"
[ "$(head -1 "$SANDBOX/zarvel2.cfg")" = "Ann" ] || fail "the saved name was lost"
echo "PASS test_frame_options"
