#!/bin/bash
# net_join.sh RUN_DIR -- how long joining takes, on 127.0.0.1:
#  - at 20 % loss both ways (-lossy 20 on both sides), NET_JOINS (5) joins one after
#    another, each client quitting with Esc before the next starts (so every
#    join after the first is a rejoin): the median and the slowest rejoin;
#  - a 2000-unit server at 0 % loss: the join time and the units received.
# A join is timed from the client's first knock to the last line of its
# initial transfer. Goals: median <= 5 s, rejoin <= 5 s, 2000 units <= 3 s
# with every unit. (At 20 % loss a unit made or destroyed on the server
# during a join reaches the client as UNEW or UKILL, not in the run, so the
# records taken and the server's last run may differ by those.)
source "$(dirname "$0")/../tests/e2e/net_lib.sh" "$1"
JOINS=${NET_JOINS:-5}
DONE="Received enemy information about"

now_ms() { date +%s%3N; }

# join NAME ARGS...: starts a client; JOIN_MS is the time from its first
# knock to the end of its transfer; the client goes on running.
join() {
    local name=$1; shift
    net_start "$name" "$@"
    local dir="${name}_DIR"
    for _ in $(seq 600); do grep -q "Sending connection request" "${!dir}/stdout.txt" 2>/dev/null && break; sleep 0.02; done
    local t0; t0=$(now_ms)
    for _ in $(seq 3000); do grep -qF "$DONE" "${!dir}/msg.log" 2>/dev/null && break; sleep 0.02; done
    grep -qF "$DONE" "${!dir}/msg.log" || net_fail "$name never finished its transfer"
    JOIN_MS=$(( $(now_ms) - t0 ))
}

quit() {
    local disp="${1}_DISPLAY" pid="${1}_PID"
    net_keys "${!disp}" Escape
    net_exit "${!pid}" 30
}

median() { sort -n | awk '{a[NR]=$1} END {print (NR % 2) ? a[(NR+1)/2] : int((a[NR/2]+a[NR/2+1])/2)}'; }
secs() { awk -v m="$1" 'BEGIN { printf "%.2f", m / 1000 }'; }

net_start SRV -q -nosound -listen -lossy 20
net_wait "$SRV_DIR" "---Message log opened---" 60
times=()
rejoin_max=0
for i in $(seq "$JOINS"); do
    join "C$i" -q -nosound -connect 127.0.0.1 -lossy 20
    ms=$JOIN_MS
    d="C${i}_DIR"
    units=$(grep -oE "Received unit information for [0-9]+ units" "${!d}/msg.log" | tail -1 | grep -oE "[0-9]+")
    sent=$(grep -oE "Sent [0-9]+ records of type 21 to" "$SRV_DIR/msg.log" | tail -1 | grep -oE "[0-9]+" | head -1)
    rounds=$(grep -c "Records were lost on the way" "${!d}/msg.log")
    echo "join $i at 20 % loss: $(secs "$ms") s, $units unit records taken of $sent in the server's last run, $rounds runs asked for again"
    times+=("$ms")
    [ "$i" -gt 1 ] && [ "$ms" -gt "$rejoin_max" ] && rejoin_max=$ms
    quit "C$i"
done
med=$(printf '%s\n' "${times[@]}" | median)
quit SRV

net_start BIG -q -nosound -listen -units 2000
net_wait "$BIG_DIR" "---Message log opened---" 60
placed=$(grep -oE "Placed [0-9]+ of 2000 units" "$BIG_DIR/msg.log" | grep -oE "^Placed [0-9]+" | grep -oE "[0-9]+")
placed=${placed:-2000}
join U -q -nosound -connect 127.0.0.1
big=$JOIN_MS
got=$(grep -oE "Received unit information for [0-9]+ units" "$U_DIR/msg.log" | tail -1 | grep -oE "[0-9]+")
quit U
quit BIG

echo
echo "median join at 20 % loss over $JOINS joins: $(secs "$med") s (goal: at most 5 s)"
echo "slowest rejoin at 20 % loss:               $(secs "$rejoin_max") s (goal: at most 5 s)"
echo "join of a 2000-unit server at 0 % loss:    $(secs "$big") s, $got of $placed units (goal: at most 3 s, every unit)"
