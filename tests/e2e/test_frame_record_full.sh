#!/usr/bin/env bash
# test_frame_record_full.sh -- a recording that can no longer be written is
# kept as far as it went: on a full 64 KB tmpfs and under a file-size limit
# (prlimit --fsize) the game says once "Recording stopped: REASON; the game
# so far is kept in FILE.", goes on unrecorded to its end with status 0, and
# FILE (no part left) replays up to where it stopped, as a recording cut
# short (status 2).
#
# The tmpfs is mounted in a mount namespace of the test's own (where that
# cannot be made, that half is left out and says so).
if [ -z "${ZARVEL_MOUNT_PRIVATE:-}" ] && unshare -m true 2>/dev/null; then
    export ZARVEL_MOUNT_PRIVATE=1
    exec unshare -m bash "$0" "$@"
fi
. "$(dirname "$0")/lib.sh" "$1"

# busy SECONDS: the mouse kept moving and the craft turning, so that every
# pass has something to record
busy() {
    local end=$(( $(date +%s) + $1 ))
    xdotool keydown Left
    while [ "$(date +%s)" -lt "$end" ]; do
        for x in 100 300 500 300; do xdotool mousemove "$x" $(( x / 2 + 100 )); sleep 0.02; done
        kill -0 "$GAME_PID" 2>/dev/null || break
    done
    xdotool keyup Left
}

# kept_game FILE REASON: the game recording into FILE runs until its
# recording stops for REASON, plays on, and ends with Esc; FILE replays
# as a recording cut short.
kept_game() {
    local file=$1 reason=$2 said
    said="Recording stopped: $reason; the game so far is kept in $file."
    start_game -q -nosound -fps 0 -record "$file"
    wait_for stdout.txt "Initializing units and projectiles..." 30
    for _ in $(seq 10); do
        busy 3
        grep -qF "$said" "$SANDBOX/msg.log" && break
    done
    grep -qF "$said" "$SANDBOX/msg.log" || fail "no \"$said\" in msg.log: $(tail -3 "$SANDBOX/msg.log")"
    [ "$(grep -cF "Recording stopped" "$SANDBOX/msg.log")" -eq 1 ] || fail "the recording's stop was said more than once"
    busy 1
    kill -0 "$GAME_PID" 2>/dev/null || fail "the game did not go on unrecorded"
    keys Escape
    wait_exit 20
    [ "$GAME_STATUS" -eq 0 ] || fail "the game ended with status $GAME_STATUS after its recording stopped"
    [ -f "$SANDBOX/$file" ] || fail "$file was not kept"
    [ -e "$SANDBOX/$file.part" ] && fail "$file.part left beside it"
    grep -q "World checksum" "$SANDBOX/stdout.txt" && fail "a game whose recording stopped claims a checksum"
    (cd "$SANDBOX" && ./zarvel2 -replay "$file" -headless >kept.txt 2>&1); st=$?
    [ "$st" -eq 2 ] || fail "the kept $file replayed with status $st: $(tail -2 "$SANDBOX/kept.txt")"
    grep -q "^The recording ends at [0-9]* seconds; it was cut short.$" "$SANDBOX/kept.txt" ||
        fail "the kept $file does not say it was cut short: $(tail -2 "$SANDBOX/kept.txt")"
    echo "$reason: $(stat -c %s "$SANDBOX/$file") bytes kept, $(grep -o "ends at [0-9]* seconds" "$SANDBOX/kept.txt")"
}

start_x

# 1. A 64 KB tmpfs with one page left free.
if [ -n "${ZARVEL_MOUNT_PRIVATE:-}" ] && mkdir "$SANDBOX/full" &&
   mount -t tmpfs -o size=64k tmpfs "$SANDBOX/full" 2>/dev/null; then
    head -c $((60 * 1024)) /dev/zero >"$SANDBOX/full/filler"
    kept_game full/game.rec "No space left on device"
    umount "$SANDBOX/full"
else
    echo "no tmpfs could be mounted here: the full disk is left to the file-size limit"
fi

# 2. A file-size limit of 3000 bytes (which the game's own standard output
#    and log stay under).
rm -f "$SANDBOX/msg.log"
GAME_WRAP="prlimit --fsize=3000" kept_game limited.rec "File too large"
echo PASS
