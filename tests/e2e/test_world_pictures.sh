#!/bin/bash
# test_world_pictures.sh -- pictures as a player meets them: an 888-byte LBM
# that claims 46000 x 46000 pixels is refused by "/loadpic" and "/lv" with
# the reason (the game reads no LBM) and costs no memory; a GIF (a kind the
# library does not read) is refused by name; "/lv" with more smoothing passes than a large picture
# may take refuses at once and the game goes on; "/render" of a map wider
# than a PCX picture holds says so and writes no world.pcx.
here=$(cd "$(dirname "$0")" && pwd)
. "$here/lib.sh" "$1"

# the hostile LBM: "FORM", the header chunk (46000 x 46000, 8 planes,
# packed), a palette and a packed body of runs, 888 bytes in all
python3 - "$SANDBOX/evil.lbm" <<'EOF' || fail "no hostile LBM"
import struct, sys
bmhd = struct.pack('>HHhhBBBBHBBHH', 46000, 46000, 0, 0, 8, 0, 1, 0, 0, 1, 1, 46000, 46000)
cmap = bytes(range(256)) * 3
inner = b'ILBM' + b'BMHD' + struct.pack('>I', len(bmhd)) + bmhd + b'CMAP' + struct.pack('>I', 768) + cmap
body_len = 888 - 8 - len(inner) - 8
inner += b'BODY' + struct.pack('>I', body_len) + bytes([0x81, 0x55]) * (body_len // 2)
data = b'FORM' + struct.pack('>I', len(inner)) + inner
assert len(data) == 888, len(data)
open(sys.argv[1], 'wb').write(data)
EOF
cp "$SANDBOX/evil.lbm" "$SANDBOX/evil.gif"
# a 1024 x 1024 grey picture, for the smoothing passes
convert -size 1024x1024 xc:'gray(60%)' -type palette "PCX:$SANDBOX/large.pcx" || fail "no large picture"

# a map 2100 cells wide and 24 high (67,200 pixels across), all land
python3 - "$SANDBOX/wide.map" <<'EOF' || fail "no wide map"
import struct, sys
W, H = 2100, 24
head = bytearray(212)
struct.pack_into('<iii', head, 0, 314159, W, H)
head[12:12 + 9] = b'wide map\0'
head[172:172 + 9] = b'tiles.dat'
open(sys.argv[1], 'wb').write(b'slh.' + bytes(head) + bytes(W * H) + bytes(2 * W * H))
EOF

peak_kb() { awk '/^VmHWM/ {print $2}' "/proc/$GAME_PID/status"; }

start_x
start_game -q -nosound
wait_for stdout.txt "Initializing units and projectiles..." 30
sleep 1
before=$(peak_kb)
type_line "/loadpic evil.lbm"
wait_for msg.log "Couldn't load that file." 10
grep -qF "Refused the picture evil.lbm: the game reads no LBM pictures." "$SANDBOX/msg.log" ||
    fail "the hostile LBM was not refused with its reason: $(tail -3 "$SANDBOX/msg.log")"
type_line "/lv evil.lbm"
wait_for msg.log "Unable to load evil.lbm!" 10
type_line "/loadpic evil.gif"
wait_for msg.log "Refused the picture evil.gif: it is no PCX, BMP or TGA picture." 10
after=$(peak_kb)
[ $(( after - before )) -lt 100000 ] || fail "the refused pictures took $(( after - before )) KB"

type_line "/lv large.pcx 1 255"
wait_for msg.log "Error: a picture of 1024x1024 pixels takes at most 64 smoothing passes." 10
grep -q "All units have been destroyed." "$SANDBOX/msg.log" && fail "a refused import destroyed the units"
type_line "/lv large.pcx 1 8"
wait_for msg.log "All units have been destroyed." 20
kill -0 "$GAME_PID" 2>/dev/null || fail "the game ended"
screenshot smoothed
kill -9 "$GAME_PID"; wait "$GAME_PID" 2>/dev/null; GAME_PID=""

rm -f "$SANDBOX/msg.log"
start_game -q -nosound -units 0 -bases 1 -minibases 0 -map wide.map
wait_for stdout.txt "Initializing units and projectiles..." 30
sleep 1
type_line "/render"
wait_for msg.log "The world is 67200x768 pixels, more than a PCX picture holds (65535 each way): world.pcx was not written." 20
grep -q "Saved the world" "$SANDBOX/msg.log" && fail "a world too wide for a PCX was reported saved"
[ ! -e "$SANDBOX/world.pcx" ] || fail "world.pcx was written"
kill -0 "$GAME_PID" 2>/dev/null || fail "the game ended"
keys Escape
wait_exit 20
[ "$GAME_STATUS" -eq 0 ] || fail "the game ended with status $GAME_STATUS"
echo "PASS: hostile and unknown pictures are refused, smoothing is bounded, a too-wide world is not rendered"
