#!/usr/bin/env bash
# test_frame_options.sh -- the full start as a player: the title, the options
# dialog (a name typed into its edit field, Escape), the mode selection
# (Return); the name is left in "zarvel2.cfg" and comes back next time. The
# dialog's defaults play a match against one easy computer player at 640 x
# 480 with double buffering, and the file keeps the choices; the mode chosen
# is offered again; F4 then Cancel keeps the mode and the game goes on.
. "$(dirname "$0")/lib.sh" "$1"

start_x

start_game -nosound
wait_for stdout.txt "Entering the world of ZARVEL2..." 30
wait_white 320 290
sleep 0.5
screenshot title_dialog
# the 312 x 244 dialog is centred on the 640 x 480 title screen, its corner
# at (164, 118): its edit field (170, 46 inside it) lies at about (334, 164)
xdotool mousemove 360 170 click 1
sleep 0.3
xdotool type --delay 60 "Ann"
sleep 0.3
screenshot named
keys Escape
wait_for zarvel2.cfg "Ann" 10
sleep 1
screenshot mode_selection
# nothing of the taller options dialog shows beneath the mode selection
# (below it, and above it where the dialog's top reached into the picture)
not_plain() {
    convert "$SANDBOX/mode_selection.png" -crop "$1" +repage ppm:- | python3 -c '
import sys
d = sys.stdin.buffer.read().split(maxsplit=4)
px = d[4]
bg = tuple(px[0:3])
print(sum(tuple(px[i:i + 3]) != bg for i in range(0, len(px), 3)))'
}
for crop in 300x14+170+324 320x6+160+115; do
    left=$(not_plain $crop)
    [ "$left" -eq 0 ] || fail "$left pixels of the options dialog show around the mode selection ($crop)"
done
[ "$(head -1 "$SANDBOX/zarvel2.cfg" 2>/dev/null)" = "Ann" ] || fail "zarvel2.cfg holds '$(cat "$SANDBOX/zarvel2.cfg" 2>/dev/null)', not Ann"
keys Return
wait_for stdout.txt "Initializing units and projectiles..." 30
sleep 1
kill -0 "$GAME_PID" 2>/dev/null || fail "the game did not run after the mode selection"
screenshot playing
# F4 then Cancel: the mode the game had is set again and it goes on
keys F4
sleep 1.5
screenshot mode_change
keys Escape
sleep 1.5
kill -0 "$GAME_PID" 2>/dev/null || fail "cancelling F4's mode selection ended the game"
screenshot after_cancel
n=$(compare -metric AE -fuzz 6% "$SANDBOX/mode_change.png" "$SANDBOX/after_cancel.png" null: 2>&1 | cut -d' ' -f1)
[ "$n" -gt 20000 ] || fail "the mode selection stayed on the screen after Cancel ($n pixels changed)"
# a match, not the sandbox: razing the other bases wins it
type_line "/razebases"
wait_for msg.log "Ann wins!" 10
keys Escape
wait_exit 20
[ "$GAME_STATUS" -eq 0 ] || fail "Esc ended the game with status $GAME_STATUS"
grep -q "Video mode:     640x480x8-bit color" "$SANDBOX/stdout.txt" || fail "the mode selection did not start on 640 x 480"
grep -q "Drawing method: Double buffering" "$SANDBOX/stdout.txt" || fail "the dialog's defaults did not draw with double buffering"
want='Ann\nwindowed=0\nrecord=0\nhints=0\nbuffer=1\nnosound=1\njoystick=0\nslide=0\nclassic=0\nbots=1\nskill=1\nwidth=640\nheight=480\ndepth=8\nvolume=10\nmusic_volume=10\n'
[ "$(od -An -c "$SANDBOX/zarvel2.cfg" | tr -d ' \n')" = "$want" ] ||
    fail "zarvel2.cfg is not the name, the boxes (hints off once the match is won), the opponents, the mode and the volumes: $(cat "$SANDBOX/zarvel2.cfg")"

# --- the mode chosen is chosen again: kept as 320 x 240, Enter takes it
sed -i 's/^width=640$/width=320/; s/^height=480$/height=240/' "$SANDBOX/zarvel2.cfg"
start_game -nosound
wait_for stdout.txt "Entering the world of ZARVEL2..." 30
wait_white 320 290
sleep 0.5
keys Return
sleep 1.5
keys Return
wait_for stdout.txt "Initializing units and projectiles..." 30
sleep 1
keys Escape
wait_exit 20
grep -q "Video mode:     320x240x8-bit color" "$SANDBOX/stdout.txt" || fail "the mode selection did not start on the mode kept"

# --- the next start shows the saved name; cancelling the mode selection ends with status 1
start_game -nosound
wait_for stdout.txt "Entering the world of ZARVEL2..." 30
wait_white 320 290
sleep 0.5
keys Escape
sleep 1.5
keys Escape
wait_exit 20
[ "$GAME_STATUS" -eq 1 ] || fail "a cancelled mode selection ended with status $GAME_STATUS"
[ "$(head -1 "$SANDBOX/zarvel2.cfg")" = "Ann" ] || fail "the saved name was lost"
echo "PASS test_frame_options"
