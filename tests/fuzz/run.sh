#!/usr/bin/env bash
# run.sh BUILD SECONDS -- runs every fuzz target for SECONDS on its seed
# corpus (a working copy in BUILD/corpus), all at once, and fails when any
# of them finds a crash, a hang or a sanitizer report. Extra arguments go to
# every target (for example -jobs=3 -workers=3 on a long run).
set -u
build=$(mkdir -p "$1" && cd "$1" && pwd)    # absolute: the targets work in a folder of their own
seconds=$2
shift 2
here=$(cd "$(dirname "$0")" && pwd)
status=0
pids=""
for t in load_map animations config command dispatch tile_datafile game_datafile replay service serverconfig picture; do
    work="$build/corpus/$t"
    mkdir -p "$work" "$build/findings/$t"
    cp -n "$here/corpus/$t"/* "$work"/ 2>/dev/null
    [ "$t" = replay ] && cp "$here/../replays/"*.rec "$work"/ 2>/dev/null   # the kept recordings as they are
    "$build/tests/fuzz/fuzz_$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
        -print_final_stats=1 "$@" -artifact_prefix="$build/findings/$t/" "$work" \
        >"$build/fuzz_$t.log" 2>&1 &
    pids="$pids $!:$t"
done
for entry in $pids; do
    pid=${entry%%:*}; t=${entry#*:}
    if wait "$pid"; then
        runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$build/fuzz_$t.log" | grep -o '[0-9]*$')
        echo "fuzz_$t: ${runs:-?} executions, nothing found"
    else
        echo "fuzz_$t: FOUND A FAULT (see $build/fuzz_$t.log and $build/findings/$t)"
        grep -m 20 -E 'ERROR|runtime error|SUMMARY|==[0-9]+==' "$build/fuzz_$t.log"
        status=1
    fi
done
exit $status
