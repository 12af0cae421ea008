#!/usr/bin/env bash
# record_size.sh RUN_DIR [SECONDS] -- recorded games against their goals:
# the recording's size per minute of play (a ten-minute game in a few
# megabytes: <= 0.5 MB a minute) and how fast a headless replay of it runs, as
# a multiple of real time (at least the 16 times a watcher can ask for).
# The games are the scripted ones of tools/make_replays.sh played for about
# SECONDS (30 by default) each: two computer players in a fight, and a client
# of a server on 127.0.0.1, whose recording holds every datagram it received.
# Each figure is printed beside its goal; when bench/run.sh runs this its
# `row` function puts them in the summary table too.
run=$(cd "$1" && pwd)
span=${2:-30}
SIZE_GOAL=0.5
SPEED_GOAL=16
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

# summary FIGURE VALUE GOAL VERDICT: the line printed, and the summary's row when there is one.
summary() {
    printf '  %-48s %10s   goal %-8s %s\n' "$1" "$2" "$3" "$4"
    if declare -F row >/dev/null; then row "$1" "$2" "$3" "$4" 1; fi
}

# verdict VALUE OP GOAL: "met" or "NOT met".
verdict() { awk -v v="$1" -v g="$3" -v op="$2" 'BEGIN { ok = op == "<=" ? v <= g : v >= g; print ok ? "met" : "NOT met" }'; }

# end_of FILE: "MS CHECKSUM" of a recording's end record.
end_of() { python3 "$(dirname "$0")/../tools/record_end.py" "$1"; }

# replay_speed FILE MS SUM: game time over the wall time of a headless
# replay; empty when the game cannot replay headless or goes its own way.
replay_speed() {
    local t0 t1 said
    t0=$(date +%s.%N)
    said=$(cd "$run" && ./zarvel2 -replay "$1" -headless 2>&1) || return 0
    t1=$(date +%s.%N)
    printf '%s' "$said" | grep -q "World checksum: $3" || return 0
    awk -v ms="$2" -v a="$t0" -v b="$t1" 'BEGIN { printf "%.1f", ms / 1000 / (b - a) }'
}

echo "Recorded games of about $span s each (tools/make_replays.sh):"
if ! bash "$(dirname "$0")/../tools/make_replays.sh" "$run" "$out" "$span" combat net; then
    summary "recording per minute of play" "" "<= $SIZE_GOAL" "FAILED"
    exit 1
fi
for game in combat net; do
    f=$out/$game.rec
    read -r ms sum <<<"$(end_of "$f")"
    bytes=$(stat -c %s "$f")
    mb=$(awk -v b="$bytes" -v ms="$ms" 'BEGIN { printf "%.4f", b / 1048576 / (ms / 60000) }')
    echo "$game: $bytes bytes for $(awk -v ms="$ms" 'BEGIN { printf "%.1f", ms / 1000 }') s of play"
    summary "recording, MB per minute of play, $game" "$mb" "<= $SIZE_GOAL" "$(verdict "$mb" "<=" "$SIZE_GOAL")"
    speed=$(replay_speed "$f" "$ms" "$sum")
    if [ -z "$speed" ]; then
        summary "headless replay, times real time, $game" "" ">= $SPEED_GOAL" "NOT run"
    else
        summary "headless replay, times real time, $game" "$speed" ">= $SPEED_GOAL" "$(verdict "$speed" ">=" "$SPEED_GOAL")"
    fi
done
