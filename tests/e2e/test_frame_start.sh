#!/usr/bin/env bash
# test_frame_start.sh -- start-up and exit: the usage text, the -q start with
# its progress lines in order, Esc ending it with status 0 and the closing
# report, "msg.log" opened and closed, and the start-up failures (status 1).
. "$(dirname "$0")/lib.sh" "$1"

# --- /? (and --help, -h) prints the usage text and nothing else
out=$(cd "$SANDBOX" && ./zarvel2 /?); st=$?
[ "$st" -eq 0 ] || fail "/? ended with status $st"
[ "$(printf '%s\n' "$out" | head -1)" = "Please see zarvel2.txt, and/or http://zarvel2.example.org/" ] || fail "usage text: $out"
# the classic options in their order, then any newer ones, every line an example
classic=$(printf '%s\n' "$out" | sed -n '4,12p' | awk '{print $2}' | tr '\n' ' ')
[ "$classic" = "-nosound -depth -listen -connect -port -map -units -bases -minibases " ] || fail "usage text options: $classic"
printf '%s\n' "$out" | sed -n '4,$p' | grep -qv '^zarvel2 -.*// ' && fail "a usage line is not an example: $out"
printf '%s\n' "$out" | grep -q "System Initialization" && fail "/? started the game"
for a in --help -h; do
    [ "$(cd "$SANDBOX" && ./zarvel2 "$a")" = "$out" ] || fail "$a does not print the usage text as /? does"
done

# --- --version prints the name and version alone, starts nothing and writes nothing
before=$(ls -A "$SANDBOX")
ver=$(cd "$SANDBOX" && ./zarvel2 --version -q); st=$?
[ "$st" -eq 0 ] || fail "--version ended with status $st"
printf '%s\n' "$ver" | grep -qxE "zarvel2 [0-9]+\.[0-9]+\.[0-9]+" || fail "--version printed: $ver"
[ "$(ls -A "$SANDBOX")" = "$before" ] || fail "--version wrote into the game's folder"

# --- an option without its value, an over-long map name
out=$(cd "$SANDBOX" && ./zarvel2 -q -units); st=$?
[ "$st" -eq 1 ] || fail "-units without a value ended with status $st"
printf '%s' "$out" | grep -q -- "-units" || fail "no message names -units: $out"
out=$(cd "$SANDBOX" && ./zarvel2 -map "$(printf 'm%.0s' $(seq 90))"); st=$?
[ "$st" -eq 1 ] || fail "an over-long map name ended with status $st"

start_x

# --- the quick start runs, prints its progress lines in order and keeps running
start_game -q -nosound
wait_for stdout.txt "Initializing units and projectiles..." 30
sleep 1
kill -0 "$GAME_PID" 2>/dev/null || fail "the game stopped by itself"
expected="ZARVEL2 System Initialization
Initializing..  Allegro
--- Using a virtual screen of 384x304 ---
Initializing path-finding system...
Initializing linked lists for bases...
Allocating memory for a 100x100 map...
Loading data file...
Installing keyboard handler...
Initializing mouse driver...
Entering the world of ZARVEL2...
Loading ship data file...
Initializing units and projectiles..."
at=0
while IFS= read -r want; do
    n=$(grep -n -F -- "$want" "$SANDBOX/stdout.txt" | head -1 | cut -d: -f1)
    [ -n "$n" ] || fail "progress line missing: $want"
    [ "$n" -gt "$at" ] || fail "progress line out of order: $want"
    at=$n
done <<<"$expected"
grep -q "Sound driver" "$SANDBOX/stdout.txt" && fail "-nosound still started sound"
screenshot running

# --- Esc ends it with status 0 and the closing report
keys Escape
wait_exit 20
[ "$GAME_STATUS" -eq 0 ] || fail "Esc ended the game with status $GAME_STATUS"
for line in "Congratulations.  You probably survived running this program!" \
            "Video mode:     640x480x8-bit color" "Drawing method: Double buffering" \
            "frames per second" "pixels drawn per second!"; do
    grep -qF -- "$line" "$SANDBOX/stdout.txt" || fail "closing report lacks: $line"
done
grep -q "^Video driver:   X11" "$SANDBOX/stdout.txt" || fail "closing report names no X11 driver"
[ "$(grep -A1 "pixels drawn per second!" "$SANDBOX/stdout.txt" | tail -1)" = "$ver" ] ||
    fail "the closing report's pixel line is not followed by the version line ($ver)"
grep -q "^---Message log opened---$" "$SANDBOX/msg.log" || fail "msg.log was not opened"
grep -q "^Quitting...$" "$SANDBOX/msg.log" || fail "msg.log lacks Quitting..."
[ "$(tail -1 "$SANDBOX/msg.log")" = "---Message log closed---" ] || fail "msg.log does not end with its closing line"

# --- a second run appends to the log
start_game -q -nosound
wait_for stdout.txt "Initializing units and projectiles..." 30
sleep 1
keys Escape
wait_exit 20
[ "$(grep -c "^---Message log opened---$" "$SANDBOX/msg.log")" -eq 2 ] || fail "msg.log was not appended"

# --- sound on (the default) starts with no sound card and loads the music
start_game -q
wait_for stdout.txt "Initializing units and projectiles..." 30
grep -q "Loading game music..." "$SANDBOX/stdout.txt" || fail "the music was not loaded"
keys Escape
wait_exit 20
[ "$GAME_STATUS" -eq 0 ] || fail "with sound, Esc ended with status $GAME_STATUS"

# --- missing data files end start-up with status 1 and their message
mv "$SANDBOX/ships.dat" "$SANDBOX/ships.off"
start_game -q -nosound
wait_exit 30
[ "$GAME_STATUS" -eq 1 ] || fail "without ships.dat the status was $GAME_STATUS"
grep -qx "Error loading SHIPS.DAT!" "$SANDBOX/stdout.txt" || fail "no SHIPS.DAT message"
grep -q "Segmentation\|Aborted\|AddressSanitizer" "$SANDBOX/stdout.txt" && fail "crashed on the way out"
mv "$SANDBOX/ships.off" "$SANDBOX/ships.dat"

mv "$SANDBOX/zarvel2.dat" "$SANDBOX/zarvel2.off"
start_game -q -nosound
wait_exit 30
[ "$GAME_STATUS" -eq 1 ] || fail "without zarvel2.dat the status was $GAME_STATUS"
grep -qx "Error loading ZARVEL2.DAT!" "$SANDBOX/stdout.txt" || fail "no ZARVEL2.DAT message"
grep -qF "zarvel2.dat was looked for in the folder the game runs in, $(cd "$SANDBOX" && pwd -P);" "$SANDBOX/stdout.txt" ||
    fail "the ZARVEL2.DAT message does not name the folder searched"
mv "$SANDBOX/zarvel2.off" "$SANDBOX/zarvel2.dat"

mv "$SANDBOX/zarvel2.mid" "$SANDBOX/zarvel2.off"
start_game -q
wait_exit 30
[ "$GAME_STATUS" -eq 1 ] || fail "without zarvel2.mid the status was $GAME_STATUS"
grep -q "couldn't load zarvel2.mid" "$SANDBOX/stdout.txt" || fail "no music message"
mv "$SANDBOX/zarvel2.off" "$SANDBOX/zarvel2.mid"

# --- no display at all: a clear message and status 1
out=$(cd "$SANDBOX" && DISPLAY= ./zarvel2 -q -nosound 2>&1); st=$?
[ "$st" -eq 1 ] || fail "without a display the status was $st"
printf '%s' "$out" | grep -q "could not start" || fail "no message without a display: $out"
echo "PASS test_frame_start"
