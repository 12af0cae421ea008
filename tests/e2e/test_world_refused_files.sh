#!/usr/bin/env bash
# test_world_refused_files.sh -- files that are not what the game expects, as
# a hostile or unlucky player leaves them: a damaged ships.dat or zarvel2.dat
# ends start-up with status 1 and a message naming the file (never a crash);
# a FIFO or a device where the game reads a map, a tile set, the animation
# file, zarvel2.cfg, msg.log, a picture or a recording, or writes its
# recording, is refused with a message naming it, and the game goes on (or
# ends, for a recording to replay or a server's configuration) instead of
# waiting for ever. Every run is
# under `timeout`, so a hang fails the test rather than holding it up.
. "$(dirname "$0")/lib.sh" "$1"
start_x

# --- damaged datafiles: status 1, the file named, no crash
cp "$SANDBOX/ships.dat" "$SANDBOX/ships.good"
cp "$SANDBOX/zarvel2.dat" "$SANDBOX/zarvel2.good"
# damage FILE CASE: writes FILE (ships.dat or zarvel2.dat) damaged as CASE says
damage() {
    python3 - "$SANDBOX/$1" "$SANDBOX/${1%.dat}.good" "$2" "$SANDBOX/ships.good" <<'PY'
import struct, sys
out, good, case, ships = sys.argv[1:]
b = bytearray(open(good, 'rb').read())
assert b[:8] == b'slh.ALL.', 'the test expects a datafile stored plain'

def objects(b):
    """(offset of the type, type, offset of the chunk's sizes) of each outer object"""
    p, found = 12, []
    for _ in range(struct.unpack_from('>I', b, 8)[0]):
        while b[p:p + 4] == b'prop':
            p += 12 + struct.unpack_from('>I', b, p + 8)[0]
        found.append((p, bytes(b[p:p + 4]), p + 4))
        p += 12 + struct.unpack_from('>I', b, p + 4)[0]
    return found

objs = objects(b)
first_of = lambda kind: next(o for o in objs if o[1] == kind)
if case == 'truncated':
    b = b[:len(b) * 2 // 3]
elif case == 'count':
    struct.pack_into('>I', b, 8, 0x7fffffff)
elif case == 'size':
    at = objs[0][2]
    struct.pack_into('>I', b, at, struct.unpack_from('>I', b, at)[0] + 5000)
elif case == 'picture':
    struct.pack_into('>HH', b, objs[0][2] + 10, 4000, 4000)      # bits, then width and height
elif case == 'not_a_ship':
    b[objs[0][0]:objs[0][0] + 4] = b'DATA'       # a walkable file, but no ship in front
elif case == 'font':
    struct.pack_into('>I', b, first_of(b'FONT')[2] + 8 + 9, 0x00ffffff)   # the range's last character
elif case == 'sound':
    struct.pack_into('>I', b, first_of(b'SAMP')[2] + 8 + 4, 0x40000000)  # the sample's length
elif case == 'long_truck':      # the truck's 32 x 12 pixels as one row: a unit 384 pixels long
    struct.pack_into('>HH', b, objs[41][2] + 10, 384, 1)
elif case == 'ships_as_main':
    b = bytearray(open(ships, 'rb').read())
elif case == 'bytes':
    for at in (16, 17, 40, 41, 300):
        b[at] ^= 0xa5
open(out, 'wb').write(b)
PY
}
# refused FILE CASE TEXT: the game started on FILE damaged so ends with status 1 and TEXT
refused() {
    damage "$1" "$2" || fail "could not damage $1 as '$2'"
    (cd "$SANDBOX" && timeout 30 ./zarvel2 -q -nosound >stdout.txt 2>&1)
    status=$?
    cp "$SANDBOX/${1%.dat}.good" "$SANDBOX/$1"
    [ "$status" -eq 1 ] || fail "$1 damaged as '$2' ended start-up with status $status"
    grep -q "^Error loading $1: $3" "$SANDBOX/stdout.txt" ||
        fail "$1 damaged as '$2' did not say why: $(tail -3 "$SANDBOX/stdout.txt")"
    ! grep -qi "segmentation\|double free\|sanitizer\|core dumped" "$SANDBOX/stdout.txt" ||
        fail "$1 damaged as '$2' crashed the game"
}
refused ships.dat truncated "an object runs past the end of the file"
refused ships.dat count "its object count does not fit in the file"
refused ships.dat size "an object runs past the end of the file"
refused ships.dat picture "a picture is larger than its object"
refused ships.dat not_a_ship "object 0 is an object of another kind where the game needs a picture"
refused ships.dat bytes ""
refused zarvel2.dat truncated ""
refused zarvel2.dat font "a font's characters do not fit in its object"
refused zarvel2.dat sound "a sound is longer than its object"
refused zarvel2.dat long_truck "object 41 is a picture of 384 x 1 pixels, where the game draws 1 to 64 a side"
refused zarvel2.dat ships_as_main "it ends after 6 objects, and object 6 is to be a picture"

# --- FIFOs and devices where a file is read: a message, and the game plays on
# plays_on WHAT TEXT ARGS...: the game started with ARGS says TEXT (on its
# standard output or in msg.log), plays, and a SIGTERM ends it with status 0
# (msg.log is read only when it is a plain file: a FIFO would hold grep up)
said() {
    grep -qF -- "$1" "$SANDBOX/stdout.txt" 2>/dev/null && return 0
    [ -f "$SANDBOX/msg.log" ] && grep -qF -- "$1" "$SANDBOX/msg.log"
}
plays_on() {
    local what=$1 text=$2 i
    shift 2
    [ -f "$SANDBOX/msg.log" ] && rm "$SANDBOX/msg.log"
    (cd "$SANDBOX" && exec timeout 60 ./zarvel2 -nosound "$@" >stdout.txt 2>&1) &
    GAME_PID=$!
    for i in $(seq 300); do
        said "$text" && break
        kill -0 "$GAME_PID" 2>/dev/null || fail "$what: the game ended: $(tail -3 "$SANDBOX/stdout.txt")"
        sleep 0.1
    done
    said "$text" || fail "$what: \"$text\" never said"
    wait_for stdout.txt "Initializing units and projectiles..." 30
    sleep 1
    kill -0 "$GAME_PID" 2>/dev/null || fail "$what: the game did not go on"
    kill -TERM "$GAME_PID"
    wait_exit 10
    [ "$GAME_STATUS" -eq 0 ] || fail "$what: SIGTERM ended the game with status $GAME_STATUS"
}
cd "$SANDBOX" || fail "no sandbox"

mkfifo fifo.map
plays_on "a FIFO as the map" "Unable to open fifo.map for reading: it is a FIFO, not a plain file." -q -map fifo

mv tiles.dat tiles.keep && mkfifo tiles.dat
plays_on "a FIFO as the tile set" \
    "Error: Unable to load tile datafile tiles.dat: it is a FIFO, not a plain file." -q
rm tiles.dat && mv tiles.keep tiles.dat

mv tiles.ani tiles.ani.keep && mkfifo tiles.ani
plays_on "a FIFO as the animation file" \
    "Warning: No animation definitions for tiles.ani: it is a FIFO, not a plain file" -q
rm tiles.ani && ln -s /dev/zero tiles.ani
plays_on "/dev/zero as the animation file" \
    "Warning: No animation definitions for tiles.ani: it is a device, not a plain file" -q
rm tiles.ani && mv tiles.ani.keep tiles.ani

rm -f msg.log && mkfifo msg.log
plays_on "a FIFO as msg.log" "No log is kept in msg.log: it is a FIFO, not a plain file." -q
rm -f msg.log

# a FIFO or a device to record into: the game ends at once, as for any
# recording that cannot be made, with status 1 and why
mkfifo fifo.rec
ln -s /dev/null null.rec
for target in fifo.rec null.rec; do
    (timeout 30 ./zarvel2 -q -nosound -record $target >stdout.txt 2>&1)
    status=$?
    [ "$status" -eq 1 ] || fail "recording into $target ended with status $status"
    grep -q "Could not save $target: it is a \(FIFO\|device\), not a plain file" stdout.txt ||
        fail "recording into $target did not say why: $(tail -3 stdout.txt)"
done
[ -p fifo.rec ] && [ -L null.rec ] || fail "a target named by -record was replaced"
[ ! -e fifo.rec.part ] && [ ! -e null.rec.part ] || fail "a refused recording left its .part behind"

# a link to a plain map inside the folder still loads
ln -s islands.map linked.map
plays_on "a link to a map" "Loaded" -q -map linked
grep -q "Unable to open" stdout.txt msg.log && fail "a link to a plain map was refused"

# /loadpic of a FIFO: refused, and the game is still there to say so
mkfifo fifo.pcx
start_game -q -nosound
wait_for stdout.txt "Initializing units and projectiles..." 30
sleep 1
type_line "/loadpic fifo.pcx"
wait_for msg.log "Refused the picture fifo.pcx: it is a FIFO, not a plain file." 10
kill -0 "$GAME_PID" 2>/dev/null || fail "/loadpic of a FIFO ended the game"
kill -TERM "$GAME_PID"; wait_exit 10

# zarvel2.cfg as a FIFO: the settings are the dialog's defaults, the dialog
# and the mode selection come up, the game plays, and nothing is saved in it
mkfifo zarvel2.cfg
start_game -nosound
wait_for stdout.txt "Left out the settings in zarvel2.cfg: it is a FIFO, not a plain file." 30
wait_white 320 290
keys Escape
sleep 1
keys Return
wait_for stdout.txt "Initializing units and projectiles..." 30
sleep 1
kill -0 "$GAME_PID" 2>/dev/null || fail "the game did not go on without zarvel2.cfg"
screenshot fifo_config
kill -TERM "$GAME_PID"; wait_exit 10
[ "$GAME_STATUS" -eq 0 ] || fail "SIGTERM ended the game with status $GAME_STATUS"
grep -q "Could not save zarvel2.cfg: it is a FIFO, not a plain file" stdout.txt ||
    fail "saving the settings into the FIFO was not refused: $(grep zarvel2.cfg stdout.txt)"
[ -p zarvel2.cfg ] || fail "the FIFO zarvel2.cfg was replaced"
rm zarvel2.cfg

# a FIFO as the recording to replay: refused, status 1, at once
(timeout 20 ./zarvel2 -replay fifo.rec -headless >stdout.txt 2>&1)
status=$?
[ "$status" -ne 124 ] || fail "replaying a FIFO hung"
grep -q "Could not open fifo.rec: it is a FIFO, not a plain file." stdout.txt ||
    fail "replaying a FIFO did not say why: $(tail -3 stdout.txt)"
# a FIFO as a dedicated server's configuration: refused with status 78 at once
mkfifo server.cfg
out=$(env -u DISPLAY timeout 20 ./zarvel2 -dedicated -config server.cfg </dev/null 2>&1)
status=$?
[ "$status" -eq 78 ] || fail "a FIFO as the server's configuration ended with status $status"
printf '%s' "$out" | grep -q "The configuration file server.cfg cannot be read: it is a FIFO, not a plain file." ||
    fail "a FIFO as the server's configuration did not say why: $out"
echo "PASS"
