#!/bin/bash
# test_host_password.sh -- a server with a join password (password= in its
# configuration): this game's client with -password and the right one
# enters and hears the message of the day; a wrong password and none are
# refused with a TEXT saying so and end the client's game; a client that
# cannot prove who it is (a plain knock, as a client built without this
# game's extension sends) is told it cannot send one; the password never
# crosses in the clear.
source "$(dirname "$0")/net_lib.sh" "$1"

CFG_DIR=$(mktemp -d /tmp/zarvel-cfg.XXXXXX)
NET_DIRS+=("$CFG_DIR")
printf 'name=Keep\npassword=swordfish42\nmotd=Inside the keep\nport=24840\n' > "$CFG_DIR/srv.cfg"
ded_start SRV -dedicated -config "$CFG_DIR/srv.cfg"
net_wait "$SRV_DIR" "Keep serves on port 24840" 30

# the good client goes through a relay that keeps every byte either way,
# to look for the password in the clear
python3 - "$CFG_DIR/relay.bin" <<'PY' &
import socket, sys, select
log = open(sys.argv[1], "wb")
front = socket.socket(socket.AF_INET, socket.SOCK_DGRAM); front.bind(("127.0.0.1", 24841))
back = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
client = None
while True:
    for s in select.select([front, back], [], [], 60)[0]:
        data, addr = s.recvfrom(65536)
        log.write(data); log.flush()
        if s is front:
            client = addr
            back.sendto(data, ("127.0.0.1", 24840))
        elif client:
            front.sendto(data, client)
PY
RELAY_PID=$!
NET_PIDS="$NET_PIDS $RELAY_PID"
sleep 0.5

net_start GOOD -q -nosound -connect 127.0.0.1:24841 -password swordfish42
net_wait "$GOOD_DIR" "Inside the keep" 30
net_wait "$SRV_DIR" " has entered the game." 10

net_start BAD -q -nosound -connect 127.0.0.1:24840 -password sword
net_wait "$BAD_DIR" "Keep refused the password: it is not this game's." 30
net_exit "$BAD_PID" 20
grep -q "Inside the keep" "$BAD_DIR/msg.log" && net_fail "a wrong password entered"
net_start NONE -q -nosound -connect 127.0.0.1:24840
net_wait "$NONE_DIR" "Keep asks for a password: join again with -password WORD." 30
net_exit "$NONE_PID" 20
[ "$(net_count "$SRV_DIR" " has entered the game.")" -eq 1 ] || net_fail "more than the one with the password entered"
grep -q "Refused 127.0.0.1:[0-9]*: a wrong password." "$SRV_DIR/msg.log" || net_fail "the server did not log the wrong password"

python3 - <<'PY' || net_fail "a plain knock was not told it cannot send the password"
import socket
s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM); s.settimeout(3)
s.sendto(bytes([1, 0, 0, 0, 0]), ("127.0.0.1", 24840))
while True:
    r, _ = s.recvfrom(4096)
    if r[0] == 50:
        break
assert b"Keep asks for a password, which this client cannot send." in r, r
PY

[ -s "$CFG_DIR/relay.bin" ] || net_fail "nothing went through the relay"
grep -aq "Inside the keep" "$CFG_DIR/relay.bin" || net_fail "the relay did not see the game (the message of the day)"
grep -aq "swordfish" "$CFG_DIR/relay.bin" && net_fail "the password crossed the network in the clear"
echo "PASS: the password kept out a wrong one, none, and a client that cannot send one; the right one entered"
