#!/bin/bash
# Maps travel: a dedicated server saves a map of its own and restarts on it
# (its clients told to join again); a client that lacks that map receives
# it, keeps it as downloads/NAME, plays on it and says so; a client that has
# the same file uses its own copy without a download; one that cannot keep
# the map it received leaves the server instead of playing another map.
source "$(dirname "$0")/net_lib.sh" "$1"

ded_start SRV -dedicated -port 24791
net_wait "$SRV_DIR" "serves on port 24791" 30
net_start OLD -q -nosound -connect 127.0.0.1:24791
net_wait "$OLD_DIR" "Received enemy information about 1 enemies." 30
net_wait "$OLD_DIR" "Using map islands.map" 5

echo "invert" >&7
echo "savemap lagoon" >&7
for _ in $(seq 50); do [ -f "$SRV_DIR/lagoon.map" ] && break; sleep 0.1; done
[ -f "$SRV_DIR/lagoon.map" ] || net_fail "the server saved no lagoon.map"
echo "map lagoon" >&7
net_wait "$SRV_DIR" "Restarted on the map lagoon.map; clients may join again." 10
net_wait "$OLD_DIR" "is changing to the map lagoon.map: join again." 10
net_exit "$OLD_PID" 20

net_start NEW -q -nosound -connect 127.0.0.1:24791
net_wait "$NEW_DIR" "Our copy of lagoon.map is missing or differs: receiving it from the server" 30
net_wait "$NEW_DIR" "Received the map lagoon.map from the server as downloads/lagoon.map." 30
net_wait "$NEW_DIR" "Using map downloads/lagoon.map" 10
net_wait "$NEW_DIR" "Received enemy information about 1 enemies." 30
cmp -s "$SRV_DIR/lagoon.map" "$NEW_DIR/downloads/lagoon.map" || net_fail "the received map differs from the server's"

# A client holding the same file plays on it at once.
net_start HAS -q -nosound -connect 127.0.0.1:24791
cp "$SRV_DIR/lagoon.map" "$HAS_DIR/lagoon.map"
net_wait "$HAS_DIR" "Using map lagoon.map" 30
net_wait "$HAS_DIR" "Received enemy information about 2 enemies." 30
[ "$(net_count "$HAS_DIR" "receiving it from the server")" -eq 0 ] || net_fail "a client with the map downloaded it"
[ ! -e "$HAS_DIR/downloads/lagoon.map" ] || net_fail "a client with the map saved a download"
# A client that cannot keep the map it received (its "downloads" is a file,
# as a full disk would refuse it) leaves instead of playing its own copy.
net_start FULL -q -nosound -connect 127.0.0.1:24791
rm -rf "$FULL_DIR/downloads"; : >"$FULL_DIR/downloads"
cp "$FULL_DIR/islands.map" "$FULL_DIR/lagoon.map"     # our own copy, another map
net_wait "$FULL_DIR" "Could not save downloads/lagoon.map: Not a directory" 30
net_wait "$FULL_DIR" "The server's map lagoon.map cannot be kept as downloads/lagoon.map: leaving the server, whose map we cannot play." 5
net_exit "$FULL_PID" 20
[ "$(net_count "$FULL_DIR" "Using map")" -eq 0 ] || net_fail "the client that could not keep the map played one"

kill -s TERM "$SRV_PID"
net_exit "$SRV_PID" 20
[ "$NET_STATUS" -eq 0 ] || net_fail "the server ended with status $NET_STATUS"
exec 7>&-
echo "PASS: a missing map was received whole and used; a held one was used at once; one that could not be kept ended the join"
