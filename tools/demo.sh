#!/usr/bin/env bash
# demo.sh RUN_DIR -- a short scripted session of zarvel2 under a private
# virtual X server, for machines without a display. It plays the game as a
# player would (the title and options dialog, flight, shooting, bases, a unit
# carried and ordered, the windows, the editor, the overview, the help screen,
# console commands, a short game against a computer player) and saves a
# screenshot of each step, plus a contact sheet of them all, in RUN_DIR/demo/.
set -u
RUN_DIR=$(cd "${1:-build/run}" && pwd)
OUT="$RUN_DIR/demo"
mkdir -p "$OUT"
rm -f "$OUT"/*.png
WORK=$(mktemp -d /tmp/zarvel-demo.XXXXXX)
cp -r "$RUN_DIR"/. "$WORK"/
rm -rf "$WORK/demo" "$WORK/msg.log" "$WORK/zarvel2.cfg"
XPID=""
GAME=""
finish() {
    [ -n "$GAME" ] && kill "$GAME" 2>/dev/null
    [ -n "$XPID" ] && kill "$XPID" 2>/dev/null
    rm -rf "$WORK"
}
trap finish EXIT

for tool in Xvfb xdotool import montage; do
    command -v "$tool" >/dev/null || { echo "demo: $tool is missing (run tools/install_deps.sh)"; exit 1; }
done

f=$(mktemp)
Xvfb -displayfd 3 -screen 0 640x480x24 -nolisten tcp -noreset 3>"$f" 2>/dev/null &
XPID=$!
for _ in $(seq 100); do [ -s "$f" ] && break; sleep 0.1; done
export DISPLAY=":$(head -1 "$f")"
rm -f "$f"

n=0
shot() {
    n=$((n + 1))
    local name; name=$(printf "%02d-%s" "$n" "$1")
    import -window root "$OUT/$name.png"
    echo "  $name: $2"
}
key() { for k in "$@"; do xdotool key "$k"; sleep 0.2; done; }
hold() { xdotool keydown "$1"; sleep "$2"; xdotool keyup "$1"; sleep 0.2; }
say() { key t; xdotool type --delay 30 "$1"; sleep 0.1; key Return; sleep 0.4; }
start() {
    (cd "$WORK" && exec ./zarvel2 "$@" >>"$WORK/stdout.txt" 2>&1) &
    GAME=$!
    for _ in $(seq 300); do
        grep -q "${WAIT_TEXT:-Initializing units and projectiles}" "$WORK/stdout.txt" 2>/dev/null && break
        kill -0 "$GAME" 2>/dev/null || { echo "demo: the game stopped:"; tail -5 "$WORK/stdout.txt"; exit 1; }
        sleep 0.1
    done
    sleep 1.5
}
stop() {
    key Escape
    for _ in $(seq 100); do kill -0 "$GAME" 2>/dev/null || break; sleep 0.1; done
    GAME=""
}

echo "Playing a scripted session; screenshots go to $OUT"

# The title, the options dialog and the mode selection
WAIT_TEXT="Entering the world" start -nosound
shot title "the title and the options dialog"
xdotool mousemove 360 208 click 1
sleep 0.2
xdotool type --delay 50 "Pilot"
sleep 0.3
shot options "a name typed into the options dialog"
key Escape
sleep 0.8
shot modes "the mode selection"
key Escape
for _ in $(seq 50); do kill -0 "$GAME" 2>/dev/null || break; sleep 0.1; done
GAME=""
: >"$WORK/stdout.txt"

# The game itself
WAIT_TEXT="" start -q -nosound
shot home "the craft on its home base, the HUD and the Mini-Map"
hold Up 1.2
shot flight "flying north with the up arrow"
hold Left 0.4
hold Up 1.0
xdotool keydown Up keydown ctrl; sleep 0.6
shot cannon "the twin cannon firing in flight"
xdotool keyup ctrl keyup Up; sleep 0.3
xdotool keydown alt; sleep 0.15
shot burst "the ring burst"
xdotool keyup alt; sleep 1.0
key grave
sleep 0.5
shot radar "backquote: the whole map on the Mini-Map"
key F10
sleep 0.3
key space
sleep 0.3
shot carried "a tank made with F10 and picked up with the space bar"
xdotool key alt+t
sleep 0.5
hold Right 0.3
hold Up 0.8
key space
sleep 0.3
shot dropped "the tank ordered to travel and dropped again"
key Return
sleep 0.5
shot orders "Enter: the order window for buying units"
key Return
key e
sleep 0.5
shot editor "E: the map editor's windows"
key e
say "/killwindows"
key F2
sleep 0.6
shot overview "F2: the overview map"
key F2
key F1
sleep 0.6
shot help "F1: the help text"
key F1
key d
sleep 0.4
shot debug "D: the debug read-outs"
key d
say "/grid"
say "/tt"
sleep 0.3
shot grid "/grid and /tt: the tile grid and the terrain types"
say "/grid"
say "/tt"
say "/numunits"
say "Hello from the demo, 100% scripted"
sleep 0.4
shot console "console messages: a unit count and a chat line"
key KP_Multiply
sleep 0.3
stop
echo "  the game ended: $(grep -c . "$WORK/msg.log") lines in its message log"

# A short game against a computer player, won from the console
: >"$WORK/stdout.txt"
start -q -nosound -bots 1 -seed 3
sleep 6
key grave
sleep 0.5
shot bot "-bots 1: Bot 1 listed above the gauges, its craft out on the Mini-Map"
say "/razebases"
sleep 1
shot result "the game won: the result screen (Enter: a new game, Esc: quit)"
stop

montage "$OUT"/[0-9]*.png -tile 4x -geometry 320x240+4+4 -background '#202020' "$OUT/contact.png" 2>/dev/null &&
    echo "Contact sheet: $OUT/contact.png"
