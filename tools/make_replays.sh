#!/usr/bin/env bash
# make_replays.sh RUN_DIR OUT_DIR [SECONDS [NAME...]] -- plays short scripted
# games as a player would (a virtual X server each, held key presses) and
# keeps their recordings as OUT_DIR/NAME.rec:
#   flight  flying about the default map, nothing else
#   combat  two computer players, the craft firing its cannon and its burst
#   units   units made, picked up, dropped and given orders
#   net     a game against a server on 127.0.0.1 hosting two computer
#           players, recorded by the client
#   unpaced flying about as in flight, with -fps 0: thousands of passes a
#           second, each recorded (the benchmark's; not kept)
#   crowded unpaced with seven computer players: every pass also runs their
#           minds and lists them at the bottom left (the benchmark's; not kept)
#   strait  a computer player on "strait.map" (1700 cells wide), its craft
#           steering at points more than 32,768 pixels off; a short game, as
#           it also replays in the sanitizer build
#   keys    flying and firing on keys "zarvel2.cfg" rebinds (I thrusts, J and
#           L turn, F fires, B bursts): the replay maps them with the
#           recorded file's bindings
# SECONDS (6 by default) is roughly how long each game's script plays; the
# kept recordings in tests/replays/ are made with the default, the benchmark
# makes longer ones. Every game is started with -seed so that it is the same
# world each time it is made again.
#
# Made into the tree's tests/replays, their inflated streams (behind a zero
# byte) become the seeds of the replay fuzz target too, in
# tests/fuzz/corpus/replay.
#
# The games run in a network namespace of their own (see net_lib.sh), the
# server on port 24785 of its private loopback.
set -u
[ $# -ge 2 ] || { echo "usage: make_replays.sh RUN_DIR OUT_DIR [SECONDS [NAME...]]"; exit 1; }
# sourced with this script's own arguments, which it passes on as it moves
# into the namespace; it takes the run folder from the first
. "$(dirname "$0")/../tests/e2e/net_lib.sh"
OUT=$(mkdir -p "$2" && cd "$2" && pwd)
SPAN=${3:-6}
shift 3 2>/dev/null || shift $#
NAMES=("$@")
[ ${#NAMES[@]} -gt 0 ] || NAMES=(flight combat units net strait keys)

# hold KEY SECONDS: KEY held down that long, as a player's finger would.
hold() { xdotool keydown "$1"; sleep "$2"; xdotool keyup "$1"; }

# laps N: N rounds of flying ahead and turning each way.
laps() {
    for _ in $(seq "$1"); do
        hold Up 0.8; hold Left 0.4; hold Up 0.6; hold Right 0.7; hold Down 0.3
    done
}

# SPAN seconds of play spread over rounds of about three seconds.
rounds() { echo $(( (SPAN + 2) / 3 )); }

# keep SANDBOX_DIR NAME: the game there has ended; its recording is kept
# once it replays headless to its own end.
keep() {
    [ -f "$1/$2.rec" ] || net_fail "no recording $2.rec was made"
    grep -q "World checksum: " "$1/stdout.txt" || net_fail "$2: the closing report holds no world checksum"
    bash "$(dirname "$0")/../tests/replays/check_replay.sh" "$RUN_DIR/zarvel2" "$RUN_DIR" "$1/$2.rec" >/dev/null ||
        net_fail "$2.rec does not replay to its own end"
    cp "$1/$2.rec" "$OUT/$2.rec"
    printf '%-8s %7d bytes  %s\n' "$2" "$(stat -c %s "$OUT/$2.rec")" "$(tail -1 "$1/stdout.txt")"
}

# single_start NAME SEED ARGS...: a single-player game begun, recorded into
# NAME.rec; single_end NAME ends it with Esc and keeps the recording.
single_start() {
    local name=$1 seed=$2; shift 2
    start_x
    start_game -q -nosound -seed "$seed" -record "$name.rec" "$@"
    wait_for stdout.txt "Initializing units and projectiles..." 60
    sleep 1
}

single_end() {
    keys Escape
    wait_exit 30
    [ "$GAME_STATUS" -eq 0 ] || fail "$1 ended with status $GAME_STATUS"
    keep "$SANDBOX" "$1"
    for p in $XPIDS; do kill "$p" 2>/dev/null; done
    XPIDS=""
}

make_flight() {
    single_start flight 11
    laps "$(rounds)"
    single_end flight
}

# The test of a changed rule (a shot takes one health more from a craft)
# needs the fight to hold such a hit: with that build of the game beside the
# run folder, the fight is kept only when it goes its own way there.
make_combat() {
    single_start combat 12 -bots 2
    for _ in $(seq "$(rounds)"); do
        xdotool keydown ctrl; hold Up 0.8; hold Left 0.5; xdotool keyup ctrl
        hold alt 0.3
        xdotool keydown ctrl; hold Right 0.6; hold Up 0.5; xdotool keyup ctrl
        sleep 0.3
    done
    single_end combat
    local altered=$RUN_DIR/../tests/zarvel2_altered_rule
    if [ -x "$altered" ] && ! bash "$(dirname "$0")/../tests/replays/check_replay.sh" "$altered" "$RUN_DIR" \
            "$OUT/combat.rec" went >/dev/null; then
        rm -f "$OUT/combat.rec"
        fail "no shot hit the craft in the fight: make it again"
    fi
}

make_units() {
    single_start units 13
    hold Up 0.7; sleep 1
    for _ in $(seq "$(rounds)"); do
        keys F10                    # an own tank under the craft
        hold space 0.3; sleep 0.3   # picked up
        keys alt+g
        hold Left 0.4; hold Up 0.5; sleep 0.8
        hold space 0.3; sleep 0.3   # dropped, guarding where it lands
        keys F11                    # an enemy that opens fire
        hold Down 0.6; sleep 0.5
    done
    single_end units
}

make_unpaced() {
    single_start unpaced 16 -fps 0
    laps "$(rounds)"
    single_end unpaced
}

make_crowded() {
    single_start crowded 17 -fps 0 -bots 7
    laps "$(rounds)"
    single_end crowded
}

make_strait() {
    single_start strait 15 -map strait -bots 1 -skill 3
    hold Up 0.6; sleep "$(rounds)"
    single_end strait
}

# The rebound keys are the only ones pressed; the arrows, Ctrl and Alt,
# pressed too, do nothing now.
make_keys() {
    printf 'Keys\nkey.thrust=I\nkey.left=J\nkey.right=K\nkey.lucky=none\nkey.fire=F\nkey.burst=B\n' \
        >"$SANDBOX/zarvel2.cfg"
    single_start keys 16 -bots 1
    for _ in $(seq "$(rounds)"); do
        xdotool keydown f; hold i 0.8; hold j 0.4; xdotool keyup f
        hold b 0.3; hold Up 0.4; hold ctrl 0.3
        xdotool keydown f; hold k 0.6; hold i 0.5; xdotool keyup f
        sleep 0.3
    done
    single_end keys
    rm -f "$SANDBOX/zarvel2.cfg"
}

make_net() {
    net_start SRV -q -nosound -seed 14 -listen -bots 2
    net_wait "$SRV_DIR" "---Message log opened---" 30
    net_start C1 -q -nosound -record net.rec -connect 127.0.0.1
    net_wait "$C1_DIR" "Received enemy information about" 60
    net_wait "$SRV_DIR" " has entered the game." 20
    sleep 1
    for _ in $(seq "$(rounds)"); do
        DISPLAY=$SRV_DISPLAY xdotool keydown Up
        DISPLAY=$C1_DISPLAY laps 1
        DISPLAY=$SRV_DISPLAY xdotool keyup Up
        DISPLAY=$C1_DISPLAY xdotool keydown ctrl; DISPLAY=$C1_DISPLAY hold Left 0.4
        DISPLAY=$C1_DISPLAY xdotool keyup ctrl
    done
    net_type "$C1_DISPLAY" "kept for the replays"
    net_wait "$SRV_DIR" "> kept for the replays" 10
    net_keys "$C1_DISPLAY" Escape
    net_exit "$C1_PID" 30
    [ "$NET_STATUS" -eq 0 ] || net_fail "the recording client ended with status $NET_STATUS"
    keep "$C1_DIR" net
    net_keys "$SRV_DISPLAY" Escape
    net_exit "$SRV_PID" 30
}

# seeds NAME: the fuzz target's seed of OUT/NAME.rec, when OUT is the tree's
seeds() {
    local here; here=$(cd "$(dirname "$0")/.." && pwd)
    [ "$OUT" = "$here/tests/replays" ] || return 0
    python3 - "$OUT/$1.rec" "$here/tests/fuzz/corpus/replay/$1.rec" <<'PY'
import sys, zlib
open(sys.argv[2], 'wb').write(b'\0' + zlib.decompressobj().decompress(open(sys.argv[1], 'rb').read()))
PY
}

for n in "${NAMES[@]}"; do
    case $n in
        flight|combat|units|net|strait|keys) "make_$n"; seeds "$n" ;;
        unpaced) make_unpaced ;;
        crowded) make_crowded ;;
        *) echo "make_replays.sh: no game named $n (flight, combat, units, net, strait, keys, unpaced, crowded)"; exit 1 ;;
    esac
done
