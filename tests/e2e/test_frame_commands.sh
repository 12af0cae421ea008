#!/usr/bin/env bash
# test_frame_commands.sh -- console commands typed as a player: a saved map
# loaded back, the world image, a picture imported as a new island map, the
# screenshot command, and the unit count before and after destroying them all.
. "$(dirname "$0")/lib.sh" "$1"
IM=/usr/bin/convert
[ -x "$IM" ] || IM=convert

# differ A B: how many pixels of two screenshots differ
differ() { compare -metric AE "$SANDBOX/$1.png" "$SANDBOX/$2.png" null: 2>&1 | cut -d' ' -f1; }

# an island picture: white land on black water
"$IM" -size 60x60 xc:black -fill white -draw "circle 30,30 30,8" -draw "circle 12,14 12,6" -alpha off -type TrueColor "PCX:$SANDBOX/isle.pcx"

start_x
start_game -q -nosound
wait_for stdout.txt "Initializing units and projectiles..." 30
sleep 1
screenshot start

# --- the unit count, then none after /killunits
type_line "/numunits"
wait_for msg.log "Number of units in existence: " 10
# 50 were placed; units that start near enemies may already have fought
n=$(grep -m1 "Number of units in existence: " "$SANDBOX/msg.log" | grep -o '[0-9]*$')
[ "$n" -ge 40 ] && [ "$n" -le 50 ] || fail "/numunits reported $n units"
type_line "/killunits"
type_line "/numunits"
wait_for msg.log "Number of units in existence: 0" 10
grep -q "/numunits\|/killunits" "$SANDBOX/msg.log" && fail "typed commands were logged"

# --- save the map, change it, load it back
type_line "/savemap test"
sleep 0.5
[ -s "$SANDBOX/test.map" ] || fail "/savemap test wrote no test.map"
cp "$SANDBOX/test.map" "$SANDBOX/saved.map"
type_line "/invert"
wait_for msg.log "Terrain inverted." 10
sleep 0.5
screenshot inverted
[ "$(differ start inverted)" -gt 20000 ] || fail "/invert did not change the view"
type_line "/loadmap test"
wait_for msg.log "All units have been destroyed." 10
sleep 0.5
screenshot reloaded
[ "$(differ inverted reloaded)" -gt 20000 ] || fail "/loadmap test did not bring the saved map back"
type_line "/savemap again"
sleep 0.5
cmp -s "$SANDBOX/again.map" "$SANDBOX/saved.map" || fail "the map did not survive a save and a load"

# --- the world image
type_line "/render"
wait_for msg.log "Saved the world as world.pcx" 30
size=$(identify -format "%wx%h" "$SANDBOX/world.pcx")
grep -q "Saved the world as world.pcx ($size pixels)" "$SANDBOX/msg.log" || fail "world.pcx is $size"
[ "$size" != "0x0" ] || fail "world.pcx is empty"

# --- a picture as a new island map
type_line "/lv isle.pcx"
changed=0
for _ in $(seq 20); do          # a loaded machine may take a while over the import
    sleep 0.5
    screenshot vista
    changed=$(differ reloaded vista)
    [ "$changed" -gt 20000 ] && break
done
[ "$changed" -gt 20000 ] || fail "/lv did not change the view"
type_line "/ss"
wait_for msg.log "Screen shot taken." 10
sleep 0.5
[ -s "$SANDBOX/dump.pcx" ] || fail "/ss wrote no dump.pcx"
[ "$(identify -format "%wx%h" "$SANDBOX/dump.pcx")" = "640x480" ] || fail "dump.pcx is not 640x480"
rm -f "$SANDBOX/world.pcx"
type_line "/render"
wait_for msg.log "Saved the world as world.pcx (1920x1920 pixels)." 30

# --- a wrong word count does nothing; an unknown command neither
type_line "/numunits now"
type_line "/nosuchcommand"
sleep 0.5
[ "$(grep -c "Number of units in existence" "$SANDBOX/msg.log")" -eq 2 ] || fail "/numunits now did something"
keys Escape
wait_exit 20
[ "$GAME_STATUS" -eq 0 ] || fail "Esc ended the game with status $GAME_STATUS"
echo "PASS test_frame_commands"
