#!/usr/bin/env bash
# record_size.sh RUN_DIR [SECONDS] -- recorded games against their goals:
# the recording's size per minute of play (a ten-minute game in a few
# megabytes: <= 0.5 MB a minute) and how fast a headless replay of it runs, as
# a multiple of real time (at least the 16 times a watcher can ask for).
# The games are the scripted ones of tools/make_replays.sh played for about
# SECONDS (30 by default) each: two computer players in a fight, a client
# of a server on 127.0.0.1, whose recording holds every datagram it received,
# a flight with -fps 0 (thousands of passes a second), and the same with
# seven computer players (whose minds and HUD lines every pass runs, the
# replay's unseen passes too). The flight is also
# watched on screen at 16x (a virtual X server, the right arrow pressed four
# times as the replay begins): the game time after the presses over the wall
# time from the presses to its end must be the 16 the corner shows.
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

# screen_speed FILE MS SUM: on a virtual X server, the replay of FILE set to
# 16x as its passes begin (once its tile set is loaded); the game time after
# that over the wall time to its end. The game time until the last press is
# counted high (all of it at 8x, the speed before the last), which only
# lowers the figure. Empty when it does not come to its end on
# the recording's checksum.
screen_speed() {
    xvfb-run -a -s "-screen 0 640x480x24" bash -c '
        cd "$1" || exit 1
        ./zarvel2 -replay "$2" >"$4" 2>&1 &
        p=$!
        for _ in $(seq 3000); do grep -q "Loaded tile datafile" "$4" && break; sleep 0.002; done
        t0=$(date +%s.%N)
        xdotool key Right Right Right Right
        t1=$(date +%s.%N)
        for _ in $(seq 12000); do grep -q "came to the recording" "$4" && break; sleep 0.005; done
        t2=$(date +%s.%N)
        xdotool key space
        wait $p
        grep -q "World checksum: $3" "$4" || exit 0
        awk -v ms="$5" -v a="$t0" -v b="$t1" -v c="$t2" "BEGIN { printf \"%.1f\", (ms / 1000 - 8 * (b - a)) / (c - b) }"
    ' screen_speed "$run" "$1" "$3" "$out/screen.txt" "$2"
}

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
if ! bash "$(dirname "$0")/../tools/make_replays.sh" "$run" "$out" "$span" combat net unpaced crowded; then
    summary "recording per minute of play" "" "<= $SIZE_GOAL" "FAILED"
    exit 1
fi
for game in combat net unpaced crowded; do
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
read -r ms sum <<<"$(end_of "$out/unpaced.rec")"
speed=$(screen_speed "$out/unpaced.rec" "$ms" "$sum")
if [ -z "$speed" ]; then
    summary "replay on screen at 16x, times real time, -fps 0" "" ">= $SPEED_GOAL" "NOT run"
else
    summary "replay on screen at 16x, times real time, -fps 0" "$speed" ">= $SPEED_GOAL" "$(verdict "$speed" ">=" "$SPEED_GOAL")"
fi
