#!/bin/bash
# test_audit2_animation.sh -- the sea and the base's beacon, looked at twice
# about a second apart, show different pictures each time.
. "$(dirname "$0")/lib.sh" "$1"

# A sea with an island of 8 x 8 cells (10 to 17) that holds one main-base at
# (11, 11): the craft sits on its centre cell (13, 13) in the middle of the
# screen, the beacon's cell (16, 16) lies 3 cells right of and below it, and
# the sea begins 3.5 cells west and north of the craft.
square_map "$SANDBOX/square.map"

# differ A B X Y W H: pixels that differ between two screenshots in a box
differ() {
    compare -metric AE -extract "${5}x${6}+${3}+${4}" "$SANDBOX/$1.png" "$SANDBOX/$2.png" null: 2>&1 | cut -d' ' -f1
}
now() { date +%s.%N; }

start_x
start_game -q -nosound -units 0 -bases 1 -minibases 0 -map square.map
wait_for stdout.txt "Initializing units and projectiles" 30
sleep 2
grep -q "I tried hard" "$SANDBOX/stdout.txt" && fail "no base on the square island"

# Pairs of screenshots about a second apart; only pairs whose gap really lay
# between 0.85 and 1.15 s count (a loaded machine takes its pictures late).
pairs=0 beacon=0 sea=0
for i in $(seq 8); do
    t0=$(now); import -window root "$SANDBOX/a$i.png"
    sleep 0.95
    t1=$(now); import -window root "$SANDBOX/b$i.png"
    gap=$(awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.2f", b - a }')
    if ! awk -v g="$gap" 'BEGIN { exit !(g >= 0.85 && g <= 1.15) }'; then
        echo "pair $i: ${gap}s apart, not counted"
        continue
    fi
    pairs=$((pairs + 1))
    b=$(differ "a$i" "b$i" 385 310 40 40)      # the beacon's cell
    s=$(differ "a$i" "b$i" 0 24 160 96)        # open sea, north-west of the island
    echo "pair $i: ${gap}s apart, beacon $b, sea $s pixels changed"
    [ "$b" -gt 20 ] && beacon=$((beacon + 1))
    [ "$s" -gt 500 ] && sea=$((sea + 1))
    [ "$pairs" -ge 4 ] && break
done
[ "$pairs" -ge 2 ] || fail "too few screenshot pairs a second apart ($pairs)"
[ "$beacon" -eq "$pairs" ] || fail "the beacon looked the same a second later ($beacon of $pairs pairs differ)"
[ "$sea" -ge 1 ] || fail "the sea looked the same a second later in every pair"
# the middle of the base never changes
[ "$(differ a1 "b$i" 250 170 130 140)" -lt 200 ] || fail "the base's middle changed by itself"
keys Escape
wait_exit 20
[ "$GAME_STATUS" -eq 0 ] || fail "the game ended with status $GAME_STATUS"
echo "PASS: the sea ($sea of $pairs pairs) and the beacon ($beacon of $pairs) change within a second"
