#!/usr/bin/env bash
# test_gui_colours.sh -- at 32 bits per pixel the game looks as it does at 8:
# the pointer over the order window and the unit pictures in it are the same
# pixels in both screenshots, and the Mini-Map keeps its own colours after
# the overview (F2) was shown.
. "$(dirname "$0")/lib.sh" "$1"

# crop NAME W H X Y OUT: a part of a screenshot
crop() { convert "$SANDBOX/$1.png" -crop "${2}x${3}+${4}+${5}" +repage "$SANDBOX/$6.png"; }
# differ A B: pixels that differ between two pictures by more than the 8-bit
# palette's nearest entry to a frame colour (191 grey is 178 there)
differ() { compare -metric AE -fuzz 6% "$SANDBOX/$1.png" "$SANDBOX/$2.png" null: 2>&1 | cut -d' ' -f1; }
# overview_pixels NAME: pixels in the map view's overlay colours for land,
# sea and shore, as the 32-bit screen shows them (the overview drew in them
# once; it shares the Mini-Map's colours now, in a picture of its own, and
# must still leave the Mini-Map's picture alone)
overview_pixels() {
    convert "$SANDBOX/$1.png" -format %c histogram:info:- |
        awk '/#7D4C40|#6161A5|#796555/ { n += $1 } END { print n + 0 }'
}

# outline_on_title NAME: dark pixels where the pointer's tip lies on the
# order window's title bar, whose blue and white have none of their own
outline_on_title() {
    convert "$SANDBOX/$1.png" -crop 12x8+350+40 +repage -format %c histogram:info:- |
        awk '/#040404/ { n += $1 } END { print n + 0 }'
}

start_x

# order_window DEPTH: the order window with the pointer on its title bar,
# once the game has drawn the pointer there and the picture holds still
order_window() {
    start_game -q -nosound -units 0 -depth "$1"
    wait_for stdout.txt "Initializing units and projectiles" 30
    xdotool mousemove 630 10; sleep 0.5
    keys Return
    xdotool mousemove 350 40
    local shown=0
    for try in $(seq 40); do
        sleep 0.25
        screenshot "order_$1"
        # the order window alone, frame to frame (the map round it has bases placed at random)
        crop "order_$1" 160 58 226 32 "window_$1"
        if [ "$(outline_on_title "order_$1")" -gt 5 ] && [ "$try" -gt 1 ] &&
            [ "$(compare -metric AE "$SANDBOX/window_$1.png" "$SANDBOX/before_$1.png" null: 2>&1 | cut -d' ' -f1)" = 0 ]; then
            shown=1
            break
        fi
        cp "$SANDBOX/window_$1.png" "$SANDBOX/before_$1.png"
    done
    [ "$shown" = 1 ] || fail "at $1 bits the pointer never came to rest on the order window's title bar"
}

order_window 8
keys Escape
wait_exit 20
order_window 32
changed=$(differ window_8 window_32)
echo "order window and pointer at 32 bits: $changed pixels unlike 8 bits"
[ "$changed" -lt 20 ] || fail "the order window and the pointer at 32 bits differ from 8 bits in $changed pixels"

# the Mini-Map (client area from (534, 374)) while the radar sweeps on
# after the overview was shown
keys Return
xdotool mousemove 630 10
sleep 1
keys F2
sleep 0.5
keys F2
sleep 4
screenshot minimap_after
crop minimap_after 100 100 534 374 mm_after
strays=$(overview_pixels mm_after)
echo "pixels of the overview's colours in the Mini-Map: $strays"
[ "$strays" -eq 0 ] || fail "the Mini-Map took the overview's colours ($strays pixels)"
keys Escape
wait_exit 20
echo "PASS"
