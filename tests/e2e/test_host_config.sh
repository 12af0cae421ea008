#!/bin/bash
# test_host_config.sh -- a dedicated server run from a configuration file
# with every key: the name, port (the command line's over the file's), bind
# address, message of the day, max players, map rotation, computer players,
# skill, log file with ISO 8601 times, and control socket each take effect;
# the control socket runs every command; SIGHUP and `reload` read the file
# again and the server keeps serving; a bad key or value stops the start
# with the line named and status 78; log=- writes no file.
source "$(dirname "$0")/net_lib.sh" "$1"

# --- faults in the file: status 78, the line named, nothing served
CFG_DIR=$(mktemp -d /tmp/zarvel-cfg.XXXXXX)
NET_DIRS+=("$CFG_DIR")
while IFS='|' read -r text want; do
    printf "$text" > "$CFG_DIR/bad.cfg"
    out=$(cd "$RUN_DIR" && env -u DISPLAY timeout 20 ./zarvel2 -dedicated -config "$CFG_DIR/bad.cfg" </dev/null 2>&1); st=$?
    [ "$st" -eq 78 ] || net_fail "\"$text\" ended with status $st, not 78: $out"
    printf '%s' "$out" | grep -qF -- "$want" || net_fail "\"$text\" did not say \"$want\": $out"
    printf '%s' "$out" | grep -q "Initializ" && net_fail "\"$text\" started the server: $out"
done <<'CASES'
name=A\n# fine\ncolour=red\n|bad.cfg, line 3: unknown key "colour".
port=99999\n|bad.cfg, line 1: bad value for port: it must be the UDP port, from 1 to 65535.
maxplayers=65\n|line 1: bad value for maxplayers
maps=../../etc/passwd\n|line 1: bad value for maps
bots=8\n|line 1: bad value for bots
CASES
out=$(cd "$RUN_DIR" && env -u DISPLAY ./zarvel2 -dedicated -config "$CFG_DIR/none.cfg" </dev/null 2>&1); st=$?
[ "$st" -eq 78 ] || net_fail "a missing configuration file ended with status $st, not 78"
printf '%s' "$out" | grep -q "none.cfg cannot be read" || net_fail "a missing file was not named: $out"

# --- the man page lists every key of the file below, and every command
MAN="$(dirname "$0")/../../dist/zarvel2.6.in"
for k in name motd port bind password maxplayers maps bots skill timelimit secure banfile log master control; do
    grep -q "^\.B $k=\$" "$MAN" || net_fail "the man page does not list the key $k="
done
for c in status players kick ban unban say map next bots skill reload quit; do
    grep -qE "^\.B[IR]? \"?$c" "$MAN" || net_fail "the man page does not list the command $c"
done

# --- a server with every key (the file outside its folder, the names in it inside)
cat > "$CFG_DIR/srv.cfg" <<'CFG'
# a server of our own
name = Harbour
motd=Welcome to the harbour
port=24811
bind=127.0.0.1
password=
maxplayers=1
maps=islands.map second.map
bots=1
skill=3
timelimit=0
secure=0
banfile=@CFG@/kept.bans
log=server.log
master=127.0.0.1:24784
control=ctl.sock
CFG
sed -i "s|@CFG@|$CFG_DIR|" "$CFG_DIR/srv.cfg"
ded_start SRV -dedicated -config "$CFG_DIR/srv.cfg" -port 24812
cp "$SRV_DIR/islands.map" "$SRV_DIR/second.map"
for _ in $(seq 300); do grep -q "serves on port" "$SRV_DIR/stdout.txt" 2>/dev/null && break; sleep 0.1; done
grep -q "^Harbour serves on port 24812;" "$SRV_DIR/stdout.txt" || net_fail "the name and the command line's port were not taken"
[ -e "$SRV_DIR/msg.log" ] && net_fail "log=server.log still wrote msg.log"
grep -qE "^[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}Z Harbour serves on port 24812;" "$SRV_DIR/server.log" ||
    net_fail "server.log has no ISO 8601 time on its lines: $(head -5 "$SRV_DIR/server.log")"
ss -lun | grep -q "127.0.0.1:24812 " || net_fail "the server does not listen on 127.0.0.1 alone: $(ss -lun)"
[ "$(stat -c %a "$SRV_DIR/ctl.sock")" = 660 ] || net_fail "the control socket's mode is $(stat -c %a "$SRV_DIR/ctl.sock")"

# ctl COMMAND...: the answer of the server's control socket
ctl() { (cd "$SRV_DIR" && ./zarvel2 -control ctl.sock "$@"); }
out=$(ctl status)
printf '%s' "$out" | grep -q "^Up 0:00:[0-9][0-9] on the map islands.map; 0 humans, 1 computer player, room for 1 more;" ||
    net_fail "status: $out"

# the message of the day, then max players
net_start C1 -q -nosound -connect 127.0.0.1:24812
net_wait "$C1_DIR" "Welcome to the harbour" 30
net_start C2 -q -nosound -connect 127.0.0.1:24812
for _ in $(seq 300); do grep -q "Sorry, but the game is full!" "$C2_DIR/stdout.txt" && break; sleep 0.1; done
grep -q "Sorry, but the game is full!" "$C2_DIR/stdout.txt" || net_fail "a second player was not told the game is full"
kill "$C2_PID"
net_exit "$C2_PID" 20
sleep 2     # a whole second of traffic with the client in
out=$(ctl status)
printf '%s' "$out" | grep -q "1 human, 1 computer player, room for 0 more; [0-9]* bytes/s in, [0-9]* bytes/s out." ||
    net_fail "status with a client in: $out"
printf '%s' "$out" | grep -q " 0 bytes/s out" && net_fail "status counts no bytes out while a computer player flies for a client: $out"

# every command through the socket
out=$(ctl players)
printf '%s' "$out" | grep -q "a computer player hosted here" || net_fail "players: $out"
printf '%s' "$out" | grep -q "2 players connected." || net_fail "players: $out"
ctl say over the socket >/dev/null
net_wait "$C1_DIR" "> over the socket" 10
out=$(ctl skill 1); printf '%s' "$out" | grep -q "The next game has skill 1" || net_fail "skill: $out"
out=$(ctl bots 9); printf '%s' "$out" | grep -q "bots needs a whole number from 0 to 7." || net_fail "bots 9: $out"
out=$(ctl bots 2); printf '%s' "$out" | grep -q "The next game has bots 2" || net_fail "bots: $out"
out=$(ctl next); printf '%s' "$out" | grep -q "Restarted on the map second.map" || net_fail "next: $out"
net_exit "$C1_PID" 30
[ "$NET_STATUS" -eq 0 ] || net_fail "a client of a server that moved on ended with status $NET_STATUS"
out=$(ctl status)
printf '%s' "$out" | grep -q "on the map second.map; 0 humans, 2 computer players" || net_fail "status after next: $out"
out=$(ctl map islands); printf '%s' "$out" | grep -q "Restarted on the map islands.map" || net_fail "map: $out"
out=$(ctl kick nobody); printf '%s' "$out" | grep -q "No player named nobody is connected." || net_fail "kick: $out"
out=$(ctl frobnicate); printf '%s' "$out" | grep -q "Unknown command frobnicate" || net_fail "an unknown command: $out"
out=$(ctl help); printf '%s' "$out" | grep -q "^status: " || net_fail "help: $out"
echo "players" >&7
for _ in $(seq 50); do [ "$(grep -c "players connected." "$SRV_DIR/server.log")" -ge 2 ] && break; sleep 0.1; done
[ "$(grep -c "players connected." "$SRV_DIR/server.log")" -ge 2 ] || net_fail "standard input no longer takes commands"

# SIGHUP reads the file again and the server goes on; so does reload, and a
# bad file leaves the one in force
sed -i 's/^motd=.*/motd=Read again on a hangup/; s/^maxplayers=.*/maxplayers=2/' "$CFG_DIR/srv.cfg"
kill -HUP "$SRV_PID"
for _ in $(seq 50); do grep -q "Read the configuration .*srv.cfg again." "$SRV_DIR/server.log" && break; sleep 0.1; done
grep -q "Read the configuration .*srv.cfg again." "$SRV_DIR/server.log" || net_fail "SIGHUP did not read the file again"
kill -0 "$SRV_PID" 2>/dev/null || net_fail "SIGHUP stopped the dedicated server"
net_start C3 -q -nosound -connect 127.0.0.1:24812
net_wait "$C3_DIR" "Read again on a hangup" 30
echo "colour=red" >> "$CFG_DIR/srv.cfg"
out=$(ctl reload)
printf '%s' "$out" | grep -q "srv.cfg, line 17: unknown key \"colour\". The configuration in force stays." || net_fail "reload of a bad file: $out"
sed -i '$d' "$CFG_DIR/srv.cfg"
out=$(ctl reload); printf '%s' "$out" | grep -q "Read the configuration" || net_fail "reload: $out"
out=$(ctl status); printf '%s' "$out" | grep -q "1 human, 2 computer players, room for 1 more" || net_fail "status after reload: $out"

out=$(ctl ban 10.9.8.7); printf '%s' "$out" | grep -q "10.9.8.7" || net_fail "ban: $out"
grep -q "^10.9.8.7" "$CFG_DIR/kept.bans" || net_fail "the ban was not kept in banfile=: $(cat "$CFG_DIR/kept.bans" 2>&1)"
out=$(ctl quit)
net_exit "$SRV_PID" 20
[ "$NET_STATUS" -eq 0 ] || net_fail "quit through the socket ended the server with status $NET_STATUS"
[ -e "$SRV_DIR/ctl.sock" ] && net_fail "the control socket was left behind"
exec 7>&-
# the ban survives a restart: the same configuration, a new server
ded_start SRV2 -dedicated -config "$CFG_DIR/srv.cfg" -port 24812
for _ in $(seq 300); do [ -S "$SRV2_DIR/ctl.sock" ] && break; sleep 0.1; done
out=$(cd "$SRV2_DIR" && ./zarvel2 -control ctl.sock bans)
printf '%s' "$out" | grep -q "10.9.8.7" || net_fail "the ban did not survive the restart: $out"
out=$(cd "$SRV2_DIR" && ./zarvel2 -control ctl.sock unban 10.9.8.7)
out=$(cd "$SRV2_DIR" && ./zarvel2 -control ctl.sock bans)
printf '%s' "$out" | grep -q "10.9.8.7" && net_fail "unban left the ban: $out"
(cd "$SRV2_DIR" && ./zarvel2 -control ctl.sock quit) >/dev/null
net_exit "$SRV2_PID" 20
out=$(ctl status); st=$?
[ "$st" -eq 1 ] || net_fail "-control with nobody there ended with status $st: $out"
printf '%s' "$out" | grep -q "No server answers at ctl.sock" || net_fail "-control with nobody there: $out"
exec 7>&-

# --- log=-: standard output only
printf 'log=-\n' > "$CFG_DIR/quiet.cfg"
ded_start Q -dedicated -config "$CFG_DIR/quiet.cfg" -port 24813 -duration 1
net_exit "$Q_PID" 20
[ "$NET_STATUS" -eq 0 ] || net_fail "the log=- server ended with status $NET_STATUS"
grep -q "serves on port 24813" "$Q_DIR/stdout.txt" || net_fail "log=- wrote nothing to standard output"
[ -e "$Q_DIR/msg.log" ] && net_fail "log=- still wrote msg.log"
exec 7>&-
echo "PASS: every configuration key took effect, every control command ran, SIGHUP and reload read the file again, faults gave 78"
