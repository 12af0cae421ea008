#!/bin/bash
# The island map on screen: the view around the craft, the overview of the
# whole island (F2), the world image ("render"), broken maps loaded from the
# console leaving the running game as it was, a picture imported as a map,
# and maps saved and loaded back.
source "$(dirname "$0")/lib.sh" "$1"

# per-mille counts of water, land and shore pixels in a picture, after
# shrinking it: tile colours (blue sea, green grass, sand) or, with "terrain",
# the overview's terrain colours, which are the Mini-Map's
kinds() {
    convert "$1" -sample '480x480>' ppm:- | python3 -c '
import sys
data = sys.stdin.buffer.read()
parts = data.split(maxsplit=4)
w, h, px = int(parts[1]), int(parts[2]), parts[4]
terrain = len(sys.argv) > 1 and sys.argv[1] == "terrain"
near = lambda r, g, b, c: abs(r - c[0]) < 14 and abs(g - c[1]) < 14 and abs(b - c[2]) < 14
water = land = shore = 0
for i in range(0, w * h * 3, 3):
    r, g, b = px[i], px[i + 1], px[i + 2]
    if terrain:
        water += near(r, g, b, (40, 89, 186))
        land += near(r, g, b, (65, 146, 40)) or (g > r + 25 and g > b + 40)   # with its blurred edge
        # a shore cell is one cell wide: the blur leaves it a sandy yellow
        shore += near(r, g, b, (202, 174, 105)) or (r > 130 and g > 130 and b < 100 and r >= g - 10)
    elif b > r + 40 and b > g + 20: water += 1
    elif g > r + 20 and g > b + 20: land += 1
    elif r > 140 and g > 110 and r >= g and g > b + 25: shore += 1
print(water * 1000 // (w * h), land * 1000 // (w * h), shore * 1000 // (w * h))' ${5:-}
}

# each kind at least $2, $3, $4 per mille of the picture $1 (colours $5)
expect_kinds() {
    read -r water land shore < <(kinds "$@")
    echo "$(basename "$1"): water $water, land $land, shore $shore per mille"
    [ "$water" -ge "$2" ] || fail "$(basename "$1"): too little water ($water)"
    [ "$land" -ge "$3" ] || fail "$(basename "$1"): too little land ($land)"
    [ "$shore" -ge "$4" ] || fail "$(basename "$1"): too little shore ($shore)"
}

# broken maps: a plain-signature packfile with a wrong magic, one with a
# short header, and one whose header asks for an absurd size
python3 - "$SANDBOX" <<'PY'
import struct, sys
d = sys.argv[1]
def header(magic, w, h):
    b = struct.pack('<iii', magic, w, h) + b'broken'.ljust(80, b'\0') + b'me'.ljust(80, b'\0')
    return b + b'tiles.dat'.ljust(40, b'\0')
open(d + '/badmagic.map', 'wb').write(b'slh.' + header(271828, 100, 100) + bytes(30000))
open(d + '/short.map', 'wb').write(b'slh.' + header(314159, 100, 100)[:100])
open(d + '/huge.map', 'wb').write(b'slh.' + header(314159, 100000, 100000) + bytes(100))

# a 64 x 48 picture to import: value 0 (water) around a round island of 200
w, h = 64, 48
pcx = bytearray(128)
pcx[0:4] = bytes([10, 5, 1, 8])
struct.pack_into('<HHHHHH', pcx, 4, 0, 0, w - 1, h - 1, 72, 72)
pcx[65] = 1
struct.pack_into('<HH', pcx, 66, w, 1)
for y in range(h):
    for x in range(w):
        v = 200 if (x - 32) ** 2 + (y - 24) ** 2 < 18 ** 2 else 0
        pcx += bytes([0xC1, v])
pcx += bytes([12]) + bytes(i // 4 for i in range(256) for _ in range(3))
open(d + '/island.pcx', 'wb').write(pcx)
PY

start_x
start_game -q -nosound
wait_for stdout.txt "Loaded tile datafile tiles.dat" 20
wait_for msg.log "---Message log opened---" 20
sleep 1.5

# the view around the craft at its home base: land at least
screenshot view
expect_kinds "$SANDBOX/view.png" 0 200 0

# the overview shows the whole island: every kind of cell
keys F2
sleep 1
screenshot overview
expect_kinds "$SANDBOX/overview.png" 300 200 3 terrain
keys F2
sleep 0.5

# broken maps are refused and the world stays
type_line "/loadmap badmagic.map"
wait_for msg.log "Error: badmagic.map is not a valid Zarvel2 map file." 10
type_line "/loadmap short.map"
wait_for msg.log "Opened short.map for reading, but reading failed!" 10
type_line "/loadmap huge.map"
wait_for msg.log "Error: huge.map has an unusable map size of 100000x100000." 10
type_line "/loadmap nothere"
wait_for msg.log "Unable to open nothere.map for reading!" 10
sleep 0.5
kill -0 "$GAME_PID" 2>/dev/null || fail "the game ended after the broken maps"
screenshot after
expect_kinds "$SANDBOX/after.png" 0 200 0

# the whole world as one picture of 32 pixels a cell
type_line "/render"
for _ in $(seq 300); do
    [ -s "$SANDBOX/world.pcx" ] && grep -q "world.pcx" "$SANDBOX/msg.log" 2>/dev/null && break
    sleep 0.1
done
[ -s "$SANDBOX/world.pcx" ] || fail "no world.pcx"
size=$(identify -format '%wx%h' "$SANDBOX/world.pcx")
[ "$size" = "3840x3840" ] || fail "world.pcx is $size, not 3840x3840"
expect_kinds "$SANDBOX/world.pcx" 300 200 5

# a picture imported as a new map, saved and the islands loaded back
type_line "/savemap before"
wait_for msg.log "120x120 map saved from Zarvel2" 10
type_line "/lv island.pcx"
sleep 1
keys F2
sleep 1
screenshot imported
keys F2
expect_kinds "$SANDBOX/imported.png" 150 300 3 terrain
type_line "/savemap imported"
wait_for msg.log "64x48 map saved from Zarvel2" 10
[ -s "$SANDBOX/imported.map" ] || fail "savemap wrote no imported.map"
type_line "/loadmap before"
sleep 1
keys F2
sleep 1
screenshot reloaded
keys F2
expect_kinds "$SANDBOX/reloaded.png" 300 200 3 terrain

keys Escape
wait_exit 20
[ "$GAME_STATUS" -eq 0 ] || fail "exit status $GAME_STATUS"
echo "PASS: the island map, its overview, its world image, broken maps, import, save and load"
