#!/usr/bin/env bash
# test_gui_feedback.sh -- what a press tells the player: C says how many
# units a recall calls, P shows "PAUSED" while the game waits, the order
# window names each unit, and the HUD's bars are labelled, the fuel bar in
# amber.
. "$(dirname "$0")/lib.sh" "$1"

# near NAME COLOUR GEOMETRY: pixels of that part of the screenshot within a few steps of COLOUR
near() {
    convert "$SANDBOX/$1.png" -crop "$3" +repage -fuzz 4% -fill black +opaque "$2" -fill white -opaque "$2" \
        -format "%[fx:round(mean*w*h)]" info:
}
# at_least N WHAT COUNT: fails unless COUNT reaches N
at_least() { echo "$2: $3 pixels"; [ "$3" -ge "$1" ] || fail "no $2 ($3 pixels)"; }

start_x
start_game -q -nosound -units 0 -seed 5
wait_for stdout.txt "Initializing units and projectiles..." 30
sleep 2
keys c
wait_for msg.log "No unit of yours is guarding: none can come." 10
screenshot hud
# the HUD's labels in its text colour, right of the bars; the fuel bar amber
at_least 40 "the bars' labels" "$(near hud "#DFCFEF" 32x26+102+446)"
at_least 60 "the amber fuel bar" "$(near hud "#FFB220" 100x5+1+474)"
keys Return
sleep 1
screenshot order
# the order window's names: dark blue text under the prices
at_least 100 "unit names in the order window" "$(near order "#00007F" 170x24+226+80)"
keys Return
sleep 0.3
keys p
sleep 1
screenshot paused
# "PAUSED": white text in a black box a third of the way down
at_least 40 "\"PAUSED\" on the screen" "$(near paused "#DFCFEF" 80x16+280+154)"
keys l
wait_for msg.log "Your lucky number for today is" 10
sleep 0.5
screenshot going
[ "$(near going "#DFCFEF" 80x16+280+154)" -lt 10 ] || fail "\"PAUSED\" stayed after the pause"
keys Escape
wait_exit 20
[ "$GAME_STATUS" -eq 0 ] || fail "Esc ended the game with status $GAME_STATUS"
echo "PASS test_gui_feedback"
