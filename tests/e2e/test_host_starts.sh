#!/usr/bin/env bash
# test_host_starts.sh -- starts that fail loudly: a server (dedicated or
# -listen) whose map is missing, or whose map has no room for the main-bases
# it needs, stops with the reason and status 1 before it serves, while a
# player's own game plays on; an unknown option prints itself and the usage
# and ends with status 2 in every mode, while prefixes and values stay.
. "$(dirname "$0")/lib.sh" "$1"

# sea with one 8 x 8 island: room for one main-base
square_map "$SANDBOX/square.map"

# run_alone ARGS...: the game with no display and no input, at most 20 s; sets OUT and ST
run_alone() {
    OUT=$(cd "$SANDBOX" && env -u DISPLAY timeout 20 ./zarvel2 "$@" </dev/null 2>&1); ST=$?
}

# --- a dedicated server: missing map, a value that looks like an option, no room
while IFS='|' read -r args want; do
    # shellcheck disable=SC2086
    run_alone -dedicated -port 24801 $args
    [ "$ST" -eq 1 ] || fail "-dedicated $args ended with status $ST, not 1: $OUT"
    printf '%s' "$OUT" | grep -qF -- "$want" || fail "-dedicated $args did not say \"$want\": $OUT"
    printf '%s' "$OUT" | grep -q "serves on port" && fail "-dedicated $args served: $OUT"
done <<'CASES'
-map nowhere|The map nowhere.map cannot be served: it is missing or unreadable.
-map -nowhere|The map -nowhere.map cannot be served
-map square.map|The map square.map has room for only 1 of the 4 main-bases this server needs.
-map square.map -bases 1 -bots 2|room for only 1 of the 3 main-bases
CASES
# the map that has room serves
run_alone -dedicated -port 24801 -map square.map -bases 1 -duration 1
[ "$ST" -eq 0 ] || fail "a dedicated server on a map with room ended with status $ST: $OUT"
printf '%s' "$OUT" | grep -q "serves on port 24801" || fail "the dedicated server with room did not serve: $OUT"

# --- unknown options end every mode with status 2, the option and the usage
while IFS= read -r args; do
    # shellcheck disable=SC2086
    run_alone $args
    [ "$ST" -eq 2 ] || fail "\"$args\" ended with status $ST, not 2: $OUT"
    bad=$(printf '%s\n' "$OUT" | head -1)
    case "$bad" in "Unknown option "*".") ;; *) fail "\"$args\" first said: $bad" ;; esac
    printf '%s' "$OUT" | grep -q "Here is a limited list of command line parameters" || fail "\"$args\" gave no usage"
    printf '%s' "$OUT" | grep -q "Initializ" && fail "\"$args\" started: $OUT"
done <<'CASES'
-dedicated --port 30510
-dedicated -prot 30510
--dedicated
-q -nosound -delayed 5
-listen -q -x
-connect 127.0.0.1 -conect 127.0.0.1
-replay none.rec -headles
-find -
CASES
run_alone -dedicated --port 30510
[ "$(printf '%s\n' "$OUT" | head -1)" = "Unknown option --port." ] || fail "the unknown option was not named: $OUT"

start_x

# --- a -listen server stops too; a player's own game plays on without the map
start_game -q -nosound -listen -port 24802 -map nowhere
wait_exit 30
[ "$GAME_STATUS" -eq 1 ] || fail "-listen -map nowhere ended with status $GAME_STATUS, not 1"
grep -q "The map nowhere.map cannot be served" "$SANDBOX/stdout.txt" || fail "-listen -map nowhere gave no reason"
start_game -q -nosound -listen -port 24802 -map square.map
wait_exit 30
[ "$GAME_STATUS" -eq 1 ] || fail "-listen on a map without room ended with status $GAME_STATUS"
grep -q "room for only 1 of the 4 main-bases" "$SANDBOX/stdout.txt" || fail "-listen on a small map gave no reason"

start_game -q -nosound -map nowhere -joystick
wait_for stdout.txt "Unable to open nowhere.map for reading!" 30
wait_for msg.log "---Message log opened---" 30
sleep 1
kill -0 "$GAME_PID" 2>/dev/null || fail "a player's own game with a missing map stopped"
keys Escape
wait_exit 20
[ "$GAME_STATUS" -eq 0 ] || fail "the player's game ended with status $GAME_STATUS"
echo "PASS: servers without a map or room stop with status 1; unknown options give status 2 and the usage"
