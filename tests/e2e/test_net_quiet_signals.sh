#!/bin/bash
# Signals the game is not meant to stop on, and stop signals where the
# library runs its own loop: a dedicated server whose standard output is
# piped to a reader that has gone keeps serving and keeps its log; SIGPIPE,
# SIGUSR1 and SIGUSR2 are ignored, in play and on a server; SIGTERM during
# the mode selection ends the game with status 0.
source "$(dirname "$0")/net_lib.sh" "$1"

# --- `zarvel2 -dedicated | head -1`: the reader leaves after one line
SRV_DIR=$(mktemp -d /tmp/zarvel-net.XXXXXX)
cp -r "$RUN_DIR"/. "$SRV_DIR"/
rm -f "$SRV_DIR"/msg.log "$SRV_DIR"/zarvel2.cfg
NET_DIRS+=("$SRV_DIR")
mkfifo "$SRV_DIR/in"
(cd "$SRV_DIR" && env -u DISPLAY -u XAUTHORITY sh -c \
    './zarvel2 -dedicated -port 24796 <in 2>stderr.txt & echo $! >pid; wait $!; echo $? >status' |
    { head -1 >head.txt; echo gone >head.gone; }) &
exec 7>"$SRV_DIR/in"
for _ in $(seq 300); do [ -s "$SRV_DIR/pid" ] && break; sleep 0.1; done
SRV_PID=$(cat "$SRV_DIR/pid")
NET_PIDS="$NET_PIDS $SRV_PID"
net_wait "$SRV_DIR" "serves on port 24796" 30
for _ in $(seq 100); do [ -e "$SRV_DIR/head.gone" ] && break; sleep 0.1; done
[ -e "$SRV_DIR/head.gone" ] || net_fail "head never took its line"
[ -s "$SRV_DIR/head.txt" ] || net_fail "head read nothing from the server"
sleep 0.5
# every message now goes to a pipe nobody reads
echo "players" >&7
net_wait "$SRV_DIR" "0 players connected." 10
kill -s PIPE "$SRV_PID"; kill -s USR1 "$SRV_PID"; kill -s USR2 "$SRV_PID"
sleep 0.5
kill -0 "$SRV_PID" 2>/dev/null || net_fail "the server ended once its standard output was gone (status $(cat "$SRV_DIR/status" 2>/dev/null))"
lines=$(wc -l <"$SRV_DIR/msg.log")
net_start C1 -q -nosound -connect 127.0.0.1:24796
net_wait "$C1_DIR" "Received enemy information about 1 enemies." 30
net_wait "$SRV_DIR" " has entered the game." 10
[ "$(wc -l <"$SRV_DIR/msg.log")" -gt "$lines" ] || net_fail "the server's log did not grow"
kill -s TERM "$SRV_PID"
for _ in $(seq 200); do [ -s "$SRV_DIR/status" ] && break; sleep 0.1; done
[ "$(cat "$SRV_DIR/status" 2>/dev/null)" = 0 ] || net_fail "SIGTERM ended the server with status $(cat "$SRV_DIR/status" 2>/dev/null)"
[ "$(tail -1 "$SRV_DIR/msg.log")" = "---Message log closed---" ] || net_fail "the server left msg.log open"
exec 7>&-
net_wait "$C1_DIR" "The server has left the game." 10
net_exit "$C1_PID" 20

# --- a player's game: the three signals change nothing, Esc ends it
net_start ONE -q -nosound
net_wait "$ONE_DIR" "---Message log opened---" 30
sleep 0.5
for sig in PIPE USR1 USR2; do kill -s "$sig" "$ONE_PID"; done
sleep 1
kill -0 "$ONE_PID" 2>/dev/null || { wait "$ONE_PID"; net_fail "a quiet signal ended the game with status $?"; }
net_keys "$ONE_DISPLAY" Escape
net_exit "$ONE_PID" 20
[ "$NET_STATUS" -eq 0 ] || net_fail "Esc after the quiet signals ended the game with status $NET_STATUS"
[ "$(tail -1 "$ONE_DIR/msg.log")" = "---Message log closed---" ] || net_fail "the game left msg.log open"

# --- the library's mode selection: SIGTERM closes it and ends the game, status 0
net_start MODE -nosound
for _ in $(seq 300); do grep -q "Entering the world" "$MODE_DIR/stdout.txt" 2>/dev/null && break; sleep 0.1; done
wait_white 320 290
sleep 0.5
keys Return                 # the options dialog taken as it is: the mode selection comes up
# the mode selection is up once (320, 150), inside the taller options dialog
# but above the mode selection, is no longer white while (320, 290) is
pixel() { import -window root -crop "1x1+$1+$2" txt:- 2>/dev/null | grep -qi "#FFFFFF"; }
for _ in $(seq 50); do ! pixel 320 150 && pixel 320 290 && break; sleep 0.2; done
! pixel 320 150 && pixel 320 290 || net_fail "the mode selection never came up"
sleep 0.3
import -window root "$MODE_DIR/mode_selection.png"
kill -0 "$MODE_PID" 2>/dev/null || net_fail "the game ended before its mode selection"
grep -q "Initializing units" "$MODE_DIR/stdout.txt" && net_fail "the mode selection never came up"
kill -s TERM "$MODE_PID"
net_exit "$MODE_PID" 10
[ "$NET_STATUS" -eq 0 ] || net_fail "SIGTERM in the mode selection ended the game with status $NET_STATUS"
grep -q "frames per second" "$MODE_DIR/stdout.txt" || net_fail "no closing report after SIGTERM in the mode selection"
echo "PASS: quiet signals ignored, a server without its reader serves on, SIGTERM ends the mode selection"
