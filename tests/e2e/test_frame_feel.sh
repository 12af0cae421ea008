#!/usr/bin/env bash
# test_frame_feel.sh -- what one press does and how fast the game runs: a
# second's press on a truck the player cannot afford is refused once, a tap
# of Down on the help screen moves it a few lines and a held second at most
# a screenful, and the frames are paced (at most 120 a second by default).
. "$(dirname "$0")/lib.sh" "$1"

# A help text whose line n is n characters wide: the width of the text at
# the top of the help screen tells which line is there.
for n in $(seq 1 75); do printf '%*s\n' "$n" '' | tr ' ' '#'; done >"$SANDBOX/zarvel2.txt"
for n in $(seq 1 100); do echo "#"; done >>"$SANDBOX/zarvel2.txt"

# top_line NAME: the widest help line in the top 20 rows of a screenshot
# (its lines are 8 pixels a character), so the second line shown.
top_line() {
    local box
    box=$(convert "$SANDBOX/$1.png" -crop 640x20+0+0 +repage -colorspace gray -threshold 40% -format "%@" info:)
    local w=${box%%x*} x=${box#*+}; x=${x%%+*}
    echo $(( (w + x + 4) / 8 ))
}

start_x
start_game -q -nosound -units 0
wait_for stdout.txt "Initializing units and projectiles" 30
xdotool mousemove 630 10
sleep 1

# --- a second's press on the truck with no money: one refusal
keys Return
sleep 0.5
# the order window's client area starts at (232, 51); the truck at x = 246
xdotool mousemove 252 59; sleep 0.3
xdotool mousedown 1; sleep 1; xdotool mouseup 1
sleep 0.5
xdotool mousemove 630 10
refusals=$(grep -c "Insufficient funds to purchase a Truck!" "$SANDBOX/msg.log")
echo "refusals for a one-second press: $refusals"
[ "$refusals" -eq 1 ] || fail "a one-second press was refused $refusals times"
xdotool mousedown 1; sleep 0.05; xdotool mouseup 1      # a press elsewhere buys nothing
xdotool mousemove 252 59; sleep 0.3
xdotool mousedown 1; sleep 0.3; xdotool mouseup 1
sleep 0.5
refusals=$(grep -c "Insufficient funds to purchase a Truck!" "$SANDBOX/msg.log")
[ "$refusals" -eq 2 ] || fail "a second press made $refusals refusals in all, not 2"
xdotool mousemove 630 10
keys Return

# --- the help screen: a tap moves it a few lines, a held second a screenful at most
keys F1
sleep 0.5
screenshot help_top
before=$(top_line help_top)
[ "$before" -eq 2 ] || fail "the help screen does not start at its first line (line $before second)"
xdotool keydown Down; sleep 0.1; xdotool keyup Down
sleep 0.5
screenshot help_tapped
tapped=$(top_line help_tapped)
echo "a tap of Down: from line $before to line $tapped"
[ "$tapped" -ge $((before + 1)) ] && [ "$tapped" -le $((before + 8)) ] ||
    fail "a tap of Down moved the help screen from line $before to $tapped"
xdotool keydown Down; sleep 1; xdotool keyup Down
sleep 0.5
screenshot help_held
held=$(top_line help_held)
echo "a second's hold of Down: from line $tapped to line $held"
[ "$held" -ge $((tapped + 10)) ] && [ "$held" -le $((tapped + 48)) ] ||
    fail "a second's hold of Down moved the help screen from line $tapped to $held"
keys F1

# --- frames are paced: the closing report's rate is at most the default 120
keys Escape
wait_exit 20
[ "$GAME_STATUS" -eq 0 ] || fail "Esc ended the game with status $GAME_STATUS"
rate=$(grep -o '= [0-9.]* frames per second' "$SANDBOX/stdout.txt" | awk '{ print int($2) }')
echo "frames a second: $rate"
[ -n "$rate" ] && [ "$rate" -le 125 ] || fail "the frames were not paced ($rate a second)"
echo "PASS"
