#!/usr/bin/env bash
# run.sh BUILD_DIR -- every benchmark: the frame on a virtual X server of 640 x
# 480 and of 1024 x 768, those without a screen, computer players' matches
# (headless and on a dedicated server), recorded games (size and replay
# speed), the game's idle CPU use;
# then one table of every goal: the figure (median of the repetitions), its
# spread, the goal, the verdict and the repetitions it rests on.
build=${1:-build}
summary=$(mktemp)
cpu_log=$(mktemp)
trap 'rm -f "$summary" "$cpu_log"' EXIT
export ZARVEL_BENCH_SUMMARY=$summary

row() {  # row FIGURE MEDIAN GOAL VERDICT REPS: a line of the table not made by a benchmark binary
    printf '  %-62s %12s  %-14s  %-8s %-9s  %s\n' "$1" "$2" "" "$3" "$4" "$5" >>"$summary"
}

if [ ! -x "$build/bench/zarvel_bench" ]; then
    echo "No benchmarks built (Google Benchmark missing?)."
    exit 1
fi

# bench/record_size.sh puts its figures in the table through row
export summary
export -f row

# The frame as shown: the game's mode on a virtual X server of each size,
# the program alone on it, nothing pacing the frames.
for size in 640x480 1024x768; do
    echo
    echo "The frame on a ${size} X display:"
    if ! (cd "$build/run" && xvfb-run -a -s "-screen 0 ${size}x24" ../bench/zarvel_bench_screen); then
        row "frame as shown / page copied to the screen alone, ${size}" "" "<= 2" "FAILED" "no X display"
    fi
done

# Without a screen; its first line, the frame against a memory blit, stands
# beside the frame as shown.
echo
"$build/bench/zarvel_bench"

echo
echo "Computer players against each other on islands.map, flat out:"
"$build/bench/zarvel_match"

echo
echo "A dedicated server with computer players only, flat out:"
bash "$(dirname "$0")/dedicated.sh" "$build/run"

echo
bash "$(dirname "$0")/record_size.sh" "$build/run"

echo
echo "Long chat lines on a dedicated server on 127.0.0.1:"
bash "$(dirname "$0")/chat_cost.sh" "$build/run"

echo
# shown as it comes and kept aside for the table (a tee to /dev/stderr would
# open a log that standard error goes to afresh, and cut what it held)
bash "$(dirname "$0")/cpu_idle.sh" "$build/run" | tee "$cpu_log"
cpu=$(grep '^paced idle play:' "$cpu_log")
share=$(echo "$cpu" | awk '{ print $4 }')
case "$cpu" in
    *"goal met"*) row "game's CPU, idle play paced, share of a core over 5 s" "$share" "<= 0.15" "met" 1 ;;
    *) row "game's CPU, idle play paced, share of a core over 5 s" "$share" "<= 0.15" "NOT met" 1 ;;
esac

echo
echo "Summary (median over repetitions; spread = half the interquartile range):"
printf '  %-62s %12s  %-14s  %-8s %-9s  %s\n' "figure" "median" "spread" "goal" "verdict" "reps"
cat "$summary"
