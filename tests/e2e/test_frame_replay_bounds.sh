#!/usr/bin/env bash
# test_frame_replay_bounds.sh -- a replay does no more than a live game of
# its recording could have done: a hostile recording with one pass of
# 2^31 - 1 ms ends within seconds (the pass takes the longest step a live
# pass takes, so the world is another and the replay says where); a
# recording whose /loadmap names a file outside the game's folder is refused
# before that file is opened (a FIFO there would hold the replay for ever);
# SIGTERM ends a replay on screen, playing or paused, with the status of a
# replay ended early. Each ends with its msg.log closed.
. "$(dirname "$0")/lib.sh" "$1"

# The game plays in a folder of its own inside the sandbox: "../" from
# there is the sandbox, outside the game's folder and still the test's own.
GAME_DIR=$SANDBOX/game
mkdir "$GAME_DIR"
for f in "$SANDBOX"/*; do [ "$f" = "$GAME_DIR" ] || mv "$f" "$GAME_DIR"/; done
play() {
    (cd "$GAME_DIR" && exec ./zarvel2 "$@" >stdout.txt 2>&1) &
    GAME_PID=$!
}
hold() { xdotool keydown "$1"; sleep "$2"; xdotool keyup "$1"; sleep 0.3; }
# replay_bounded FILE OUT: headless, and ended by `timeout` after 20 s if it does not end itself
replay_bounded() { (cd "$GAME_DIR" && timeout 20 ./zarvel2 -replay "$1" -headless >"$2" 2>&1); }
log_closed() { [ "$(tail -1 "$GAME_DIR/msg.log")" = "---Message log closed---" ] || fail "$1 left msg.log open"; }

# 1. Two recorded games: one types a /loadmap of a file outside its folder
#    (there is none yet), one flies for a few seconds.
start_x
play -q -nosound -record outside.rec
wait_for game/stdout.txt "Initializing units and projectiles..." 30
sleep 1
type_line "/loadmap ../fifo.x"
wait_for game/msg.log "Unable to open ../fifo.x for reading!" 10
keys Escape
wait_exit 20
[ "$GAME_STATUS" -eq 0 ] || fail "the game with the /loadmap ended with status $GAME_STATUS"

play -q -nosound -record flight.rec
wait_for game/stdout.txt "Initializing units and projectiles..." 30
hold Up 1.5
hold Left 0.5
hold Up 1
sleep 2
keys Escape
wait_exit 20
[ "$GAME_STATUS" -eq 0 ] || fail "the recorded flight ended with status $GAME_STATUS"
replay_bounded flight.rec flight.txt; st=$?
[ "$st" -eq 0 ] || fail "the untouched flight replayed with status $st: $(tail -2 "$GAME_DIR/flight.txt")"

# 2. The flight's second pass made to say 2^31 - 1 ms.
python3 "$(dirname "$0")/rec_edit.py" "$GAME_DIR/flight.rec" "$GAME_DIR/long.rec" pass-ms 2 0x7fffffff ||
    fail "the recording could not be edited"
replay_bounded long.rec long.txt; st=$?
[ "$st" -ne 124 ] || fail "the replay of a pass of 2^31 - 1 ms was still running after 20 s"
[ "$st" -eq 1 ] || fail "the replay of a pass of 2^31 - 1 ms ended with status $st: $(tail -2 "$GAME_DIR/long.txt")"
grep -q "^The replay went its own way at [0-9]* seconds.$" "$GAME_DIR/long.txt" ||
    fail "the long pass did not change the world: $(tail -2 "$GAME_DIR/long.txt")"
log_closed "the replay that went its own way"

# 3. The /loadmap's file outside is now a FIFO nobody writes to: the replay
#    refuses the name and never opens it.
mkfifo "$SANDBOX/fifo.x"
replay_bounded outside.rec outside.txt; st=$?
[ "$st" -ne 124 ] || fail "the replay opened the FIFO outside the game's folder and waited on it"
[ "$st" -eq 1 ] || fail "the replay naming a file outside ended with status $st"
grep -q "^The recording names the file ../fifo.x, outside the game's folder: it is not replayed.$" "$GAME_DIR/outside.txt" ||
    fail "no word of the file outside: $(tail -2 "$GAME_DIR/outside.txt")"
log_closed "the refused replay"

# 4. SIGTERM on screen, while it plays and while it is paused.
for how in playing paused; do
    play -replay flight.rec
    wait_for game/stdout.txt "Entering the world" 30
    sleep 1.5
    [ "$how" = paused ] && keys p && sleep 0.5
    screenshot "sigterm_$how"
    kill -0 "$GAME_PID" 2>/dev/null || fail "the replay on screen ended before SIGTERM ($how)"
    kill -s TERM "$GAME_PID"
    wait_exit 10
    [ "$GAME_STATUS" -eq 3 ] || fail "SIGTERM ended the replay ($how) with status $GAME_STATUS, not 3 (ended early)"
    grep -q "^The replay was ended by signal 15 at [0-9]* seconds.$" "$GAME_DIR/stdout.txt" || fail "no word of the replay ended ($how)"
    log_closed "SIGTERM during the replay ($how)"
done
echo "PASS: a replay is bounded by its recording, refuses a file outside unopened, and ends on SIGTERM"
