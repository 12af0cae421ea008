#!/usr/bin/env bash
# test_host_systemd.sh -- the installed server unit: a template that
# `systemd-analyze verify` passes and `systemd-analyze security` rates OK
# (3.5 or below), a configuration error it does not restart, stdout to the
# journal; and its command line, run by hand as the unit runs it, serving
# from a state folder of its own with its control socket there.
source "$(dirname "$0")/net_lib.sh" "$1"
BUILD=$(cd "$RUN_DIR/.." && pwd)
PREFIX="$SANDBOX/prefix"
cmake --install "$BUILD" --prefix "$PREFIX" >/dev/null || net_fail "cmake --install failed"
UNIT="$PREFIX/lib/systemd/system/zarvel2-server@.service"
[ -f "$UNIT" ] || net_fail "the unit was not installed"
for line in "DynamicUser=yes" "StateDirectory=zarvel2/%i" "RestartPreventExitStatus=78" "StandardOutput=journal" \
            "ExecStart=$PREFIX/games/zarvel2 -dedicated -config /etc/zarvel2/%i.cfg"; do
    grep -qxF -- "$line" "$UNIT" || net_fail "the unit lacks $line"
done
grep -q "^WantedBy=" "$UNIT" || net_fail "the unit cannot be enabled"
find "$PREFIX" -path "*wants*" | grep -q . && net_fail "installing enabled the unit"

if command -v systemd-analyze >/dev/null 2>&1; then
    cp "$UNIT" "$SANDBOX/zarvel2-server@demo.service"
    out=$(MANPATH="$PREFIX/share/man" systemd-analyze verify "$UNIT" "$SANDBOX/zarvel2-server@demo.service" 2>&1) ||
        net_fail "systemd-analyze verify: $out"
    score=$(systemd-analyze security --offline=yes "$SANDBOX/zarvel2-server@demo.service" 2>&1 |
            grep -oE "Overall exposure level for [^:]*: [0-9.]+" | awk '{print $NF}')
    [ -n "$score" ] || net_fail "systemd-analyze security gave no score"
    awk -v s="$score" 'BEGIN { exit !(s <= 3.5) }' || net_fail "the unit's exposure is $score, above 3.5"
    echo "systemd-analyze security: exposure $score (goal: at most 3.5)"
else
    echo "SKIP: systemd-analyze is not installed here; the unit was not verified or rated"
fi

# The unit's command line by hand: a state folder of its own, the data
# linked in by the launcher, the control socket and the log there.
STATE="$SANDBOX/state/demo"
printf 'name=Demo\nport=24820\nlog=-\n' > "$SANDBOX/demo.cfg"
(cd / && exec env -u DISPLAY ZARVEL2_HOME="$STATE" HOME=/nonexistent "$PREFIX/games/zarvel2" -dedicated \
    -config "$SANDBOX/demo.cfg" </dev/null >"$SANDBOX/stdout.txt" 2>&1) &
SRV_PID=$!
NET_PIDS="$NET_PIDS $SRV_PID"
for _ in $(seq 300); do [ -S "$STATE/control.sock" ] && break; sleep 0.1; done
[ -S "$STATE/control.sock" ] || net_fail "no control socket in the state folder: $(tail -5 "$SANDBOX/stdout.txt")"
out=$("$PREFIX/games/zarvel2-bin" -control "$STATE/control.sock" status)
printf '%s' "$out" | grep -q "^Up .* on the map islands.map" || net_fail "status through the state folder's socket: $out"
grep -q "^Demo serves on port 24820" "$SANDBOX/stdout.txt" || net_fail "the server's messages did not reach standard output"
[ -e "$STATE/msg.log" ] && net_fail "log=- wrote a msg.log"
kill -TERM "$SRV_PID"
net_exit "$SRV_PID" 20
[ "$NET_STATUS" -eq 0 ] || net_fail "SIGTERM ended the unit's server with status $NET_STATUS"
# a configuration error: status 78, which the unit does not restart
printf 'colour=red\n' > "$SANDBOX/bad.cfg"
ZARVEL2_HOME="$STATE" "$PREFIX/games/zarvel2" -dedicated -config "$SANDBOX/bad.cfg" </dev/null >/dev/null 2>&1
st=$?
[ "$st" -eq 78 ] || net_fail "a configuration error ended the unit's server with status $st, not 78"
echo "PASS: the installed unit verifies and rates OK; its command line serves from its state folder"
