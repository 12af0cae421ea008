#!/usr/bin/env bash
# cpu_idle.sh RUN_DIR -- the game's own CPU use (utime + stime from /proc, as a
# share of one core) over 5 seconds with nothing moving: flying idle with
# frames paced (the default) and unpaced (-fps 0), on the help screen, in the
# options dialog and in the mode selection; then the game as a player starts
# it, through the options dialog with its defaults (one easy computer player,
# double buffering) and the mode selection on the mode kept from last time,
# at 640 x 480 and 1024 x 768, with 50 and 2000 units.  Prints each figure
# beside its goal; exits 1 when the paced idle play or a start through the
# dialog misses it.
. "$(dirname "$0")/../tests/e2e/lib.sh" "$1"
GOAL=0.15
SECONDS_MEASURED=5
ticks_per_second=$(getconf CLK_TCK)

# cpu_ticks PID: utime + stime of the process, in clock ticks.
cpu_ticks() { awk '{ sub(/^.*\) /, ""); print $12 + $13 }' "/proc/$1/stat"; }

# measure: the share of a core GAME_PID used over SECONDS_MEASURED.
measure() {
    local a b
    a=$(cpu_ticks "$GAME_PID")
    sleep "$SECONDS_MEASURED"
    b=$(cpu_ticks "$GAME_PID")
    awk -v d=$((b - a)) -v hz="$ticks_per_second" -v s="$SECONDS_MEASURED" 'BEGIN { printf "%.3f", d / hz / s }'
}

# stop_game: Esc, then the closing report's frame rate (empty when none).
stop_game() {
    xdotool key Escape
    for _ in $(seq 100); do kill -0 "$GAME_PID" 2>/dev/null || break; sleep 0.1; done
    kill -9 "$GAME_PID" 2>/dev/null
    wait "$GAME_PID" 2>/dev/null
    GAME_PID=""
    grep -o '= [0-9.]* frames per second' "$SANDBOX/stdout.txt" | awk '{ print $2 }'
}

# play CASE ARGS...: flies idle (or shows the help screen with F1) and reports.
play() {
    local what=$1; shift
    rm -f "$SANDBOX/msg.log"
    start_game -q -nosound "$@"
    wait_for stdout.txt "Initializing units and projectiles..." 60
    sleep 2
    [ "$what" = help ] && { xdotool key F1; sleep 1; }
    local share; share=$(measure)
    local rate; rate=$(stop_game)
    printf '%-34s %s of a core   (%s frames a second)\n' "$what $*:" "$share" "${rate:-?}"
    LAST_SHARE=$share
}

start_x
echo "CPU use of the game over ${SECONDS_MEASURED} s with nothing moving (goal for paced idle play: <= $GOAL of a core)"
play idle
paced=$LAST_SHARE
play idle -fps 0
play help

start_game -nosound
wait_for stdout.txt "Entering the world" 60
sleep 3
share=$(measure)
kill -9 "$GAME_PID" 2>/dev/null; wait "$GAME_PID" 2>/dev/null; GAME_PID=""
printf '%-34s %s of a core\n' "options dialog:" "$share"

start_game -nosound
wait_for stdout.txt "Entering the world" 60
sleep 3
xdotool key Return                 # the options dialog's OK: the mode selection follows
sleep 2
share=$(measure)
kill -9 "$GAME_PID" 2>/dev/null; wait "$GAME_PID" 2>/dev/null; GAME_PID=""
printf '%-34s %s of a core\n' "mode selection:" "$share"

# through_dialog WxH UNITS: the game started through the options dialog (OK
# on its defaults) and the mode selection (Enter on the mode it starts on,
# kept in zarvel2.cfg as chosen last time), flying idle, paced.
MISSED=0
through_dialog() {
    printf 'Bench\nwidth=%s\nheight=%s\ndepth=8\n' "${1%x*}" "${1#*x}" >"$SANDBOX/zarvel2.cfg"
    rm -f "$SANDBOX/msg.log"
    start_game -nosound -units "$2"
    wait_for stdout.txt "Entering the world" 60
    sleep 3
    xdotool key Return      # the options dialog's OK
    sleep 2
    xdotool key Return      # the mode selection, on the kept mode
    wait_for stdout.txt "Initializing units and projectiles..." 60
    sleep 3
    local share; share=$(measure)
    local rate; rate=$(stop_game)
    grep -q "Video mode:     $1x" "$SANDBOX/stdout.txt" || echo "  (the game did not run at $1)"
    local verdict="goal met"
    awk -v p="$share" -v g="$GOAL" 'BEGIN { exit !(p <= g) }' || { verdict="goal MISSED"; MISSED=1; }
    printf '%-34s %s of a core   (%s frames a second; goal <= %s: %s)\n' "dialog defaults, $1, $2 units:" \
        "$share" "${rate:-?}" "$GOAL" "$verdict"
}
through_dialog 640x480 50
through_dialog 640x480 2000
for p in $XPIDS; do kill "$p" 2>/dev/null; done
XPIDS=""
start_x 1024x768
through_dialog 1024x768 50
through_dialog 1024x768 2000

if awk -v p="$paced" -v g="$GOAL" 'BEGIN { exit !(p <= g) }'; then
    echo "paced idle play: $paced <= $GOAL: goal met"
else
    echo "paced idle play: $paced > $GOAL: goal MISSED"
    exit 1
fi
[ "$MISSED" -eq 0 ] || exit 1
