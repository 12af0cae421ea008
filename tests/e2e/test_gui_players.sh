#!/usr/bin/env bash
# test_gui_players.sh -- the others seen, in a single-player game against
# two computer players: their crafts and main-bases are on the Mini-Map and
# on the overview (F2), each player in a colour of its own (Bot 1 magenta,
# Bot 2 light cyan), and the overview's terrain is in the Mini-Map's colours.
. "$(dirname "$0")/lib.sh" "$1"

MAGENTA="#CF65D7"; CYAN="#A2F3FF"; SEA="#2859BA"; LAND="#419228"
# near NAME COLOUR [GEOMETRY]: pixels of the screenshot (or of a part of it)
# within a few steps of COLOUR
near() {
    convert "$SANDBOX/$1.png" ${3:+-crop "$3" +repage} -fuzz 4% -fill black +opaque "$2" -fill white -opaque "$2" \
        -format "%[fx:round(mean*w*h)]" info:
}
# most NAME COLOUR GEOMETRY...: the most pixels of COLOUR in any of several screenshots
most() {
    local name=$1 colour=$2 geometry=$3 best=0 n i
    for i in 1 2 3 4; do
        n=$(near "$name$i" "$colour" "$geometry")
        [ "$n" -gt "$best" ] && best=$n
    done
    echo "$best"
}

start_x
start_game -q -nosound -bots 2 -seed 5
wait_for stdout.txt "Initializing units and projectiles..." 30
sleep 3
# the crafts blink: four screenshots a blink apart catch their bright half
for i in 1 2 3 4; do screenshot "mini$i"; sleep 0.13; done
MM=100x100+534+374      # the Mini-Map's client area
m=$(most mini "$MAGENTA" $MM); c=$(most mini "$CYAN" $MM)
echo "Mini-Map: $m magenta pixels (Bot 1), $c light cyan (Bot 2)"
# a main-base's mark is 9 pixels, a craft's cross 5
[ "$m" -ge 9 ] || fail "Bot 1's main-base is not on the Mini-Map in its colour ($m pixels)"
[ "$c" -ge 9 ] || fail "Bot 2's main-base is not on the Mini-Map in its colour ($c pixels)"

keys F2
sleep 1
for i in 1 2 3 4; do screenshot "over$i"; sleep 0.13; done
m=$(most over "$MAGENTA" 640x430+0+0); c=$(most over "$CYAN" 640x430+0+0)
sea=$(near over1 "$SEA"); land=$(near over1 "$LAND")
echo "overview: $m magenta pixels, $c light cyan, $sea sea and $land land pixels in the Mini-Map's colours"
# a main-base's frame on the whole screen is some 120 pixels, a craft's bold cross 13
[ "$m" -ge 100 ] || fail "Bot 1's main-base is not framed in its colour on the overview ($m pixels)"
[ "$c" -ge 100 ] || fail "Bot 2's main-base is not framed in its colour on the overview ($c pixels)"
[ $((sea + land)) -gt 150000 ] || fail "the overview is not in the Mini-Map's colours ($sea sea, $land land)"
keys F2
sleep 0.5
keys Escape
wait_exit 20
[ "$GAME_STATUS" -eq 0 ] || fail "Esc ended the game with status $GAME_STATUS"
echo "PASS test_gui_players"
