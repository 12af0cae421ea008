#!/usr/bin/env bash
# test_frame_record_box.sh -- the options dialog's Record Games box as a
# player ticks it: the game then played is recorded into replays/ under the
# date and time it began, "zarvel2.cfg" keeps record=1, and the recording
# replays headless to the checksum the game's closing report ended with.
. "$(dirname "$0")/lib.sh" "$1"

start_x

start_game -nosound
wait_for stdout.txt "Entering the world of ZARVEL2..." 30
wait_white 320 290
sleep 0.5
# the 312 x 244 dialog is centred on the 640 x 480 title screen, its corner
# at (164, 118): the box (4, 114 inside it) lies at about (168, 232)
xdotool mousemove 175 238 mousedown 1; sleep 0.3; xdotool mouseup 1
sleep 0.3
screenshot ticked
keys Return                         # OK
sleep 1.5
keys Return                         # the mode selection
wait_for stdout.txt "Initializing units and projectiles..." 30
sleep 1
xdotool keydown Up; sleep 1; xdotool keyup Up
sleep 1
keys Escape
wait_exit 20
[ "$GAME_STATUS" -eq 0 ] || fail "the game ended with status $GAME_STATUS"
grep -qx "record=1" "$SANDBOX/zarvel2.cfg" || fail "zarvel2.cfg does not keep the ticked box: $(cat "$SANDBOX/zarvel2.cfg")"
recs=("$SANDBOX"/replays/*.rec)
[ ${#recs[@]} -eq 1 ] && [ -f "${recs[0]}" ] || fail "replays/ holds no single recording: $(ls "$SANDBOX/replays" 2>&1)"
name=$(basename "${recs[0]}")
[[ $name =~ ^20[0-9]{2}-[01][0-9]-[0-3][0-9]_[0-2][0-9]-[0-5][0-9]-[0-5][0-9]\.rec$ ]] || fail "the recording is named $name"
grep -q "The game was recorded in replays/$name." "$SANDBOX/stdout.txt" || fail "no word of the recording"
sum=$(tail -1 "$SANDBOX/stdout.txt")
[[ $sum =~ ^World\ checksum:\ [0-9a-f]{8}$ ]] || fail "the closing report ends with '$sum'"
out=$(cd "$SANDBOX" && ./zarvel2 -replay "replays/$name" -headless 2>&1); st=$?
[ "$st" -eq 0 ] || fail "the headless replay ended with status $st: $(printf '%s' "$out" | tail -3)"
[ "$(printf '%s\n' "$out" | tail -1)" = "$sum" ] || fail "the replay ends with '$(printf '%s\n' "$out" | tail -1)', the game with '$sum'"
echo "PASS test_frame_record_box ($name, $sum)"
