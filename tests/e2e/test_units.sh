#!/bin/bash
# test_units.sh -- units in the running game: the random units of a fresh
# game, picking up and dropping with the space bar, orders for a carried
# unit, a tank sent to attack the nearest enemy main-base, and an enemy unit
# that shoots at the craft.
source "$(dirname "$0")/lib.sh" "$1"

# a failure also shows the end of the message log
fail() {
    echo "FAIL: $*"
    [ -f "$SANDBOX/msg.log" ] && grep -v '^$' "$SANDBOX/msg.log" | tail -15
    [ -f "$SANDBOX/stdout.txt" ] && tail -5 "$SANDBOX/stdout.txt"
    exit 1
}

# count TEXT: lines of msg.log holding TEXT
count() { grep -cF -- "$1" "$SANDBOX/msg.log" 2>/dev/null || true; }

# wait_count TEXT N SECONDS: until msg.log holds TEXT on at least N lines
wait_count() {
    for _ in $(seq $(( $3 * 10 ))); do
        [ "$(count "$1")" -ge "$2" ] && return 0
        sleep 0.1
    done
    fail "\"$1\" did not appear $2 times in msg.log"
}

# space: one press of the space bar, long enough for a game pass to see it
space() { xdotool keydown space; sleep 0.3; xdotool keyup space; sleep 0.3; }

# north SECONDS: flies north that long, then lets the craft come to rest
north() { xdotool keydown Up; sleep "$1"; xdotool keyup Up; sleep 1.5; }

# units_now: the unit count the console reports now
units_now() {
    local before; before=$(count "Number of units in existence:")
    type_line "/numunits"
    wait_count "Number of units in existence:" $(( before + 1 )) 10
    grep -F "Number of units in existence:" "$SANDBOX/msg.log" | tail -1 | awk '{print $NF}'
}

start_x

# --- a fresh game places 50 units (fights may end some of them early)
start_game -q -nosound
wait_for msg.log "Message log opened"
keys d                                  # diagnostics: every destroyed unit is reported
n=$(units_now)
dead=$(count "destroyed")
[ $(( n + dead )) -eq 50 ] || fail "expected 50 units at start, saw $n alive and $dead destroyed"
keys d
keys Escape
wait_exit 20
[ "$GAME_STATUS" -eq 0 ] || fail "the game ended with status $GAME_STATUS"
rm -f "$SANDBOX/msg.log"

# --- two islands joined by a causeway that runs south, east and north again:
# each island has room for one main-base, so the enemy base lies across the
# water and a tank has to drive round by the causeway.
land() {
    (($2 >= 3 && $2 <= 15 && (($1 >= 6 && $1 <= 15) || ($1 >= 24 && $1 <= 33)))) && return 0
    (($2 >= 16 && $2 <= 20 && (($1 >= 7 && $1 <= 9) || ($1 >= 30 && $1 <= 32)))) && return 0
    (($2 >= 18 && $2 <= 20 && $1 >= 7 && $1 <= 32)) && return 0
    return 1
}
make_map() {
    local w=40 h=40 x y
    le32() { printf '\\x%02x\\x%02x\\x%02x\\x%02x' $(($1 & 255)) $(($1 >> 8 & 255)) $(($1 >> 16 & 255)) $(($1 >> 24 & 255)); }
    {
        printf 'slh.'                   # a packfile stored plain
        printf "$(le32 314159)$(le32 $w)$(le32 $h)"
        head -c 200 /dev/zero           # description, author, tile set
        for ((y = 0; y < h; y++)); do
            for ((x = 0; x < w; x++)); do
                if land $x $y; then printf '\x01'; else printf '\x00'; fi
            done
        done
        for ((y = 0; y < h; y++)); do
            for ((x = 0; x < w; x++)); do
                if land $x $y; then printf '\x1a\x00'; else printf '\x00\x00'; fi
            done
        done
    } >"$SANDBOX/causeway.map"
}
make_map

# no random units: only the ones made here
start_game -q -nosound -units 0 -mainbases 2 -minibases 0 -map causeway.map
wait_for msg.log "Message log opened"
[ "$(units_now)" -eq 0 ] || fail "-units 0 still placed units"

# Off the home base onto the land around it; F10 makes an own tank there.
north 0.7
made=0
for _ in 1 2 3 4; do
    keys F10
    if [ "$(units_now)" -eq 1 ]; then made=1; break; fi
    north 0.3
done
[ "$made" -eq 1 ] || fail "F10 made no unit next to the home base"

# Space over the unit picks it up: an order key then names the carried tank.
space
keys alt+g
wait_count "Ordering Tank to guard" 1 5
# Space again drops it: the order keys have nothing to order any more.
space
keys alt+g
sleep 1
[ "$(count "Ordering Tank to guard")" -eq 1 ] || fail "the tank was not dropped"

# Pick it up once more and send it against the nearest enemy main-base.
space
keys alt+a
wait_count "Ordering Tank to attack nearest main-base" 1 5
space
keys alt+g
sleep 1
[ "$(count "Ordering Tank to guard")" -eq 1 ] || fail "the attacking tank was not dropped"
keys d                                  # diagnostics: the tank reports its path released

# The tank (the first unit made here: #0 of player #0) walks its path to the
# enemy base and releases it when it gets there. No other unit stands in its
# way, so it never waits and plans again: the release is its arrival.
wait_count "for unit #0 of player #0" 1 200

# Away from the home base (a unit near an enemy base attacks the base), an
# enemy unit made under the craft opens fire on it.
xdotool keydown Down; sleep 2; xdotool keyup Down; sleep 1.5
type_line "/la"
wait_count "Last attacker had ID #:" 1 5
[ "$(count "Last attacker had ID #: 255")" -eq 0 ] || fail "a unit hit the craft before any enemy was made"
made=0
for _ in 1 2 3 4; do
    keys F11
    if [ "$(units_now)" -eq 2 ]; then made=1; break; fi
    xdotool keydown Down; sleep 0.3; xdotool keyup Down; sleep 1.5
done
[ "$made" -eq 1 ] || fail "F11 made no enemy unit"
hit=0
for _ in $(seq 15); do
    sleep 1
    type_line "/la"
    if [ "$(count "Last attacker had ID #: 255")" -ge 1 ]; then hit=1; break; fi
done
[ "$hit" -eq 1 ] || fail "the enemy unit never hit the craft"

keys d
keys Escape
wait_exit 20
[ "$GAME_STATUS" -eq 0 ] || fail "the game ended with status $GAME_STATUS"
echo "PASS: units"
