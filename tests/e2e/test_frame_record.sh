#!/usr/bin/env bash
# test_frame_record.sh -- -record: a game played under the virtual X server is
# FILE.part while it runs (readable up to its last flush) and FILE once Esc
# ends it, holding its header and the held key; a name that cannot be made
# ends the start with status 1 and the reason. The closing report ends with
# the world checksum the recording's end holds; a game not recorded has none.
. "$(dirname "$0")/lib.sh" "$1"

# the records of record.h, counted: "passes keys_taken up_toggles end_ms checks end_checksum"
summary() {
    python3 - "$1" <<'PY'
import struct, sys, zlib
d = zlib.decompressobj().decompress(open(sys.argv[1], 'rb').read())
assert d[:8] == b'ZRV2REC\0', 'no header'
i = 10
def text():
    global i
    n = struct.unpack_from('<H', d, i)[0]; i += 2 + n; return d[i - n:i]
text(); i += 4
n = d[i]; i += 1
for _ in range(n): text()
i += 1
if d[i - 1]: text()
n = d[i]; i += 1
for _ in range(n): text(); i += 8
passes = keys = ups = checks = 0; end = -1; sum = 0
while i < len(d):
    t = chr(d[i]); i += 1
    if t == 'P':
        ms, tk, b = struct.unpack_from('<IHB', d, i); i += 7; passes += 1
        i += 4 if b & 1 else 0
        i += 1 if b & 2 else 0
        i += 2 if b & 4 else 0
        i += 1 if b & 8 else 0
        if b & 16:
            c = d[i]; ups += list(d[i + 1:i + 1 + c]).count(84); i += 1 + c
    elif t == 'K': keys += 1; i += 4
    elif t == 'W': i += 1
    elif t == 'N': pass
    elif t == 'J' or t == 'G': i += 4
    elif t == 'X': i += 1
    elif t == 'M': i += 20
    elif t == 'T': i += 8
    elif t == 'F': text(); i += 8
    elif t == 'A': i += 4; text()
    elif t == 'Q':
        i += 4; n = d[i]; i += 1
        for _ in range(n):
            i += 1
            if d[i - 1] & 2: text()
    elif t == 'D': n = struct.unpack_from('<H', d, i)[0]; i += 2; text(); i += n
    elif t == 'C': checks += 1; i += 8
    elif t == 'E': end, sum = struct.unpack_from('<II', d, i); i += 8
    else: sys.exit('unknown record %r' % t)
print(passes, keys, ups, end, checks, '%08x' % sum)
PY
}

out=$(cd "$SANDBOX" && ./zarvel2 -q -record ""); st=$?
[ "$st" -eq 1 ] || fail "an empty -record name ended with status $st"
printf '%s' "$out" | grep -q -- "-record" || fail "no message names -record: $out"

# A file that cannot be made: the game does not go on unrecorded, and says why
# where it was started (not only on a screen that closes at once).
start_x
start_game -q -nosound -record no-such-folder/x.rec
wait_exit 30
[ "$GAME_STATUS" -eq 1 ] || fail "an unmakeable recording ended with status $GAME_STATUS"
grep -q "^Could not save no-such-folder/x.rec" "$SANDBOX/stdout.txt" || fail "no reason on standard output"

# The X server's key repeat sends a held key as releases and presses, which
# a busy machine may hand over apart: the count below is of a hand's one
# press and one release, so this server does not repeat within a minute.
XVFB_EXTRA="-ardelay 60000"
start_x
start_game -q -nosound
wait_for stdout.txt "Initializing units and projectiles..." 30
keys Escape
wait_exit 20
grep -q "World checksum" "$SANDBOX/stdout.txt" && fail "a game not recorded reports a world checksum"

start_game -q -nosound -record game.rec
wait_for stdout.txt "Initializing units and projectiles..." 30
sleep 1
xdotool keydown Up; sleep 1.2; xdotool keyup Up
sleep 4
[ -f "$SANDBOX/game.rec.part" ] || fail "no game.rec.part while the game runs"
[ -f "$SANDBOX/game.rec" ] && fail "game.rec before the game ended"
read -r passes _ ups _ <<<"$(summary "$SANDBOX/game.rec.part")" || fail "game.rec.part does not read"
[ "$passes" -gt 10 ] || fail "the part holds $passes passes after two seconds"
keys Escape
wait_exit 20
[ "$GAME_STATUS" -eq 0 ] || fail "the recorded game ended with status $GAME_STATUS"
[ -f "$SANDBOX/game.rec.part" ] && fail "game.rec.part left behind"
[ -f "$SANDBOX/game.rec" ] || fail "no game.rec after the game"
read -r passes keys ups end checks sum <<<"$(summary "$SANDBOX/game.rec")" || fail "game.rec does not read"
[ "$ups" -eq 2 ] || fail "the up arrow toggled $ups times in the recording (held once: 2)"
[ "$keys" -ge 2 ] || fail "$keys keys taken from the queue (up and Esc at least)"
[ "$end" -gt 2000 ] || fail "the end record says $end ms"
grep -q "The game was recorded in game.rec." "$SANDBOX/stdout.txt" || fail "no word of the recording"
[ "$checks" -ge 1 ] || fail "no world checksum in $end ms of recording"
[ "$(tail -1 "$SANDBOX/stdout.txt")" = "World checksum: $sum" ] || fail "the closing report does not end with the checksum of the recording ($sum)"
size=$(stat -c %s "$SANDBOX/game.rec")
echo "recorded $passes passes, $end ms of play in $size bytes"
echo PASS
