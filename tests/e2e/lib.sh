# lib.sh -- helpers for the end-to-end tests: a private copy of the run
# folder, a private virtual X server, the game started in it, and waiting
# for what it writes.  Source it with the run folder as $1.
set -u
RUN_DIR=$(cd "$1" && pwd)
SANDBOX=$(mktemp -d /tmp/zarvel-e2e.XXXXXX)
cp -r "$RUN_DIR"/. "$SANDBOX"/
rm -f "$SANDBOX"/msg.log "$SANDBOX"/zarvel2.cfg "$SANDBOX"/dump.pcx "$SANDBOX"/world.pcx
XPIDS=""
GAME_PID=""

cleanup() {
    [ -n "$GAME_PID" ] && kill -9 "$GAME_PID" 2>/dev/null
    for p in $XPIDS; do kill "$p" 2>/dev/null; done
    [ -n "${KEEP_SANDBOX:-}" ] || rm -rf "$SANDBOX"
}
trap cleanup EXIT

fail() { echo "FAIL: $*"; [ -f "$SANDBOX/stdout.txt" ] && tail -20 "$SANDBOX/stdout.txt"; exit 1; }

# start_x [WxH]: a new virtual X server, of the game's size unless told; sets DISPLAY.
# Its display number is one no other test on the machine holds (a lock kept
# open while the test and its server run): an X server left to find a free
# number itself takes the lowest one its own network namespace has free, so
# the network tests' servers would share numbers, and with them the file a
# server compiles its keyboard map into, which one of them then fails on.
# It never resets: by default an X server starts afresh when its last client
# leaves (a game that quits, a screenshot taken between games), and a client
# that connects meanwhile may be refused or never answered.
X_LOCKS=/tmp/zarvel-x-displays
start_x() {
    local f n fd
    f=$(mktemp)
    mkdir -p "$X_LOCKS" 2>/dev/null; chmod 1777 "$X_LOCKS" 2>/dev/null
    for n in $(seq 1000 1999); do
        exec {fd}>>"$X_LOCKS/$n.lock" || continue
        if flock -n "$fd" && [ ! -e "/tmp/.X$n-lock" ] && [ ! -e "/tmp/.X11-unix/X$n" ]; then
            break
        fi
        exec {fd}>&-
        n=""
    done
    [ -n "$n" ] || fail "no display number free for a virtual X server"
    # shellcheck disable=SC2086
    Xvfb ":$n" -displayfd 3 -screen 0 "${1:-640x480}x24" -nolisten tcp -noreset ${XVFB_EXTRA:-} 3>"$f" 2>"$f.err" &
    XPIDS="$XPIDS $!"
    for _ in $(seq 300); do [ -s "$f" ] && break; sleep 0.1; done
    if [ ! -s "$f" ]; then
        cat "$f.err"; rm -f "$f" "$f.err"
        fail "the virtual X server did not start"
    fi
    export DISPLAY=":$n"
    rm -f "$f" "$f.err"
}

# start_game ARGS...: runs ./zarvel2 in the sandbox; stdout to stdout.txt;
# $GAME_WRAP, when set, is a command to run it under (prlimit, say).
# Returns once the game has entered its world or ended; a game that does
# neither within 60 seconds hangs starting up, and the test fails with what
# it printed (a run that hangs is a fault to find, never one to start again).
start_game() {
    (cd "$SANDBOX" && exec ${GAME_WRAP:-} ./zarvel2 "$@" >stdout.txt 2>&1) &
    GAME_PID=$!
    for _ in $(seq 600); do
        grep -q "Entering the world" "$SANDBOX/stdout.txt" 2>/dev/null && return 0
        kill -0 "$GAME_PID" 2>/dev/null || return 0
        sleep 0.1
    done
    start_hang_report
    fail "the game made no progress starting up in 60 seconds"
}

# start_hang_report: where each thread of a game that hangs starting up is, on stdout.
start_hang_report() {
    command -v gdb >/dev/null || return 0
    echo "the game's threads as it hangs:"
    gdb -p "$GAME_PID" -batch -ex "thread apply all bt" 2>/dev/null | grep -E '^(Thread|#)' | head -60
}

# wait_for FILE TEXT [SECONDS]: until FILE (in the sandbox) contains TEXT.
wait_for() {
    local n=$(( ${3:-20} * 10 ))
    for _ in $(seq "$n"); do
        grep -qF -- "$2" "$SANDBOX/$1" 2>/dev/null && return 0
        sleep 0.1
    done
    fail "\"$2\" never appeared in $1"
}

# wait_exit [SECONDS]: waits for the game to end; sets GAME_STATUS.
wait_exit() {
    local n=$(( ${1:-20} * 10 ))
    for _ in $(seq "$n"); do
        if ! kill -0 "$GAME_PID" 2>/dev/null; then
            wait "$GAME_PID"; GAME_STATUS=$?; GAME_PID=""; return 0
        fi
        sleep 0.1
    done
    fail "the game did not end"
}

# keys NAME...: xdotool key names sent one after another.
keys() { for k in "$@"; do xdotool key "$k"; sleep 0.15; done; }

# type_line TEXT: opens the console with T, types TEXT and Enter.
type_line() { keys t; xdotool type --delay 40 "$1"; sleep 0.1; keys Return; }

# screenshot NAME: the whole virtual screen as NAME.png in the sandbox.
screenshot() { import -window root "$SANDBOX/$1.png"; }
# wait_white X Y: until that screen pixel is white (a dialog is up)
wait_white() {
    for _ in $(seq 100); do
        import -window root -crop "1x1+$1+$2" txt:- 2>/dev/null | grep -qi "#FFFFFF" && return 0
        sleep 0.2
    done
    fail "no dialog at ($1, $2)"
}

# square_map FILE: a 40 x 40 sea with an island of 8 x 8 cells (10 to 17),
# which has room for one main-base only, at (11, 11).
square_map() {
    python3 - "$1" <<'PY'
import struct, sys
W = H = 40
head = bytearray(212)
struct.pack_into('<iii', head, 0, 314159, W, H)
head[12:12 + 20] = b'40x40 small island'.ljust(20, b'\0')
head[172:172 + 9] = b'tiles.dat'
terrain, tiles = bytearray(), bytearray()
for y in range(H):
    for x in range(W):
        land = 10 <= x < 18 and 10 <= y < 18
        terrain.append(1 if land else 0)
        tiles += struct.pack('<H', 26 if land else 0)
open(sys.argv[1], 'wb').write(b'slh.' + bytes(head) + bytes(terrain) + bytes(tiles))
PY
}

# gold_pixels FILE GEOMETRY: pixels of the result screen's and the watch
# line's gold (240, 210, 80) in that part of the picture
gold_pixels() {
    convert "$1" -crop "$2" +repage -fuzz 8% -fill black +opaque "#F0D250" -fill white -opaque "#F0D250" \
        -format "%[fx:round(mean*w*h)]" info:
}
# gold_line FILE GEOMETRY MIN WHAT: more than MIN gold pixels there, else the test fails for want of WHAT
gold_line() {
    local n; n=$(gold_pixels "$1" "$2")
    echo "$4: $n gold pixels"
    [ "$n" -gt "$3" ] || fail "no $4 ($n gold pixels)"
}
# dark_strip FILE GEOMETRY: 1 when nearly all of that part of the picture is black
dark_strip() {
    convert "$1" -crop "$2" +repage -fuzz 7% -fill white -opaque black -fill black +opaque white \
        -format "%[fx:mean>0.9?1:0]" info:
}
