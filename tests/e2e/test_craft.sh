#!/usr/bin/env bash
# test_craft.sh -- as a player: the HUD at the bottom left and the frame rate at
# the top right of a 640 x 480 screen, the quick help on H until a key, the up
# arrow flies the craft (the debug overlay's position line changes while it is
# held and not otherwise), and a
# self-destructed craft dies, is reported, flies home and respawns; with
# classic steering the right arrow turns the craft and flies it east.
. "$(dirname "$0")/lib.sh" "$1"
IM=/usr/bin/convert
[ -x "$IM" ] || IM=convert

# pixel NAME X Y: "r g b" of one pixel of a screenshot
pixel() {
    "$IM" "$SANDBOX/$1.png" -crop "1x1+$2+$3" +repage -depth 8 txt:- | tail -1 |
        sed -E 's/^[^(]*\(([0-9]+),([0-9]+),([0-9]+).*/\1 \2 \3/'
}

# near R G B r g b: the two colours differ by at most 40 in each channel
near() { local d; for d in $(( $1 - $4 )) $(( $2 - $5 )) $(( $3 - $6 )); do [ "${d#-}" -le 40 ] || return 1; done; }

# expect_colour NAME X Y R G B WHAT
expect_colour() {
    local got; got=$(pixel "$1" "$2" "$3")
    # shellcheck disable=SC2086
    near $4 $5 $6 $got || fail "$7: pixel ($2,$3) of $1 is ($got), not near ($4 $5 $6)"
}

# text_mask NAME X Y W H OUT: only the pixels of the HUD's text colour in a
# region, as raw bytes, so the map scrolling behind the text does not count
text_mask() {
    "$IM" "$SANDBOX/$1.png" -crop "$4x$5+$2+$3" +repage -fuzz 6% -fill black +opaque "rgb(223,207,239)" \
        -fill white -opaque "rgb(223,207,239)" -depth 8 "gray:$SANDBOX/$6"
}

lit() { tr -d '\000' <"$SANDBOX/$1" | wc -c; }

start_x
start_game -q -nosound
wait_for stdout.txt "Entering the world" 30
sleep 2

# --- the HUD at rest: full health and fuel, home-base bar, frame rate
screenshot hud
expect_colour hud 50 467 190 56 64 "health bar"
expect_colour hud 99 467 190 56 64 "health bar at full length"
expect_colour hud 50 476 255 178 32 "fuel bar (amber)"
expect_colour hud 100 467 255 255 255 "health bar frame"
expect_colour hud 100 458 255 255 255 "home-base bar frame"
text_mask hud 560 0 80 8 fps.mask
[ "$(lit fps.mask)" -gt 10 ] || fail "no frame rate at the top right"
text_mask hud 0 0 80 8 left.mask
[ "$(lit left.mask)" -eq 0 ] || fail "the frame rate is not right-aligned"
text_mask hud 102 456 120 8 funds.mask
[ "$(lit funds.mask)" -gt 5 ] || fail "no funds beside the bars"
text_mask hud 102 465 160 8 score.mask
[ "$(lit score.mask)" -gt 5 ] || fail "no score line beside the bars"

# --- the debug overlay's position line: still while standing, moves when flying
keys d
sleep 1
screenshot still1
sleep 1
screenshot still2
text_mask still1 0 68 300 8 pos1.mask
text_mask still2 0 68 300 8 pos2.mask
[ "$(lit pos1.mask)" -gt 20 ] || fail "no position line in the debug overlay"
cmp -s "$SANDBOX/pos1.mask" "$SANDBOX/pos2.mask" || fail "the position changed with no key held"
xdotool keydown Up
sleep 1.5
xdotool keyup Up
sleep 0.3
screenshot flown
text_mask flown 0 68 300 8 pos3.mask
cmp -s "$SANDBOX/pos1.mask" "$SANDBOX/pos3.mask" && fail "holding the up arrow did not move the craft"
keys d

# --- the quick help: H shows the key summary over the picture until a key
keys h
sleep 0.5
screenshot quickhelp
text_mask quickhelp 90 64 200 10 qh.mask
[ "$(lit qh.mask)" -gt 40 ] || fail "H shows no quick help title"
text_mask quickhelp 32 220 200 10 qh2.mask
[ "$(lit qh2.mask)" -gt 40 ] || fail "H shows no quick help lines"
keys x
sleep 0.5
screenshot afterhelp
text_mask afterhelp 32 220 200 10 qh3.mask
[ "$(lit qh3.mask)" -eq 0 ] || fail "the quick help stayed after a key"

# --- death, report, the trip home and the respawn
type_line "/selfdestruct"
sleep 1
screenshot dying
# shellcheck disable=SC2046
near 190 56 64 $(pixel dying 50 467) && fail "the wreck still shows health"
wait_for msg.log "You have been killed by a unit!" 10
sleep 6
screenshot respawned
expect_colour respawned 99 467 190 56 64 "health bar after the respawn"
expect_colour respawned 99 476 255 178 32 "fuel bar after the respawn"

keys Escape
wait_exit 20
[ "$GAME_STATUS" -eq 0 ] || fail "Esc ended the game with status $GAME_STATUS"

# --- classic steering: the right arrow turns the craft east and flies it there
start_game -q -nosound -classic
wait_for stdout.txt "Entering the world" 30
sleep 1
keys d
sleep 0.5
screenshot classic1
xdotool keydown Right
sleep 1.5
xdotool keyup Right
sleep 0.3
screenshot classic2
text_mask classic1 0 68 300 8 c1.mask
text_mask classic2 0 68 300 8 c2.mask
cmp -s "$SANDBOX/c1.mask" "$SANDBOX/c2.mask" && fail "classic steering: the right arrow did not move the craft"
text_mask classic1 218 98 60 8 dir1.mask
text_mask classic2 218 98 60 8 dir2.mask
cmp -s "$SANDBOX/dir1.mask" "$SANDBOX/dir2.mask" && fail "classic steering: the craft did not turn"
keys d
keys Escape
wait_exit 20
[ "$GAME_STATUS" -eq 0 ] || fail "Esc ended the classic game with status $GAME_STATUS"
echo "PASS: craft and HUD"
