#!/usr/bin/env bash
# test_gui_hints.sh -- a first game's hints, as a new player meets them: with
# a fresh "zarvel2.cfg" the options dialog's Hints box is ticked and the game
# tells how to fly and fire; "/hints off" keeps a carried unit's hint back
# and "/hints on" lets it come, each kept as hints= in the file; once the
# match is won the file says hints=0, and neither the new game on the result
# screen's Enter nor the next start tells any. The first game, recorded,
# replays headless to its own checksum: the hints leave the world alone.
. "$(dirname "$0")/lib.sh" "$1"

# near NAME COLOUR GEOMETRY: pixels of that part of the screenshot within a few steps of COLOUR
near() {
    convert "$SANDBOX/$1.png" -crop "$3" +repage -fuzz 4% -fill black +opaque "$2" -fill white -opaque "$2" \
        -format "%[fx:round(mean*w*h)]" info:
}
hold() { xdotool keydown "$1"; sleep "$2"; xdotool keyup "$1"; }
kept() { grep -qx "hints=$1" "$SANDBOX/zarvel2.cfg" || fail "$2: zarvel2.cfg holds $(grep hints= "$SANDBOX/zarvel2.cfg")"; }
said() { grep -c -F -- "$1" "$SANDBOX/msg.log"; }
# hints_since_start: "Hint:" lines the log holds since the game last opened it
hints_since_start() { awk '/---Message log opened---/ { n = 0 } /^Hint: / { n++ } END { print n + 0 }' "$SANDBOX/msg.log"; }
# inside the dialog's Hints box: the 312 x 244 options dialog's corner is at (164, 118), the box's item at
# (168, 64) in it, its square right of the word
BOX=6x6+377+185
# through_dialog NAME [record]: the title, the options dialog (a screenshot NAME of it, the
# Record Games box at (4, 114) in it ticked when asked, then OK) and the mode selection
through_dialog() {
    start_game -nosound
    wait_for stdout.txt "Entering the world of ZARVEL2..." 30
    wait_white 320 290
    sleep 0.5
    screenshot "$1"
    if [ $# -gt 1 ]; then
        xdotool mousemove 175 238 mousedown 1; sleep 0.3; xdotool mouseup 1; sleep 0.3
    fi
    keys Return
    sleep 1.5
    keys Return
    wait_for stdout.txt "Initializing units and projectiles..." 30
}

start_x
through_dialog first_dialog record
wait_for msg.log "Hint: Up flies, Down brakes, Left and Right turn; hold Ctrl to fire, Alt for a ring of shots." 10
sleep 0.3
screenshot first_hint
lit=$(near first_hint "#CEB6C6" 520x24+0+0)
echo "the hint's words at the top: $lit pixels"
[ "$lit" -ge 150 ] || fail "the hint is not on the screen ($lit pixels of message text)"
kept 1 "a first game"

type_line "/hints off"
wait_for msg.log "Hints off." 5
kept 0 "after /hints off"
hold Up 0.7
sleep 1
keys F10                    # an own unit under the craft, picked up
hold space 0.3
wait_for msg.log "is picked up." 5
sleep 7                     # longer than the gap between two hints
[ "$(said "Hint: give the unit its order")" -eq 0 ] || fail "a hint came while hints were off"
type_line "/hints on"
wait_for msg.log "Hints on." 5
kept 1 "after /hints on"
wait_for msg.log "Hint: give the unit its order while you carry it: Alt+T travel" 10

type_line "/razebases"
wait_for msg.log " wins!" 10
sleep 0.5
kept 0 "the match won"
keys Return                 # the result screen's new game
wait_for msg.log "A new game begins on the same map." 10
sleep 3
[ "$(said "Hint: Up flies")" -eq 1 ] || fail "the game after the won match told a hint again"
keys Escape
wait_exit 20
[ "$GAME_STATUS" -eq 0 ] || fail "Esc ended the game with status $GAME_STATUS"
recs=("$SANDBOX"/replays/*.rec)
[ ${#recs[@]} -eq 1 ] && [ -f "${recs[0]}" ] || fail "the first game left no single recording: $(ls "$SANDBOX/replays" 2>&1)"
sum=$(tail -1 "$SANDBOX/stdout.txt")
out=$(cd "$SANDBOX" && ./zarvel2 -replay "replays/$(basename "${recs[0]}")" -headless 2>&1); st=$?
[ "$st" -eq 0 ] || fail "the game with hints replayed with status $st: $(printf '%s' "$out" | tail -3)"
[ "$(printf '%s\n' "$out" | tail -1)" = "$sum" ] || fail "the replay ends with '$(printf '%s\n' "$out" | tail -1)', the game with '$sum'"
rm -rf "$SANDBOX/replays"

# --- the next start: the box unticked, no hint
through_dialog next_dialog
ticked=$(( 36 - $(near first_dialog "#FFFFFF" $BOX) )) unticked=$(( 36 - $(near next_dialog "#FFFFFF" $BOX) ))
echo "inside the Hints box: $ticked dark pixels the first time, $unticked the next time"
[ "$ticked" -ge 6 ] || fail "the Hints box does not start ticked the first time"
[ "$unticked" -le 1 ] || fail "the Hints box does not start unticked after the match"
hold Up 0.7
sleep 1
keys F10
hold space 0.3
wait_for msg.log "is picked up." 5
sleep 5
[ "$(hints_since_start)" -eq 0 ] || fail "the next game told $(hints_since_start) hints"
keys Escape
wait_exit 20
[ "$GAME_STATUS" -eq 0 ] || fail "Esc ended the next game with status $GAME_STATUS"
kept 0 "the next game"
echo "PASS test_gui_hints"
