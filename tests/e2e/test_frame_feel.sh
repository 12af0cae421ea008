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
# hold_down SECONDS NAME LEAST MOST: holds Down, then checks that the screen
# moved from line $at by LEAST to MOST lines; $at follows it.
hold_down() {
    xdotool keydown Down; sleep "$1"; xdotool keyup Down
    sleep 0.5
    screenshot "$2"
    local now; now=$(top_line "$2")
    echo "Down held $1 s: from line $at to line $now"
    [ "$now" -ge $((at + $3)) ] && [ "$now" -le $((at + $4)) ] ||
        fail "Down held $1 s moved the help screen from line $at to $now"
    at=$now
}
at=$before
hold_down 0.1 help_tapped 1 8
hold_down 1 help_held 10 48
keys F1

# --- frames are paced: the closing report's rate is at most the default 120
keys Escape
wait_exit 20
[ "$GAME_STATUS" -eq 0 ] || fail "Esc ended the game with status $GAME_STATUS"
rate=$(grep -o '= [0-9.]* frames per second' "$SANDBOX/stdout.txt" | awk '{ print int($2) }')
echo "frames a second: $rate"
[ -n "$rate" ] && [ "$rate" -le 125 ] || fail "the frames were not paced ($rate a second)"
echo "PASS"
