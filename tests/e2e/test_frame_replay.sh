#!/usr/bin/env bash
# test_frame_replay.sh -- -replay: a scripted single-player game (flying,
# firing, buying a truck through the order window) recorded under the
# virtual X server replays headless and on screen to the closing checksum
# the recorded game printed; on screen the speed shows in a corner and the
# arrows change it. A recording cut short replays to its end and says so; a
# file that is no recording, one of another format and one whose data files
# differ from the copies here are refused with status 1. A game killed while
# it records replays up to its last flush; Esc ends a replay on screen.
. "$(dirname "$0")/lib.sh" "$1"

checksum_of() { grep "^World checksum: " "$SANDBOX/$1" | tail -1; }
click_at() { xdotool mousemove "$1" "$2"; sleep 0.2; xdotool mousedown 1; sleep 0.15; xdotool mouseup 1; sleep 0.4; }
hold() { xdotool keydown "$1"; sleep "$2"; xdotool keyup "$1"; sleep 0.3; }
replay_headless() { (cd "$SANDBOX" && ./zarvel2 -replay "$1" -headless >"$2" 2>&1); }

# 1. The game: funds, the order window and a truck bought with a click; then
#    off the base north, firing, turning.
start_x
start_game -q -nosound -record game.rec
wait_for stdout.txt "Initializing units and projectiles..." 30
xdotool mousemove 630 10
sleep 0.5
keys grave grave grave grave Return
sleep 0.4
click_at 252 59
xdotool mousemove 630 10
keys Return
hold Up 1.2
hold ctrl 0.8
hold Left 0.5
hold Up 0.6
hold ctrl 0.6
sleep 1
keys Escape
wait_exit 20
[ "$GAME_STATUS" -eq 0 ] || fail "the recorded game ended with status $GAME_STATUS"
grep -q "Ordering\|Truck" "$SANDBOX/msg.log" || echo "note: no truck in the message log"
recorded=$(checksum_of stdout.txt)
[ -n "$recorded" ] || fail "the recorded game printed no world checksum"
echo "recorded: $recorded"

# 2. Headless, as fast as it goes: the same checksum, status 0.
replay_headless game.rec headless.txt; st=$?
[ "$st" -eq 0 ] || fail "the headless replay ended with status $st: $(tail -3 "$SANDBOX/headless.txt")"
[ "$(checksum_of headless.txt)" = "$recorded" ] || fail "headless: $(checksum_of headless.txt), recorded $recorded"
[ "$(tail -1 "$SANDBOX/headless.txt")" = "$recorded" ] || fail "the headless replay's report does not end with the checksum"
grep -q "every check equal" "$SANDBOX/headless.txt" || fail "the headless replay does not say it came to the end"

# 3. On screen: the speed and the time watched show at the top right; the
#    right arrow doubles the speed (4x after two presses), so the replay
#    ends well before the game's own time has passed; P holds the picture.
corner() { convert "$SANDBOX/$1.png" -crop 168x14+468+14 +repage "$SANDBOX/$1_c.png"; }
same() { compare -metric AE "$SANDBOX/$1_c.png" "$SANDBOX/$2_c.png" null: 2>&1 | cut -d' ' -f1; }
lit() { convert "$SANDBOX/$1_c.png" -fill white +opaque black -fill black -opaque black -format "%[fx:int(mean*w*h+0.5)]" info:; }
start_x     # a server of its own: the last one may be resetting, its last client gone
start_game -replay game.rec
wait_for stdout.txt "Entering the world" 30
began=$(date +%s.%N)
sleep 2
screenshot at1x
corner at1x
[ "$(lit at1x)" -gt 100 ] || fail "no replay state at the top right"
keys Right Right
sleep 0.5
screenshot at4x
corner at4x
[ "$(same at1x at4x)" -gt 20 ] || fail "the state did not change when the speed went up"
keys p
sleep 0.5
screenshot paused
corner paused
sleep 1
screenshot still
[ "$(compare -metric AE "$SANDBOX/paused.png" "$SANDBOX/still.png" null: 2>&1 | cut -d' ' -f1)" -lt 50 ] ||
    fail "the picture moved while paused"
keys p
wait_for stdout.txt "came to the recording's end" 30
took=$(echo "$(date +%s.%N) - $began - 1.5" | bc)
# The end stays in a box over the last picture until a key is pressed.
sleep 0.5
screenshot end
convert "$SANDBOX/end.png" -crop 600x30+20+225 +repage "$SANDBOX/end_c.png"
[ "$(lit end)" -gt 300 ] || fail "no word of the end on screen"
kill -0 "$GAME_PID" 2>/dev/null || fail "the replay's window closed before its end could be read"
keys space
wait_exit 10
[ "$GAME_STATUS" -eq 0 ] || fail "the replay on screen ended with status $GAME_STATUS"
[ "$(checksum_of stdout.txt)" = "$recorded" ] || fail "on screen: $(checksum_of stdout.txt), recorded $recorded"
played=$(sed -n 's/^The replay came to the recording.s end at \([0-9]*\) seconds.*/\1/p' "$SANDBOX/stdout.txt")
echo "on screen: $played s of game in $took s, paused for 1.5"
[ "$(echo "$took < $played - 1" | bc)" = 1 ] || fail "$played s of game took $took s at 4x"

# 4. Cut short: the first half of the file replays up to its end and says so.
size=$(stat -c %s "$SANDBOX/game.rec")
head -c $((size / 2)) "$SANDBOX/game.rec" >"$SANDBOX/half.rec"
replay_headless half.rec half.txt; st=$?
[ "$st" -eq 2 ] || fail "the half recording ended with status $st"
grep -q "^The recording ends at [0-9]* seconds; it was cut short.$" "$SANDBOX/half.txt" ||
    fail "no word of the cut: $(tail -2 "$SANDBOX/half.txt")"
grep -q "World checksum" "$SANDBOX/half.txt" && fail "a recording cut short claims a checksum"

# 5. A game killed while it records leaves FILE.part: it replays to where
#    the last flush left it and says so; on screen, Esc ends a replay.
start_game -q -nosound -record crash.rec
wait_for stdout.txt "Initializing units and projectiles..." 30
hold Up 1.5
sleep 2
kill -9 "$GAME_PID"
wait_exit 10
replay_headless crash.rec.part crash.txt; st=$?
[ "$st" -eq 2 ] || fail "the crashed game's recording ended with status $st: $(tail -2 "$SANDBOX/crash.txt")"
cut=$(sed -n 's/^The recording ends at \([0-9]*\) seconds; it was cut short.$/\1/p' "$SANDBOX/crash.txt")
[ -n "$cut" ] && [ "$cut" -ge 2 ] || fail "the crashed game's recording ends at \"$cut\" seconds"
start_x
start_game -replay crash.rec.part
wait_for stdout.txt "Entering the world" 30
sleep 1
keys Escape
wait_exit 10
[ "$GAME_STATUS" -eq 3 ] || fail "Esc ended the replay with status $GAME_STATUS, not 3"
grep -q "^The replay was ended at [0-9]* seconds.$" "$SANDBOX/stdout.txt" || fail "no word of the replay ended by Esc"

# 6. Refusals, each with status 1 and a message that says why.
echo "just some text" >"$SANDBOX/text.rec"
python3 -c "import sys, zlib; sys.stdout.buffer.write(zlib.compress(b'ZRV2REC\0' + (99).to_bytes(2, 'little')))" \
    >"$SANDBOX/future.rec"
refused() {
    replay_headless "$1" refused.txt; st=$?
    [ "$st" -eq 1 ] || fail "$1 ended with status $st, not 1"
    grep -q "$2" "$SANDBOX/refused.txt" || fail "$1: no \"$2\" in: $(cat "$SANDBOX/refused.txt")"
}
refused text.rec "is not a recording of this game"
refused future.rec "is a recording of format 99; this game replays formats 2 to 3"
refused missing.rec "Could not open missing.rec"
cp "$SANDBOX/ships.dat" "$SANDBOX/ships.keep"
printf 'x' >>"$SANDBOX/ships.dat"
refused game.rec "ships.dat here differs from the recorded one"
cp "$SANDBOX/ships.keep" "$SANDBOX/ships.dat"
echo PASS
