#!/usr/bin/env bash
# test_gui_alerts.sh -- an attack on the home base as a player meets it: three
# enemy units made at home (F11) shoot at the base; "Your base is under
# attack!" is said once for the whole attack, and the base's mark on the
# Mini-Map flashes red and white meanwhile.
. "$(dirname "$0")/lib.sh" "$1"

# near NAME COLOUR GEOMETRY: pixels of that part of the screenshot within a few steps of COLOUR
near() {
    convert "$SANDBOX/$1.png" -crop "$3" +repage -fuzz 4% -fill black +opaque "$2" -fill white -opaque "$2" \
        -format "%[fx:round(mean*w*h)]" info:
}

start_x
start_game -q -nosound -seed 3
wait_for stdout.txt "Initializing units and projectiles..." 30
sleep 2
keys F11 F11 F11
wait_for msg.log "Your base is under attack!" 30
sleep 0.3
red=0; white=0
for i in 1 2 3 4; do
    screenshot "alarm$i"
    r=$(near "alarm$i" "#FF0000" 100x100+534+374); w=$(near "alarm$i" "#FFFFFF" 100x100+534+374)
    [ "$r" -gt "$red" ] && red=$r
    [ "$w" -gt "$white" ] && white=$w
    sleep 0.07
done
echo "the home base's mark: up to $red red and $white white pixels on the Mini-Map"
[ "$red" -ge 25 ] || fail "the home base's mark does not flash red ($red pixels)"
[ "$white" -ge 25 ] || fail "the home base's mark does not flash white ($white pixels)"
told() { grep -c "Your base is under attack!" "$SANDBOX/msg.log"; }
sleep 6     # the units go on shooting: the same attack
n=$(told)
[ "$n" -eq 1 ] || fail "one attack was told $n times"
keys Escape
wait_exit 20
[ "$GAME_STATUS" -eq 0 ] || fail "Esc ended the game with status $GAME_STATUS"
echo "PASS test_gui_alerts"
