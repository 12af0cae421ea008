#!/usr/bin/env bash
# test_frame_record_ends.sh -- however a recorded game ends, its recording
# replays: games ended by Ctrl+C, SIGTERM and SIGHUP replay headless to the
# closing checksum the game printed, with status 0; a replay on screen ended
# by a signal says so with status 3 (never 0, which means every check equal).
# Two games started together into one folder keep two recordings, each
# named in its own closing words.
. "$(dirname "$0")/lib.sh" "$1"

checksum_of() { grep "^World checksum: " "$SANDBOX/$1" | tail -1; }
hold() { xdotool keydown "$1"; sleep "$2"; xdotool keyup "$1"; sleep 0.2; }
replay_headless() { (cd "$SANDBOX" && ./zarvel2 -replay "$1" -headless >"$2" 2>&1); }

# 1. Each stop signal in the middle of play, the up arrow held as it comes
#    for SIGTERM (the pass that sees it must not move the craft in one run
#    and not in the other).
start_x
for sig in INT TERM HUP; do
    start_game -q -nosound -record "$sig.rec"
    wait_for stdout.txt "Initializing units and projectiles..." 30
    sleep 0.5
    hold Up 0.8
    [ "$sig" = TERM ] && xdotool keydown Up
    sleep 1.3
    kill -s "$sig" "$GAME_PID"
    wait_exit 20
    xdotool keyup Up
    [ "$GAME_STATUS" -eq 0 ] || fail "SIG$sig ended the recorded game with status $GAME_STATUS"
    recorded=$(checksum_of stdout.txt)
    [ -n "$recorded" ] || fail "the game ended by SIG$sig printed no world checksum"
    grep -q "^The game was recorded in $sig.rec.$" "$SANDBOX/stdout.txt" || fail "no word of $sig.rec"
    replay_headless "$sig.rec" "$sig.txt"; st=$?
    [ "$st" -eq 0 ] || fail "the replay of the game ended by SIG$sig ended with status $st: $(tail -2 "$SANDBOX/$sig.txt")"
    grep -q "came to the recording's end at [0-9]* seconds, every check equal" "$SANDBOX/$sig.txt" ||
        fail "the replay of SIG$sig did not reach the end: $(tail -2 "$SANDBOX/$sig.txt")"
    [ "$(tail -1 "$SANDBOX/$sig.txt")" = "$recorded" ] || fail "SIG$sig: replayed $(tail -1 "$SANDBOX/$sig.txt"), recorded $recorded"
    echo "SIG$sig: $recorded, replayed alike"
done

# 2. A replay on screen stopped by SIGTERM says so, with a status of its own.
start_game -replay TERM.rec
wait_for stdout.txt "Entering the world" 30
sleep 1
kill -s TERM "$GAME_PID"
wait_exit 20
[ "$GAME_STATUS" -eq 3 ] || fail "SIGTERM ended a replay on screen with status $GAME_STATUS, not 3"
grep -q "^The replay was ended by signal 15 at [0-9]* seconds.$" "$SANDBOX/stdout.txt" ||
    fail "no word of the replay ended by the signal: $(tail -2 "$SANDBOX/stdout.txt")"

# 3. F4 and a mode this machine cannot set (DGA 2.0 at 1024 x 768: the
#    virtual X server has no DGA): the game says so and goes back to its
#    mode; its replay headless, whose memory screen could take that size,
#    takes the recorded answer and plays to the same end, firing and all.
start_game -q -nosound -record f4.rec
wait_for stdout.txt "Initializing units and projectiles..." 30
sleep 0.5
keys F4
wait_white 163 240
keys Down Down Down Down Down Down Tab Down Down   # DGA 2.0; 640x480 down two: 1024x768
sleep 0.3
screenshot f4_dialog
keys Return
wait_for msg.log "Back to 640x480." 10
grep -q "Unable to set the graphics mode you requested (1024x768)" "$SANDBOX/msg.log" ||
    fail "the mode that failed was not 1024x768: $(tail -3 "$SANDBOX/msg.log")"
xdotool keydown ctrl; hold Up 0.8; hold Right 0.4; xdotool keyup ctrl
xdotool mousemove 600 400 click 1
sleep 0.5
keys Escape
wait_exit 20
[ "$GAME_STATUS" -eq 0 ] || fail "the game with the failed mode change ended with status $GAME_STATUS"
recorded=$(checksum_of stdout.txt)
replay_headless f4.rec f4.txt; st=$?
[ "$st" -eq 0 ] || fail "the replay of the failed mode change ended with status $st: $(tail -2 "$SANDBOX/f4.txt")"
[ "$(tail -1 "$SANDBOX/f4.txt")" = "$recorded" ] || fail "F4: replayed $(tail -1 "$SANDBOX/f4.txt"), recorded $recorded"
echo "the failed mode change: $recorded, replayed alike"

# 4. Two games started together, each on its own X server, both recording:
#    into one -record name (the second records beside it, and says where),
#    and by record=1 through the options dialog into replays/, named by the
#    second they began (the same second, or one apart: both are kept).
# two_games DIALOG ARGS...: both started, their dialogs passed with Return
# when DIALOG is 1, both ended by SIGTERM a second into play.
both_said() { grep -q "$1" one.txt 2>/dev/null && grep -q "$1" two.txt 2>/dev/null; }
two_games() {
    local dialog=$1 a b d
    shift
    DISPLAY=$D1 ./zarvel2 "$@" >one.txt 2>&1 &
    a=$!
    DISPLAY=$D2 ./zarvel2 "$@" >two.txt 2>&1 &
    b=$!
    if [ "$dialog" = 1 ]; then
        for d in "$D1" "$D2"; do DISPLAY=$d wait_white 320 290; done
        for d in "$D1" "$D2"; do DISPLAY=$d xdotool key Return; done      # the options dialog's OK
        sleep 1.5
        for d in "$D1" "$D2"; do DISPLAY=$d xdotool key Return; done      # the mode selection
    fi
    for _ in $(seq 300); do both_said "Initializing units" && break; sleep 0.1; done
    both_said "Initializing units" || fail "the two games did not both start"
    sleep 1
    kill -s TERM "$a" "$b"
    wait "$a" || fail "the first game ended with status $?"
    wait "$b" || fail "the second game ended with status $?"
}
named_in() { sed -n 's/^The game was recorded in \(.*\)\.$/\1/p' "$1"; }
# kept_apart: each game names its own recording, which is there and replays
kept_apart() {
    n1=$(named_in one.txt)
    n2=$(named_in two.txt)
    [ -n "$n1" ] && [ -n "$n2" ] && [ "$n1" != "$n2" ] || fail "the two games name \"$n1\" and \"$n2\""
    for n in "$n1" "$n2"; do
        [ -f "$n" ] || fail "$n is not there"
        ./zarvel2 -replay "$n" -headless >kept.txt 2>&1 || fail "$n did not replay: $(tail -2 kept.txt)"
    done
}
start_x
D1=$DISPLAY
start_x
D2=$DISPLAY
cd "$SANDBOX" || fail "no sandbox"
two_games 0 -q -nosound -record same.rec
kept_apart
[ "$(printf '%s\n' "$n1" "$n2" | sort | tr '\n' ' ')" = "same-2.rec same.rec " ] || fail "the recordings are $n1 and $n2"
grep -q "same.rec is taken: this game is recorded in same-2.rec." one.txt two.txt ||
    fail "the second game did not say where it records"

printf 'Gil\nwindowed=0\nrecord=1\n' >zarvel2.cfg
two_games 1 -nosound
kept_apart
[ "$(find replays -name '*.rec' | wc -l)" -eq 2 ] || fail "replays/ holds $(ls replays)"
[ -z "$(find replays -name '*.part')" ] || fail "a part is left in replays/: $(ls replays)"
echo "record=1: $n1 and $n2"
echo PASS
