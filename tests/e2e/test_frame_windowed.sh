#!/usr/bin/env bash
# test_frame_windowed.sh -- two games with --windowed side by side on one X
# display: each starts through its title, options dialog (Enter) and mode
# selection (Return), names its window after its player, takes a key sent to
# its own window and no other, and both windows show play.
. "$(dirname "$0")/lib.sh" "$1"

start_x 1320x520                            # wider than two games side by side

LEFT=$SANDBOX/left RIGHT=$SANDBOX/right
for d in "$LEFT" "$RIGHT"; do
    mkdir "$d"
    cp "$SANDBOX"/zarvel2 "$SANDBOX"/*.dat "$SANDBOX"/*.map "$SANDBOX"/*.ani "$SANDBOX"/zarvel2.mid "$SANDBOX"/zarvel2.txt "$d"/
done
printf 'Left' >"$LEFT/zarvel2.cfg"          # a file of the name alone, as older games wrote it
PIDS=""
trap 'for p in $PIDS; do kill -9 "$p" 2>/dev/null; done; cleanup' EXIT

# window_named TEXT: the id of the one window whose name is exactly TEXT
window_named() {
    local id
    for _ in $(seq 150); do
        id=$(xdotool search --name "^$1\$" 2>/dev/null | head -1)
        [ -n "$id" ] && { echo "$id"; return 0; }
        sleep 0.2
    done
    fail "no window named $1"
}

# play_in DIR NAME X: starts the game in DIR, takes it through the title,
# the dialog and the mode selection, and moves its window to X
play_in() {
    (cd "$1" && exec ./zarvel2 --windowed -nosound >stdout.txt 2>&1) &
    PIDS="$PIDS $!"
    for _ in $(seq 300); do grep -q "Entering the world" "$1/stdout.txt" 2>/dev/null && break; sleep 0.1; done
    local id; id=$(window_named zarvel2)
    sleep 2                                  # the title fades in, the dialog opens
    xdotool windowfocus --sync "$id"
    xdotool key Return                       # the dialog's OK
    sleep 1.5
    xdotool key Return                       # the mode selection
    for _ in $(seq 300); do grep -q "Initializing units and projectiles" "$1/stdout.txt" && break; sleep 0.1; done
    grep -q "Initializing units and projectiles" "$1/stdout.txt" || fail "the game in $1 did not start: $(tail -3 "$1/stdout.txt")"
    id=$(window_named "Zarvel2 - $2")
    xdotool windowmove --sync "$id" "$3" 0
    echo "$id"
}

left=$(play_in "$LEFT" Left 0)
printf 'Right\nwindowed=0\n' >"$RIGHT/zarvel2.cfg"
right=$(play_in "$RIGHT" Right 670)
[ "$(head -1 "$LEFT/zarvel2.cfg")" = "Left" ] || fail "the name line changed"
grep -qx "windowed=1" "$LEFT/zarvel2.cfg" || fail "the windowed box was not saved: $(cat "$LEFT/zarvel2.cfg")"
sleep 1

# shot ID NAME: a screenshot of one window
shot() { import -window "$1" "$SANDBOX/$2.png"; }
differ() { compare -metric AE -fuzz 3% "$SANDBOX/$1.png" "$SANDBOX/$2.png" null: 2>&1 | cut -d' ' -f1; }
lit() { convert "$SANDBOX/$1.png" -fill white +opaque black -fill black -opaque black -format "%[fx:int(mean*w*h+0.5)]" info:; }

shot "$left" left_play
shot "$right" right_play
for s in left_play right_play; do
    [ "$(lit "$s")" -gt 50000 ] || fail "the $s screenshot shows no play"
done

# F1 to the left window only: its help screen shows, the right one plays on
xdotool windowfocus --sync "$left"
xdotool key F1
sleep 0.8
shot "$left" left_help
shot "$right" right_after_left
changed_left=$(differ left_play left_help)
[ "$(lit left_help)" -lt "$(( $(lit left_play) / 3 ))" ] || fail "the left window did not take its F1 ($changed_left pixels changed)"
[ "$(lit right_after_left)" -gt 50000 ] || fail "the right window took the left window's key"

xdotool windowfocus --sync "$right"
xdotool key F1
sleep 0.8
shot "$right" right_help
[ "$(lit right_help)" -lt "$(( $(lit right_play) / 3 ))" ] || fail "the right window did not take its F1"

for id in "$left" "$right"; do
    xdotool windowfocus --sync "$id"
    xdotool key F1
    sleep 0.3
    xdotool key Escape
    sleep 0.5
done
for d in "$LEFT" "$RIGHT"; do
    for _ in $(seq 100); do grep -q "Congratulations" "$d/stdout.txt" && break; sleep 0.1; done
    grep -q "Congratulations" "$d/stdout.txt" || fail "the game in $d did not end with Esc"
done
echo "PASS"
