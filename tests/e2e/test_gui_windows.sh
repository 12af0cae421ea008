#!/usr/bin/env bash
# test_gui_windows.sh -- the in-game windows with a real mouse: the Mini-Map's
# radar sweeping out from the home base, buying a truck through the order
# window, a click on a unit opening its window, and painting the map from the
# editor's tile sheet.
. "$(dirname "$0")/lib.sh" "$1"

# crop NAME W H X Y OUT: a part of a screenshot
crop() { convert "$SANDBOX/$1.png" -crop "${2}x${3}+${4}+${5}" +repage "$SANDBOX/$6.png"; }
# lit NAME: pixels of a picture that are not black
lit() { convert "$SANDBOX/$1.png" -fill white +opaque black -fill black -opaque black -format "%[fx:int(mean*w*h+0.5)]" info:; }
# differ A B: pixels that differ between two pictures of one size
differ() { compare -metric AE "$SANDBOX/$1.png" "$SANDBOX/$2.png" null: 2>&1 | cut -d' ' -f1; }
# click_at X Y: a press held for a few frames (a bare click can fall between two frames)
click_at() { xdotool mousemove "$1" "$2"; sleep 0.2; xdotool mousedown 1; sleep 0.15; xdotool mouseup 1; sleep 0.4; }
park_mouse() { xdotool mousemove 630 10; sleep 0.4; }
# hold_key NAME: a key held for a few frames (the space bar is read as a state)
hold_key() { xdotool keydown "$1"; sleep 0.25; xdotool keyup "$1"; sleep 0.3; }

start_x
start_game -q -nosound -units 0 -seed 5   # one start: the painted spot holds other tiles than those picked
wait_for stdout.txt "Initializing units and projectiles" 30
park_mouse
sleep 0.5

# 1. The Mini-Map (client area from (534, 374)) fills in as the radar sweeps.
screenshot early
sleep 4
screenshot late
crop early 100 100 534 374 mm_early
crop late 100 100 534 374 mm_late
early=$(lit mm_early); late=$(lit mm_late)
echo "mini-map lit pixels: $early then $late"
[ "$late" -gt $((early + 200)) ] || fail "the radar did not sweep the Mini-Map ($early then $late lit pixels)"

# M hides the windows (the map shows where the Mini-Map was) and shows them again.
keys m
sleep 0.3
screenshot hidden
keys m
sleep 0.3
screenshot shown
crop hidden 100 100 534 374 mm_hidden
crop shown 100 100 534 374 mm_shown
[ "$(differ mm_shown mm_hidden)" -gt 3000 ] || fail "M did not hide the Mini-Map"
[ "$(lit mm_shown)" -gt $((late / 2)) ] || fail "M did not bring the Mini-Map back"

# 2. Funds for a truck (the backquote key adds 100), then Enter and a click on
#    the truck, the first picture of the order window.
keys grave grave grave grave
sleep 0.3
keys Return
sleep 0.5
park_mouse
screenshot order_open
crop order_open 200 14 226 36 title_idle
# the order window's client area starts at (232, 51); the truck at x = 246
click_at 252 59
park_mouse
screenshot order_bought
crop order_bought 200 14 226 36 title_bought
[ "$(differ title_idle title_bought)" -gt 30 ] || fail "the order window's title did not change after buying"
wait_for msg.log "A Truck is ready and waiting to be picked up" 15
sleep 0.5
screenshot order_ready
crop order_ready 200 14 226 36 title_ready
[ "$(differ title_bought title_ready)" -gt 30 ] || fail "the order window's title did not change when the truck was ready"
grep -q "Insufficient funds" "$SANDBOX/msg.log" && fail "the truck was refused"

# 3. Collect the truck at the home base (the craft starts on it), fly north
#    off the base, drop it, and click where the craft is: the truck's window
#    opens.  Where the ground north of the base is not land the drop is
#    refused, so the craft flies on and tries again.
keys Return                 # closes the order window
hold_key space
opened=0
for attempt in 1 2 3; do
    [ "$attempt" -gt 1 ] && keys bracketright bracketright bracketright bracketright bracketright
    xdotool keydown Up; sleep 0.8; xdotool keyup Up
    sleep 1
    # the craft glides on at its speed: a speed limit of 0 stops it, so the
    # view stands still while the truck is dropped and clicked
    keys minus minus minus minus minus minus
    sleep 0.5
    hold_key space
    sleep 0.5
    for spot in "313 241" "281 241" "345 241" "313 209" "313 273"; do
        park_mouse
        screenshot before_unit
        sleep 0.3
        screenshot before_unit2
        quiet=$(differ before_unit before_unit2)
        click_at $spot
        park_mouse
        screenshot after_unit
        changed=$(differ before_unit2 after_unit)
        echo "unit window at $spot: $changed pixels changed (quiet frames: $quiet)"
        if [ "$changed" -gt $((quiet + 4000)) ]; then opened=1; break 2; fi
    done
done
[ "$opened" = 1 ] || fail "no unit window opened on a click on the truck"

# 4. E opens the editor windows; a drag on the sheet picks tiles, a left press
#    on the map paints them.
type_line "/killwindows"
sleep 0.3
keys e
sleep 0.5
park_mouse
screenshot editor
crop editor 64 64 400 64 paint_before
# the sheet's client area starts at (126, 139): from cell (1, 1) to (2, 2)
xdotool mousemove 165 180; sleep 0.2
xdotool mousedown 1; sleep 0.3
xdotool mousemove 200 215; sleep 0.3
xdotool mouseup 1; sleep 0.3
click_at 410 74
park_mouse
screenshot painted
crop painted 64 64 400 64 paint_after
changed=$(differ paint_before paint_after)
echo "painted: $changed pixels changed"
[ "$changed" -gt 500 ] || fail "a left press on the map painted nothing"

keys Escape
wait_exit 20
echo "PASS"
