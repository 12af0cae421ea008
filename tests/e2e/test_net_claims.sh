#!/bin/bash
# A joined peer that claims what is not its own changes nothing for the
# others: its removals of every unit it learned, its states for them, a
# burst of hits on every player from out of reach, 3000 new units and five
# deaths naming each player as its killer. The server's units, the client's
# units, the client's craft and everyone's kills stay as they were.
source "$(dirname "$0")/net_lib.sh" "$1"
PEER="$(dirname "$0")/rawpeer.py"

ded_start SRV -dedicated -port 24792
net_wait "$SRV_DIR" "serves on port 24792" 30
net_start C1 -q -nosound -connect 127.0.0.1:24792
net_wait "$C1_DIR" "Received enemy information about 1 enemies." 30
net_wait "$SRV_DIR" " has entered the game." 10

# units_in DIR: the last count numunits gave there
units_in() { grep -oE "Number of units in existence: [0-9]+" "$1/msg.log" | tail -1 | awk '{print $NF}'; }
count_units() {
    local before; before=$(net_count "$SRV_DIR" "Number of units in existence")
    echo "numunits" >&7
    net_type "$C1_DISPLAY" "/numunits"
    for _ in $(seq 100); do
        [ "$(net_count "$SRV_DIR" "Number of units in existence")" -gt "$before" ] && break
        sleep 0.1
    done
    sleep 0.5
}
count_units
SRV_BEFORE=$(units_in "$SRV_DIR"); C1_BEFORE=$(units_in "$C1_DIR")
[ -n "$SRV_BEFORE" ] && [ "$SRV_BEFORE" -gt 20 ] || net_fail "the server counted ${SRV_BEFORE:-no} units"
[ -n "$C1_BEFORE" ] && [ "$C1_BEFORE" -gt 20 ] || net_fail "the client counted ${C1_BEFORE:-no} units"

python3 "$PEER" claims Mallory 24792 || net_fail "the raw peer could not join"
net_wait "$C1_DIR" "Mallory was killed by a unit!" 10
sleep 1
count_units
# The world goes on (units fight, and a few may fall meanwhile); the peer's
# removals of every unit would have left none.
SRV_AFTER=$(units_in "$SRV_DIR"); C1_AFTER=$(units_in "$C1_DIR")
[ "$SRV_AFTER" -ge $((SRV_BEFORE / 2)) ] || net_fail "the server's units went from $SRV_BEFORE to $SRV_AFTER"
[ "$C1_AFTER" -ge $((C1_BEFORE / 2)) ] || net_fail "the client's units went from $C1_BEFORE to $C1_AFTER"
for text in "You killed" "You were killed" "has created a"; do
    [ "$(net_count "$C1_DIR" "$text")" -eq 0 ] || net_fail "the client saw \"$text\""
done
# five naming the server, five naming the client
[ "$(net_count "$C1_DIR" "Mallory was killed by a unit!")" -eq 10 ] || net_fail "the deaths were not each credited to nobody"
echo "players" >&7
net_wait "$SRV_DIR" "players connected." 10
grep -qE "#1 Player 1 at .*, in the game, 0 kills, 0 deaths" "$SRV_DIR/msg.log" || net_fail "the client's score changed"
for text in "Refused a unit removal" "Refused a unit state" "Refused a hit out of reach" \
            "Refused a new unit beyond its maker's funds" "Refused a kill credited"; do
    [ "$(net_count "$SRV_DIR" "$text")" -gt 0 ] || net_fail "the server did not say \"$text\""
done
echo "PASS: a peer's claims on others' units, hits from afar, 3000 new units and false kills changed nothing"
