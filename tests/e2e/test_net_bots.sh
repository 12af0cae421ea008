#!/bin/bash
# A server hosting two computer players and one client on 127.0.0.1: the
# client is told of both in its player run, lists them on its HUD (a line
# each, measured on a screenshot), and
# hears of their units and their chat from the server as of anyone's; a
# dedicated server hosts them as well.
source "$(dirname "$0")/net_lib.sh" "$1"

net_start SRV -q -nosound -listen -bots 2 -seed 7
net_wait "$SRV_DIR" "---Message log opened---" 30
grep -q "ignored" "$SRV_DIR/stdout.txt" && net_fail "the server ignored -bots"

net_start C1 -q -nosound -connect 127.0.0.1
net_wait "$C1_DIR" "Received info about Bot 1 (ID 1)" 30
net_wait "$C1_DIR" "Received info about Bot 2 (ID 2)" 30
net_wait "$C1_DIR" "Received enemy information about 3 enemies." 30
net_wait "$SRV_DIR" " has entered the game." 10
grep -q "Assigning ID [12] to new client" "$SRV_DIR/msg.log" && net_fail "the client took a computer player's ID"

# Their units reach the client as anyone's, and their chat under their names.
net_wait "$C1_DIR" "Bot 1 has created a" 40
net_wait "$C1_DIR" "Bot 2 has created a" 40
net_wait "$C1_DIR" "your base is next" 60
grep -qE "^<Bot [12]> (.*, )?your base is next$" "$C1_DIR/msg.log" || net_fail "the computer player's line was not under its name"
# The HUD lists the other players above the gauges, a line each, 9 pixels
# apart from 446 up on this 640 x 480 screen, in the HUD's text colour from
# x 102: the server's player (no name, " [0]") and the two computer players,
# "Bot n [k]", nine characters or more of 8 pixels. A craft of that colour
# may pass under the list: up to three screenshots, a second apart.
hud_line_width() {
    convert "$C1_DIR/hud.png" -crop "240x8+102+$((446 - 9 * $1))" +repage -fuzz 6% -fill white \
        -opaque "rgb(227,211,243)" -fill black +opaque white -format "%@" info: 2>/dev/null | cut -dx -f1
}
hud_lists_both() {
    local lines=0 named=0 i w
    for i in 0 1 2 3 4; do
        w=$(hud_line_width $i)
        [ "${w:-0}" -gt 0 ] && lines=$((lines + 1))
        [ "${w:-0}" -ge 64 ] && [ "${w:-0}" -le 104 ] && named=$((named + 1))
    done
    hud_seen="$lines lines, $named as long as 'Bot n [k]'"
    [ "$lines" -eq 3 ] && [ "$named" -eq 2 ]
}
listed=0
for try in 1 2 3; do
    sleep 1
    DISPLAY=$C1_DISPLAY import -window root "$C1_DIR/hud.png"
    hud_lists_both && { listed=1; break; }
done
[ "$listed" -eq 1 ] || net_fail "the client's HUD does not list the server's player and both computer players: $hud_seen"
# A dedicated server hosts them too, lists them as its own and kicks none.
ded_start DED -dedicated -bots 2 -port 24791
net_wait "$DED_DIR" "serves on port 24791" 30
echo "players" >&7
net_wait "$DED_DIR" "#2 Bot 2, a computer player hosted here" 10
echo "kick #1" >&7
net_wait "$DED_DIR" "Bot 1 is a computer player hosted here and cannot be kicked." 10
exec 7>&-
echo "PASS: a client sees both computer players a server hosts, their units and their chat"
