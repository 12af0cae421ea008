#!/bin/bash
# soak.sh RUN_DIR SECONDS [GAME] -- a network game on a lossy line.
#
# A server and three clients on 127.0.0.1, each with its own virtual X
# server, all started with the test option "-lossy 20" (each game drops 20 %
# of the datagrams it sends and duplicates and reorders 5 % each). For
# SECONDS the clients fly, shoot and chat; halfway the third one quits with
# Esc and joins again. Afterwards every game is still running, the rejoined
# client finished its initial transfer, every game quits with Esc and
# status 0, and no sanitizer wrote a report. GAME (default RUN_DIR/zarvel2)
# may be a sanitizer build of the game; it runs beside RUN_DIR's data.
source "$(dirname "$0")/lib.sh" "$1"
source "$(dirname "$0")/net_lib.sh"
SECONDS_WANTED=${2:-30}
GAME=${3:-}
if [ -n "$GAME" ]; then
    GAME=$(cd "$(dirname "$GAME")" && pwd)/$(basename "$GAME")
    [ -x "$GAME" ] || { echo "FAIL: no game binary at $GAME"; exit 1; }
fi
LOSS=20
exec 9>/tmp/zarvel-net-port.lock
flock 9                     # one server on the game's port at a time

# Sanitizer reports go to files beside each game; a report ends that game.
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:log_path=asan"
export UBSAN_OPTIONS="print_stacktrace=1:log_path=ubsan"

# soak_start NAME ARGS...: as net_start, with the chosen binary.
soak_start() {
    local name=$1; shift
    local dir; dir=$(mktemp -d /tmp/zarvel-soak.XXXXXX)
    cp -r "$RUN_DIR"/. "$dir"/
    rm -f "$dir"/msg.log "$dir"/zarvel2.cfg "$dir"/bogus "$dir"/stdout.txt
    [ -n "$GAME" ] && cp "$GAME" "$dir/zarvel2"
    NET_DIRS+=("$dir")
    start_x
    (cd "$dir" && exec ./zarvel2 "$@" >stdout.txt 2>&1 9>&-) &
    NET_PIDS="$NET_PIDS $!"
    printf -v "${name}_PID" '%s' "$!"
    printf -v "${name}_DIR" '%s' "$dir"
    printf -v "${name}_DISPLAY" '%s' "$DISPLAY"
}

# soak_rejoin NAME ARGS...: the same sandbox, a new X server, a new game.
soak_rejoin() {
    local name=$1; shift
    local dir_var="${name}_DIR"
    start_x
    (cd "${!dir_var}" && exec ./zarvel2 "$@" >>stdout.txt 2>&1 9>&-) &
    printf -v "${name}_PID" '%s' "$!"
    printf -v "${name}_DISPLAY" '%s' "$DISPLAY"
    NET_PIDS="$NET_PIDS $!"
}

T0=$(date +%s)
note() { echo "[$(( $(date +%s) - T0 )) s] $*"; }
alive() { kill -0 "$1" 2>/dev/null; }

# check_alive: every game still runs, and no sanitizer spoke.
check_alive() {
    for n in SRV C1 C2 C3; do
        local p="${n}_PID"
        alive "${!p}" || net_fail "$n ended during the soak ($1)"
    done
    check_reports
}

check_reports() {
    for d in "${NET_DIRS[@]}"; do
        for f in "$d"/asan.* "$d"/ubsan.*; do
            [ -e "$f" ] || continue
            echo "--- $f"; head -40 "$f"
            net_fail "a sanitizer reported in $d"
        done
        if grep -q "runtime error:\|ERROR: .*Sanitizer" "$d/stdout.txt" 2>/dev/null; then
            grep -m5 -A10 "runtime error:\|ERROR: .*Sanitizer" "$d/stdout.txt"
            net_fail "a sanitizer reported in $d/stdout.txt"
        fi
    done
}

DONE="Received enemy information about"
soak_start SRV -q -nosound -listen -lossy $LOSS
net_wait "$SRV_DIR" "---Message log opened---" 60
grep -q "Test transport: dropping $LOSS %" "$SRV_DIR/stdout.txt" || net_fail "the server runs without the lossy transport"
# The three join at once; a step whose answer was lost is asked for again soon.
for c in C1 C2 C3; do
    soak_start $c -q -nosound -connect 127.0.0.1 -lossy $LOSS
done
for c in C1 C2 C3; do
    d="${c}_DIR"
    net_wait "${!d}" "$DONE" 180
    note "$c joined"
done

# One round: each client flies a little, turns, shoots, and now and then chats.
round=0
act() {
    local c=$1 disp="${1}_DISPLAY"
    local D=${!disp}
    DISPLAY=$D xdotool keydown Up; sleep 0.3
    DISPLAY=$D xdotool keydown Left; sleep 0.2; DISPLAY=$D xdotool keyup Left
    DISPLAY=$D xdotool keyup Up
    DISPLAY=$D xdotool keydown ctrl; sleep 0.3; DISPLAY=$D xdotool keyup ctrl
    # Chat every third round, and every round until one line got through.
    if [ $((round % 3)) -eq 0 ] || ! heard "$c"; then
        net_type "$D" "soak $c round $round"
    fi
}

# heard C: the server has shown a chat line of client C.
heard() { [ "$(net_count "$SRV_DIR" "> soak $1 round")" -gt 0 ]; }

start=$(date +%s)
half=$((start + SECONDS_WANTED / 2))
rejoined=0
while [ $(( $(date +%s) - start )) -lt "$SECONDS_WANTED" ]; do
    for c in C1 C2 C3; do act $c; done
    if [ "$rejoined" -eq 0 ] && [ "$(date +%s)" -ge "$half" ]; then
        # The third client quits and joins again in its own folder.
        net_keys "$C3_DISPLAY" Escape
        net_exit "$C3_PID" 30
        [ "$NET_STATUS" -eq 0 ] || net_fail "the quitting client ended with status $NET_STATUS"
        before=$(net_count "$C3_DIR" "$DONE")
        knocks=$(grep -c "Sending connection request" "$C3_DIR/stdout.txt")
        soak_rejoin C3 -q -nosound -connect 127.0.0.1 -lossy $LOSS
        # The sanitizer build starts slowly: the 5 s count from its first knock.
        for _ in $(seq 1200); do
            [ "$(grep -c "Sending connection request" "$C3_DIR/stdout.txt")" -gt "$knocks" ] && break
            alive "$C3_PID" || net_fail "the rejoining client ended before it knocked"
            sleep 0.1
        done
        knocked=$(date +%s%3N)
        for _ in $(seq 50); do
            [ "$(net_count "$C3_DIR" "$DONE")" -gt "$before" ] && break
            alive "$C3_PID" || net_fail "the rejoining client ended"
            sleep 0.1
        done
        [ "$(net_count "$C3_DIR" "$DONE")" -gt "$before" ] || net_fail "the rejoined client did not finish its initial transfer within 5 s of its first knock"
        note "C3 back in the game $(( $(date +%s%3N) - knocked )) ms after its first knock"
        rejoined=1
        note "C3 rejoined"
    fi
    check_alive "round $round"
    note "round $round"
    round=$((round + 1))
done
[ "$rejoined" -eq 1 ] || net_fail "the third client never rejoined"

# Chat crossed the lossy line: the server heard each client at least once
# (a client not yet heard goes on chatting for up to ten more lines).
for c in C1 C2 C3; do
    for _ in $(seq 10); do
        heard "$c" && break
        act "$c"
        sleep 1
        round=$((round + 1))
    done
    heard "$c" || net_fail "no chat from $c reached the server"
done
[ "$(net_count "$SRV_DIR" "Dangerous error")$(net_count "$C1_DIR" "Dangerous error")" = "00" ] || net_fail "a transfer went astray"

# Everyone quits with Esc and status 0; the clients first, the server last.
check_alive "the end"
for c in C1 C2 C3 SRV; do
    disp="${c}_DISPLAY"; pid="${c}_PID"
    net_keys "${!disp}" Escape
    net_exit "${!pid}" 30
    [ "$NET_STATUS" -eq 0 ] || net_fail "$c ended with status $NET_STATUS"
done
check_reports

# The line was lossy: the games dropped datagrams.
dropped=0
for d in "${NET_DIRS[@]}"; do
    n=$(grep -o "datagrams sent, [0-9]* dropped" "$d/stdout.txt" | tail -1 | grep -o "[0-9]* dropped" | grep -o "[0-9]*")
    dropped=$((dropped + ${n:-0}))
done
[ "$dropped" -gt 0 ] || net_fail "no datagram was dropped"
echo "PASS: soak of $SECONDS_WANTED s at $LOSS % loss, $round rounds, $dropped datagrams dropped, the third client rejoined"
