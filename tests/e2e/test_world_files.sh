#!/bin/bash
# test_world_files.sh -- files as a player meets them: "/savemap" onto a full
# disk keeps the old map and says why, "/render" past a file-size limit fails
# at once and the game goes on; a map whose tile set lies outside the game's
# folder starts without it, drawn in its terrain colours.
#
# The full disk is a small tmpfs: mounted here when the test may, else in a
# private mount namespace (the whole test runs again under `unshare -rm`),
# else the game runs under a file-size limit, which fails the same writes.
here=$(cd "$(dirname "$0")" && pwd)
if [ -z "${ZARVEL_SMALL_FS:-}" ]; then
    probe=$(mktemp -d /tmp/zarvel-probe.XXXXXX)
    if mount -t tmpfs -o size=64k tmpfs "$probe" 2>/dev/null; then
        umount "$probe"; rmdir "$probe"
        export ZARVEL_SMALL_FS=mount
    else
        rmdir "$probe"
        if unshare -rm true 2>/dev/null; then
            ZARVEL_SMALL_FS=mount exec unshare -rm bash "$0" "$@"
        fi
        export ZARVEL_SMALL_FS=prlimit
    fi
fi
. "$here/lib.sh" "$1"
SMALL="$SANDBOX/small"
mkdir -p "$SMALL"
if [ "$ZARVEL_SMALL_FS" = mount ]; then
    mount -t tmpfs -o size=64k tmpfs "$SMALL" || fail "the small file system could not be mounted"
    trap 'umount "$SMALL" 2>/dev/null; cleanup' EXIT
fi

# --- a full disk: the old map stays, byte for byte, and still loads
cp "$SANDBOX/islands.map" "$SMALL/old.map"
if [ "$ZARVEL_SMALL_FS" = mount ]; then
    dd if=/dev/zero of="$SMALL/filler" bs=1k 2>/dev/null     # until the disk is full
    limit=""
else
    limit="prlimit --fsize=4096"    # islands.map packs to more than this
fi
start_x
GAME_WRAP=$limit start_game -q -nosound
wait_for stdout.txt "Initializing units and projectiles..." 30
sleep 1
type_line "/savemap small/old"
wait_for msg.log "Could not save small/old.map: " 10
grep -q "Could not save small/old.map: \(No space left on device\|File too large\)" "$SANDBOX/msg.log" ||
    fail "the failure does not say why: $(grep 'Could not save' "$SANDBOX/msg.log")"
grep -q "map saved from Zarvel2$" "$SANDBOX/msg.log" && fail "the failed save was reported as saved"
cmp -s "$SANDBOX/islands.map" "$SMALL/old.map" || fail "the old map was changed by the failed save"
[ "$(ls "$SMALL")" = "$(printf 'filler\nold.map')" ] || [ "$(ls "$SMALL")" = old.map ] ||
    fail "the failed save left files behind: $(ls "$SMALL")"
type_line "/loadmap small/old"
wait_for msg.log "All units have been destroyed." 10
grep -q "Unable to open\|failed while reading" "$SANDBOX/msg.log" && fail "the old map no longer loads"
kill -0 "$GAME_PID" 2>/dev/null || fail "the game ended"
kill -9 "$GAME_PID"; wait "$GAME_PID" 2>/dev/null; GAME_PID=""

# --- "/render" past a file-size limit: the write fails at once (no signal
# kills the game, no retries hang it) and the old picture stays
echo "an old picture" > "$SANDBOX/world.pcx"
GAME_WRAP="prlimit --fsize=200000" start_game -q -nosound
wait_for stdout.txt "Initializing units and projectiles..." 30
sleep 1
type_line "/render"
wait_for msg.log "Could not save world.pcx: File too large" 20
grep -q "Saved the world" "$SANDBOX/msg.log" && fail "the cut picture was reported as saved"
[ "$(cat "$SANDBOX/world.pcx")" = "an old picture" ] || fail "the old world.pcx was changed"
kill -0 "$GAME_PID" 2>/dev/null || fail "the game ended under the file-size limit"
kill -9 "$GAME_PID"; wait "$GAME_PID" 2>/dev/null; GAME_PID=""

# --- a map naming a tile set outside the game's folder (a real one, so a
# load would show); the map is a chequerboard of sea and land, 10 cells a square
OUTSIDE=$(mktemp -d /tmp/zarvel-far.XXXXXX)
trap 'umount "$SMALL" 2>/dev/null; rm -rf "$OUTSIDE"; cleanup' EXIT
cp "$SANDBOX/tiles.dat" "$OUTSIDE/tiles.dat"
far="../$(basename "$OUTSIDE")/tiles.dat"
python3 - "$SANDBOX/far.map" "$far" <<'EOF'
import struct, sys
W = H = 60
head = bytearray(212)
struct.pack_into('<iii', head, 0, 314159, W, H)
head[12:12 + 8] = b'far map\0'
name = sys.argv[2].encode()
head[172:172 + len(name)] = name
terrain = bytes(1 if (x // 10 + y // 10) % 2 == 0 else 0 for y in range(H) for x in range(W))
open(sys.argv[1], 'wb').write(b'slh.' + bytes(head) + terrain + bytes(2 * W * H))
EOF
rm -f "$SANDBOX/msg.log"
start_game -q -nosound -units 0 -bases 1 -minibases 0 -map far.map
wait_for stdout.txt "Initializing units and projectiles..." 30
grep -qF "Refused the tile set \"$far\" named by far.map" "$SANDBOX/stdout.txt" ||
    fail "no message about the refused tile set"
grep -q "Loaded tile datafile" "$SANDBOX/stdout.txt" && fail "the tile set outside the folder was loaded"
sleep 1
# fly about so that a view left uncleared would smear, then look
xdotool keydown Up; sleep 1; xdotool keyup Up
xdotool keydown Left; sleep 0.6; xdotool keyup Left
sleep 0.5
screenshot far
kill -0 "$GAME_PID" 2>/dev/null || fail "the game ended"
# the two terrain colours of the overview (through the game palette, within a
# few steps) cover most of the screen
python3 - "$SANDBOX/far.png" <<'EOF' || fail "the view is not drawn in its terrain colours"
import subprocess, sys
out = subprocess.run(['convert', sys.argv[1], '-format', '%c', 'histogram:info:-'],
                     capture_output=True, text=True).stdout
near = {'water': (97, 97, 165), 'land': (125, 76, 64)}
count = {k: 0 for k in near}
total = 0
for line in out.splitlines():
    n, rest = line.split(':', 1)
    rgb = rest.split('(')[1].split(')')[0].split(',')[:3]
    rgb = [int(float(v)) for v in rgb]
    total += int(n)
    for k, c in near.items():
        if all(abs(a - b) <= 24 for a, b in zip(rgb, c)):
            count[k] += int(n)
print(count, total)
sys.exit(0 if count['water'] > total // 10 and count['land'] > total // 10 and
         count['water'] + count['land'] > total // 2 else 1)
EOF
echo "PASS"
