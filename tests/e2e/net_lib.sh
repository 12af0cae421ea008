# net_lib.sh -- several game processes on 127.0.0.1, each in its own copy of
# the run folder with its own virtual X server.  Source it with the run
# folder as $1, in place of lib.sh (it sources lib.sh itself).
#
# A server listens on port 24785 unless -port says otherwise.  Where it can, the test
# runs in a network namespace of its own, whose loopback nobody else uses,
# so network tests of several checkouts run side by side; elsewhere they
# take turns on a lock.
if [ -z "${ZARVEL_NET_PRIVATE:-}" ] && command -v unshare >/dev/null 2>&1 &&
   unshare -n sh -c 'ip link set lo up' >/dev/null 2>&1; then
    export ZARVEL_NET_PRIVATE=1
    exec unshare -n bash "$0" "$@"
fi
if [ -n "${ZARVEL_NET_PRIVATE:-}" ]; then
    ip link set lo up
else
    exec 9>/tmp/zarvel-net-port.lock
    flock 9
fi
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh" "$1"

NET_PIDS=""

net_cleanup() {
    for p in $NET_PIDS; do kill -9 "$p" 2>/dev/null; done
    for d in "${NET_DIRS[@]}"; do [ -n "${KEEP_SANDBOX:-}" ] || rm -rf "$d"; done
    cleanup
}
NET_DIRS=()
trap net_cleanup EXIT

# net_start NAME ARGS...: a new sandbox and X server for NAME, the game
# started there; sets NAME_DIR, NAME_PID and NAME_DISPLAY.
net_start() {
    local name=$1; shift
    local dir; dir=$(mktemp -d /tmp/zarvel-net.XXXXXX)
    cp -r "$RUN_DIR"/. "$dir"/
    rm -f "$dir"/msg.log "$dir"/zarvel2.cfg "$dir"/bogus
    NET_DIRS+=("$dir")
    start_x
    # A game paces its frames, so it runs at the tests' own priority: one that
    # yielded to every process beside it would miss datagrams and frames a
    # test counts whenever the machine is busy.
    (cd "$dir" && exec ./zarvel2 "$@" >stdout.txt 2>&1) &
    local pid=$!
    NET_PIDS="$NET_PIDS $pid"
    printf -v "${name}_DIR" '%s' "$dir"
    printf -v "${name}_PID" '%s' "$pid"
    printf -v "${name}_DISPLAY" '%s' "$DISPLAY"
}

# net_fail TEXT: the failure with every process's log tail.
net_fail() {
    echo "FAIL: $*"
    for d in "${NET_DIRS[@]}"; do
        echo "--- $d/msg.log"; tail -15 "$d/msg.log" 2>/dev/null
        echo "--- $d/stdout.txt"; tail -5 "$d/stdout.txt" 2>/dev/null | cut -c1-200
    done
    exit 1
}

# net_wait DIR TEXT [SECONDS]: until DIR/msg.log holds TEXT.
net_wait() {
    local n=$(( ${3:-20} * 10 ))
    for _ in $(seq "$n"); do
        grep -qF -- "$2" "$1/msg.log" 2>/dev/null && return 0
        sleep 0.1
    done
    net_fail "\"$2\" never appeared in $1/msg.log"
}

# net_count DIR TEXT: how many lines of DIR/msg.log hold TEXT.
net_count() { grep -cF -- "$2" "$1/msg.log" 2>/dev/null || true; }

# net_exit PID [SECONDS]: waits for that game to end; sets NET_STATUS.
net_exit() {
    local n=$(( ${2:-20} * 10 ))
    for _ in $(seq "$n"); do
        if ! kill -0 "$1" 2>/dev/null; then
            wait "$1"; NET_STATUS=$?; return 0
        fi
        sleep 0.1
    done
    net_fail "game $1 did not end"
}

# net_keys DISPLAY KEY...: keys to the game on that X server.
net_keys() { local d=$1; shift; DISPLAY=$d keys "$@"; }

# net_type DISPLAY TEXT: a console line typed on that X server.
net_type() { DISPLAY=$1 type_line "$2"; }

# The address a client was given, as the server logged it for its request.
net_client_address() {
    grep -oE "Received initialization request from [0-9.]+:[0-9]+" "$1/msg.log" | sed -n "${2}p" | awk '{print $NF}'
}

# ded_start NAME ARGS...: a dedicated server in a sandbox of its own, with no
# DISPLAY, its standard input the pipe NAME_DIR/in (held open on fd 7).
ded_start() {
    local name=$1; shift
    local dir; dir=$(mktemp -d /tmp/zarvel-net.XXXXXX)
    cp -r "$RUN_DIR"/. "$dir"/
    rm -f "$dir"/msg.log "$dir"/zarvel2.cfg
    NET_DIRS+=("$dir")
    mkfifo "$dir/in"
    # with only computer players in, a dedicated server runs flat out: it yields to the tests beside it
    (cd "$dir" && exec env -u DISPLAY -u XAUTHORITY nice -n 10 ./zarvel2 "$@" <in >stdout.txt 2>&1) &
    local pid=$!
    NET_PIDS="$NET_PIDS $pid"
    exec 7>"$dir/in"
    printf -v "${name}_DIR" '%s' "$dir"
    printf -v "${name}_PID" '%s' "$pid"
}
