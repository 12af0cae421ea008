#!/usr/bin/env bash
# An installed game: the tree `make install` lays out, the launcher making
# the player's own folder, and the game running from it.
. "$(dirname "$0")/lib.sh" "$1"
BUILD=$(cd "$RUN_DIR/.." && pwd)
PREFIX="$SANDBOX/prefix"
export HOME="$SANDBOX/home"
mkdir -p "$HOME"

cmake --install "$BUILD" --prefix "$PREFIX" >/dev/null || fail "cmake --install failed"
for f in games/zarvel2 games/zarvel2-bin share/games/zarvel2/zarvel2.dat \
         share/games/zarvel2/islands.map share/games/zarvel2/zarvel2.txt \
         share/man/man6/zarvel2.6 share/applications/zarvel2.desktop share/pixmaps/zarvel2.xpm \
         lib/systemd/system/zarvel2-server.service; do
    [ -e "$PREFIX/$f" ] || fail "$f was not installed"
done
man -l "$PREFIX/share/man/man6/zarvel2.6" 2>/dev/null | grep -q "CONSOLE COMMANDS" || fail "the man page does not render"
UNIT="$PREFIX/lib/systemd/system/zarvel2-server.service"
grep -qx "ExecStart=$PREFIX/games/zarvel2 -dedicated -port 24785" "$UNIT" || fail "the unit does not start the installed server"
grep -qx "User=games" "$UNIT" || fail "the unit does not run as an unprivileged user"
man -l "$PREFIX/share/man/man6/zarvel2.6" 2>/dev/null | grep -q "DEDICATED SERVER" || fail "the man page lacks the dedicated server"
desktop-file-validate "$PREFIX/share/applications/zarvel2.desktop" || fail "the desktop entry is not valid"

start_x
(cd / && exec "$PREFIX/games/zarvel2" -q -nosound >"$SANDBOX/stdout.txt" 2>&1) &
GAME_PID=$!
for _ in $(seq 200); do
    grep -q "Message log opened" "$HOME/.zarvel2/msg.log" 2>/dev/null && break
    sleep 0.1
done
grep -q "Message log opened" "$HOME/.zarvel2/msg.log" 2>/dev/null || fail "no msg.log in ~/.zarvel2"
sleep 0.5
xdotool key Escape
wait_exit 20
[ "$GAME_STATUS" -eq 0 ] || fail "the game ended with status $GAME_STATUS"
[ -L "$HOME/.zarvel2/zarvel2.dat" ] || fail "the data is not linked into the player's folder"
[ -f "$HOME/.zarvel2/islands.map" ] && [ ! -L "$HOME/.zarvel2/islands.map" ] || fail "the map was not copied"
grep -q "Message log closed" "$HOME/.zarvel2/msg.log" || fail "the log was not closed"
