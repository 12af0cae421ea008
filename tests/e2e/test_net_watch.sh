#!/bin/bash
# test_net_watch.sh -- out means out over the network, as players meet it.
# A client whose own main-base falls (/razehome) is out for everyone, stays
# connected and sees the result screen; W watches the players still in,
# under "Watching", until the server wins, and the winner's result screen
# stays up on the client after its server ended the game, until Esc.
# A listening server's own player who is out: Enter starts no new game
# while the match goes on (the screen says it waits), and the new game
# begins once the match is over.
source "$(dirname "$0")/net_lib.sh" "$1"

# shot NAME DISPLAY: a screenshot of that X server as /tmp sandbox file NAME.png
shot() { DISPLAY=$2 import -window root "$SANDBOX/$1.png"; }
# gold_at NAME GEOMETRY MIN WHAT: more than MIN gold pixels there in NAME.png
gold_at() {
    local n; n=$(gold_pixels "$SANDBOX/$1.png" "$2")
    echo "$4: $n gold pixels"
    [ "$n" -gt "$3" ] || net_fail "no $4 in $1.png ($n gold pixels)"
}
# panel NAME: 1 when the result panel is up (a black band down its right-hand edge, inside its frame)
panel() { dark_strip "$SANDBOX/$1.png" 5x60+534+205; }
# shot_panel NAME DISPLAY UP WHAT: a screenshot, the result panel up (1) or not (0) on it, else the test fails for WHAT
shot_panel() {
    shot "$1" "$2"
    [ "$(panel "$1")" = "$3" ] || net_fail "$4"
}
# client_id DIR: the ID the server gave the client that joined it last
client_id() { grep -oE "Assigning ID [0-9]+ to new client" "$1/msg.log" | tail -1 | awk '{print $3}'; }

# host_and_join SERVER CLIENT BOTS: a server hosting BOTS computer players
# and a client in its game; sets id to the client's ID
host_and_join() {
    net_start "$1" -q -nosound -listen -bots "$3" -seed 7
    local sdir="${1}_DIR"
    net_wait "${!sdir}" "---Message log opened---" 30
    net_start "$2" -q -nosound -connect 127.0.0.1
    local cdir="${2}_DIR"
    net_wait "${!sdir}" " has entered the game." 30
    net_wait "${!cdir}" "Received enemy information about $(($3 + 1)) enemies." 30
    sleep 1
    id=$(client_id "${!sdir}")
}

# --- a client out of the match watches it to its end
host_and_join SRV C1 2
net_type "$C1_DISPLAY" "/razehome"
net_wait "$C1_DIR" "Player $id is out of the game." 10
net_wait "$SRV_DIR" "Player $id is out of the game." 10
sleep 0.5
shot_panel c1_out "$C1_DISPLAY" 1 "no result screen came up on the client that was out"
gold_at c1_out 440x12+100+190 150 "the client's result title"
grep -q "wins" "$SRV_DIR/msg.log" && net_fail "the match ended with two computer players in"
net_keys "$C1_DISPLAY" w
sleep 1.5
shot c1_watch1 "$C1_DISPLAY"
sleep 1
shot c1_watch2 "$C1_DISPLAY"
[ "$(panel c1_watch1)" = 0 ] || net_fail "W left the client's result screen up"
gold_at c1_watch1 200x20+220+90 60 "the client's \"Watching\" line"
n=$(compare -metric AE -fuzz 6% "$SANDBOX/c1_watch1.png" "$SANDBOX/c1_watch2.png" null: 2>&1 | cut -d' ' -f1)
echo "the watched game goes on: $n pixels changed in a second"
[ "$n" -gt 500 ] || net_fail "the client's watched game does not go on ($n pixels changed)"
kill -0 "$C1_PID" || net_fail "the client that was out left the game"

net_type "$SRV_DISPLAY" "/razebases"
net_wait "$SRV_DIR" "Player 0 wins!" 10
net_wait "$C1_DIR" "Player 0 wins!" 10
net_wait "$C1_DIR" "The game is over: join again for the next one." 10
sleep 2
shot_panel c1_end "$C1_DISPLAY" 1 "the winner's result screen is not up on the client"
gold_at c1_end 440x12+100+190 60 "the winner's line on the client"
kill -0 "$C1_PID" || net_fail "the client quit when the server ended its game, before its player left"
net_keys "$C1_DISPLAY" Escape
net_exit "$C1_PID" 20
[ "$NET_STATUS" -eq 0 ] || net_fail "Esc ended the client with status $NET_STATUS"
net_keys "$SRV_DISPLAY" Escape
net_exit "$SRV_PID" 20

# --- a server's player out of the match: Enter waits for its end
host_and_join SRV2 C2 1
net_type "$SRV2_DISPLAY" "/razehome"
net_wait "$SRV2_DIR" "Player 0 is out of the game." 10
net_wait "$C2_DIR" "Player 0 is out of the game." 10
sleep 0.5
shot_panel s_out "$SRV2_DISPLAY" 1 "no result screen came up on the server that was out"
net_keys "$SRV2_DISPLAY" Return
sleep 2
shot_panel s_wait "$SRV2_DISPLAY" 0 "Enter left the server's result screen up"
gold_at s_wait 200x20+220+90 60 "the server's \"Watching\" line"
gold_at s_wait 400x12+120+106 150 "the line saying the new game waits for the match's end"
[ "$(net_count "$SRV2_DIR" "A new game begins")" -eq 0 ] || net_fail "Enter began a new game mid-match"
kill -0 "$C2_PID" || net_fail "the client left when the server's player pressed Enter"

net_type "$C2_DISPLAY" "/razehome"
net_wait "$SRV2_DIR" "Player $id is out of the game." 10
net_wait "$SRV2_DIR" "Bot 1 wins!" 10
net_wait "$SRV2_DIR" "A new game begins on the same map." 10
net_wait "$C2_DIR" "Bot 1 wins!" 10
sleep 1
shot_panel c2_end "$C2_DISPLAY" 1 "the winner's result screen is not up on the second client"
shot_panel s_new "$SRV2_DISPLAY" 0 "the server's new game shows a result screen"
net_keys "$C2_DISPLAY" Return
net_exit "$C2_PID" 20
[ "$NET_STATUS" -eq 0 ] || net_fail "Enter on the client's last result screen ended it with status $NET_STATUS"
echo "PASS test_net_watch"
