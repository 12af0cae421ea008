#!/usr/bin/env bash
# dedicated.sh RUN_DIR -- a dedicated server with four computer players and
# nobody else, flat out (-dedicated -bots 4 -fast, its time limit of 60 game
# minutes), for DEDICATED_SECONDS (60) of real time, as an operator runs one:
# from the result lines it prints for each finished match, the matches ended
# per minute of real time, the share of them whose computer players both
# killed and died, the longest match; and no line may make the server a
# contestant ("Server wins!", "Server is out of the game.", "Server, your
# base is next").
# With `row` exported (bench/run.sh) the figures also go into its table.
run=$(cd "${1:-build/run}" && pwd)
secs=${DEDICATED_SECONDS:-60}
limit=60    # game minutes
dir=$(mktemp -d /tmp/zarvel-dedicated.XXXXXX)
trap 'rm -rf "$dir"' EXIT
cp -r "$run"/. "$dir"/
rm -f "$dir"/msg.log "$dir"/zarvel2.cfg

# On a loopback of its own where the machine allows, so no port is shared.
serve() {
    cd "$dir" && env -u DISPLAY -u XAUTHORITY ./zarvel2 -dedicated -bots 4 -fast -timelimit "$limit" -duration "$secs" -port 24933 \
        </dev/null >stdout.txt 2>&1
}
if unshare -n sh -c 'ip link set lo up' >/dev/null 2>&1; then
    export -f serve
    export dir secs limit
    unshare -n bash -c 'ip link set lo up; serve'
else
    serve
fi
status=$?
out="$dir/stdout.txt"
if [ "$status" -ne 0 ] || ! grep -q "serves on port" "$out"; then
    echo "The dedicated server did not run (status $status):"
    tail -5 "$out"
    exit 1
fi
name=$(sed -n 's/ serves on port .*//p' "$out" | head -1)

read -r ended fought longest <<<"$(awk '
    function close_match() { if (open) { fought += (kills > 0 && deaths > 0); open = 0 } }
    /^Match [0-9]+: / {
        close_match()
        open = 1; kills = 0; deaths = 0; ended++
        m = $0; sub(/ game minutes\.$/, "", m); sub(/.* after /, "", m)
        if (m + 0 > longest) longest = m + 0
        next
    }
    open && /^  .*: [0-9]+ kills, [0-9]+ deaths, / {
        l = $0; sub(/.*: /, "", l); split(l, f, /[ ,]+/)
        kills += f[1]; deaths += f[3]
        next
    }
    { close_match() }
    END { close_match(); printf "%d %d %.1f\n", ended, fought, longest }' "$out")"
per_minute=$(awk -v n="$ended" -v s="$secs" 'BEGIN { printf "%.1f", n * 60 / s }')
share=$(awk -v f="$fought" -v n="$ended" 'BEGIN { printf "%.0f", n ? 100 * f / n : 0 }')
contested=$(grep -cE "^($name wins!|$name is out of the game\.)|> $name, your base is next" "$out")

echo "A dedicated server with 4 computer players, -fast, for $secs s of real time: $ended matches ended"
echo "matches ended per minute of real time: $per_minute (goal: shown)"
verdict=$([ "$ended" -gt 0 ] && [ "$share" -ge 90 ] && echo met || echo "NOT met")
echo "matches whose computer players both killed and died: $fought of $ended, $share % (goal: at least 90 %) $verdict"
longest_ok=$(awk -v l="$longest" -v m="$limit" 'BEGIN { print (l <= m) ? "met" : "NOT met" }')
timed_out=$(grep -cE "^Match [0-9]+: (.* wins on points|a draw) after " "$out")
echo "matches the time limit ended (on points or a draw): $timed_out of $ended (goal: shown)"
echo "longest match: $longest game minutes (goal: at most the $limit-minute time limit, none stuck) $longest_ok"
server=$([ "$contested" -eq 0 ] && echo met || echo "NOT met")
echo "lines that make $name a contestant (wins, out, a target): $contested (goal: 0) $server"
if declare -F row >/dev/null; then
    row "dedicated server, -bots 4 -fast: matches ended per real minute" "$per_minute" "shown" "" 1
    row "dedicated server: matches with kills and deaths, %" "$share" ">= 90" "$verdict" 1
    row "dedicated server: longest match, game minutes" "$longest" "<= $limit" "$longest_ok" 1
    row "dedicated server: lines naming the server a contestant" "$contested" "0" "$server" 1
fi
[ "$verdict" = met ] && [ "$server" = met ] && [ "$longest_ok" = met ]
