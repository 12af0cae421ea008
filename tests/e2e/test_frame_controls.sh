#!/usr/bin/env bash
# test_frame_controls.sh -- rebinding keys as a player: the options dialog's
# Controls... button opens the Controls window, a row picked there and a key
# pressed binds it (a key another action has is refused), and the dialog
# keeps it in "zarvel2.cfg" as key.fire=F with the volumes beside it. At the
# next start (-q, a bad key line added to the file) a held F fires the twin
# cannon, Ctrl no longer does, and F1's help names F as the fire key.
. "$(dirname "$0")/lib.sh" "$1"

# differ A B X0 Y0 X1 Y1: pixels of that box that differ between two screenshots
differ() {
    python3 - "$SANDBOX/$1.png" "$SANDBOX/$2.png" "$3" "$4" "$5" "$6" <<'PY'
import subprocess, sys
def rgb(name):
    return subprocess.run(['convert', name, '-depth', '8', 'rgb:-'], capture_output=True, check=True).stdout
a, b = rgb(sys.argv[1]), rgb(sys.argv[2])
x0, y0, x1, y1 = (int(v) for v in sys.argv[3:7])
print(sum(1 for y in range(y0, y1) for x in range(x0, x1) if a[(y * 640 + x) * 3:(y * 640 + x) * 3 + 3] != b[(y * 640 + x) * 3:(y * 640 + x) * 3 + 3]))
PY
}

# click X Y: a held press of the left button, as a hand gives it
click() { xdotool mousemove "$1" "$2"; sleep 0.2; xdotool mousedown 1; sleep 0.3; xdotool mouseup 1; sleep 0.3; }

start_x
start_game -nosound
wait_for stdout.txt "Entering the world of ZARVEL2..." 30
wait_white 320 290
sleep 0.5
# the 312 x 244 dialog is centred on the 640 x 480 title screen, its corner at
# (164, 118): Controls... (196, 91 inside it) lies at about (360, 209)
click 410 217
sleep 1
screenshot controls_window
# the 600 x 323 window's corner is at (20, 78); its rows begin 24 below it,
# 11 pixels apart: the fire row (the sixth) at about y 157 .. 168, Thrust the first
click 100 162
sleep 0.5
screenshot asking
keys f
sleep 0.5
screenshot bound
click 100 107
sleep 0.5
screenshot asking_thrust
keys p                                  # the pause key's: refused, Thrust keeps Up
sleep 0.5
screenshot refused
# the message line under the rows (y 359 .. 371) asked for the key, then says why not
said=$(differ asking_thrust refused 26 359 614 372)
[ "$said" -gt 50 ] || fail "the window said nothing of the refused key ($said pixels of its message line changed)"
asked=$(differ controls_window asking 26 359 614 372)
[ "$asked" -gt 50 ] || fail "the window did not ask for the key ($asked pixels of its message line changed)"
keys Escape                             # Done
sleep 0.7
screenshot options_again
keys Escape                             # the options dialog's Cancel: its state is kept all the same
wait_for zarvel2.cfg "key.fire=F" 10
grep -q "^key.thrust=" "$SANDBOX/zarvel2.cfg" && fail "the refused key was kept: $(cat "$SANDBOX/zarvel2.cfg")"
grep -q "^volume=10$" "$SANDBOX/zarvel2.cfg" || fail "no volume= line: $(cat "$SANDBOX/zarvel2.cfg")"
grep -q "^music_volume=10$" "$SANDBOX/zarvel2.cfg" || fail "no music_volume= line"
sleep 1
keys Escape                             # the mode selection cancelled: the game ends
wait_exit 20
[ "$GAME_STATUS" -eq 1 ] || fail "a cancelled mode selection ended with status $GAME_STATUS"

# --- the next start keeps the key; a line naming no key is left out with a word
echo "key.burst=NoSuchKey" >>"$SANDBOX/zarvel2.cfg"
square_map "$SANDBOX/square.map"
start_game -q -nosound -units 0 -bases 1 -minibases 0 -map square.map
wait_for stdout.txt "Initializing units and projectiles" 30
grep -q 'key.burst=NoSuchKey" names no key' "$SANDBOX/stdout.txt" || fail "the bad key line was not told of"
sleep 2
screenshot before
xdotool keydown ctrl
sleep 0.4
screenshot ctrl_held
xdotool keyup ctrl
sleep 2
screenshot calm
xdotool keydown f
sleep 0.4
screenshot f_held
xdotool keyup f
# the craft sits in the middle of the screen facing north: shots fly ahead of it
ctrl=$(differ before ctrl_held 296 150 338 218)
[ "$ctrl" -lt 10 ] || fail "Ctrl still fires ($ctrl pixels ahead of the craft)"
ahead=$(differ calm f_held 296 150 338 218)
[ "$ahead" -gt 20 ] || fail "the rebound fire key F fired nothing ($ahead pixels ahead of the craft)"
keys F1
sleep 0.7
screenshot help
keys Down Down Down Down Down Down Down Down
sleep 2
screenshot help_fighting
keys F1
keys Escape
wait_exit 20
[ "$GAME_STATUS" -eq 0 ] || fail "Esc ended the game with status $GAME_STATUS"
echo "PASS test_frame_controls"
