#!/bin/bash
# chat_cost.sh RUN_DIR -- what long chat lines cost a dedicated server on
# 127.0.0.1, measured as its operator and its players get it:
#  - the server's CPU time for 1000 chat lines of 1000 characters, sent by
#    one joined peer as fast as it can (beyond five lines a second they are
#    dropped, and that costs something too), less the CPU of an idle span as
#    long; goal <= 100 ms (microseconds a line);
#  - the delay of another player's chat line sent right after one peer's 50
#    lines of 3990 characters: from its sending to its arrival, relayed, at
#    a third player; goal <= 1 s.
# Each figure is printed beside its goal; when bench/run.sh runs this its
# `row` function puts them in the summary table too.
source "$(dirname "$0")/../tests/e2e/net_lib.sh" "$1"
PORT=24793
CPU_GOAL_MS=100
DELAY_GOAL_S=1

summary() {
    printf '  %-62s %10s   goal %-8s %s\n' "$1" "$2" "$3" "$4"
    if declare -F row >/dev/null; then row "$1" "$2" "$3" "$4" 1; fi
}
verdict() { awk -v v="$1" -v g="$3" -v op="$2" 'BEGIN { ok = op == "<=" ? v <= g : v >= g; print ok ? "met" : "NOT met" }'; }

ded_start SRV -dedicated -port "$PORT"
net_wait "$SRV_DIR" "serves on port $PORT" 30

out=$(python3 - "$SRV_PID" "$PORT" "$(dirname "$0")/../tests/e2e" <<'PY'
import os, socket, sys, time
pid, port = int(sys.argv[1]), int(sys.argv[2])
sys.path.insert(0, sys.argv[3])
import rawpeer

TEXT = 50
tick = os.sysconf("SC_CLK_TCK")

def cpu_s():
    """The server's time on a CPU: nanoseconds where the kernel keeps them, else clock ticks."""
    try:
        with open("/proc/%d/schedstat" % pid) as f:
            return int(f.read().split()[0]) / 1e9
    except OSError:
        with open("/proc/%d/stat" % pid) as f:
            fields = f.read().rsplit(")", 1)[1].split()
        return (int(fields[11]) + int(fields[12])) / tick

def joined(name):
    p = rawpeer.Peer(name, port)
    p.run(rawpeer.PLAYERSREQ, rawpeer.PLAYER)
    return p

def line(p, text):
    p.send(bytes([TEXT]) + text.encode() + b"\0")

def wait_for(p, mark, limit=30):
    """Seconds until a TEXT holding mark reaches p."""
    p.s.settimeout(0.5)
    t0 = time.time()
    while time.time() - t0 < limit:
        try:
            data, _ = p.s.recvfrom(8192)
        except socket.timeout:
            continue
        if data and data[0] == TEXT and mark.encode() in data:
            return time.time() - t0
    sys.exit("the line %s never arrived" % mark)

talker, other, hearer = joined("Talker"), joined("Other"), joined("Hearer")
time.sleep(1)

# idle CPU over a span as long as the burst takes, then the burst
def burst():
    for i in range(1000):
        line(talker, ("%04d " % i) + "w" * 995)
    line(other, "end of the burst")
    wait_for(hearer, "end of the burst")

c0, t0 = cpu_s(), time.time()
burst()
span = time.time() - t0
busy = cpu_s() - c0
time.sleep(2)               # a rate limit of five a second is full again after two
c1 = cpu_s()
time.sleep(span)
idle = cpu_s() - c1
print("cpu_ms %.1f" % max(0.0, (busy - idle) * 1000))

time.sleep(3)
long_line = "x" * 3990
for i in range(50):
    line(talker, long_line)
t_sent = time.time()
line(other, "right after the long lines")
p = hearer
p.s.settimeout(0.2)
while True:
    data, _ = p.s.recvfrom(8192)
    if data and data[0] == TEXT and b"right after the long lines" in data:
        break
print("delay_s %.3f" % (time.time() - t_sent))
PY
) || net_fail "the chat benchmark's peers failed: $out"

cpu=$(echo "$out" | awk '/^cpu_ms/ {print $2}')
delay=$(echo "$out" | awk '/^delay_s/ {print $2}')
summary "dedicated server's CPU for 1000 chat lines of 1000 characters, ms" "$cpu" "<= $CPU_GOAL_MS" \
    "$(verdict "$cpu" "<=" "$CPU_GOAL_MS")"
summary "another player's chat line after 50 lines of 3990 characters, s" "$delay" "<= $DELAY_GOAL_S" \
    "$(verdict "$delay" "<=" "$DELAY_GOAL_S")"
dropped=$(grep -c "Dropped a chat line from Talker" "$SRV_DIR/msg.log")
echo "  (the server said so for $dropped dropped lines, and counted the rest in its summaries)"
