#!/bin/sh
# zarvel2 -- starts the installed game in the player's own folder, ~/.zarvel2.
#
# The game reads and writes its files in the current directory, so each
# player gets a folder of their own: the read-only data is linked there from
# the shared copy (so an upgrade reaches it), the maps are copied once (a
# player may save over them), and the game runs from that folder. A copy goes
# to a temporary name first and is renamed when whole, so a full disk never
# leaves a cut map behind that would count as copied.
set -e
here=$(dirname "$(readlink -f "$0")")
share="$here/../share/games/zarvel2"
game="$here/zarvel2-bin"
# ZARVEL2_HOME names another folder (a server's state folder under systemd)
home_dir="${ZARVEL2_HOME:-${HOME:?HOME is not set}/.zarvel2}"

if [ ! -d "$share" ] || [ ! -x "$game" ]; then
    echo "zarvel2: the game's data or binary is missing (looked in $share)" >&2
    exit 1
fi
copy_whole() {
    part="$2.part$$"
    if cp "$1" "$part" 2>/dev/null && sync "$part" && mv -f "$part" "$2"; then
        return 0
    fi
    rm -f "$part"
    echo "zarvel2: Could not save $2: the copy of $(basename "$1") failed (is the disk full?)" >&2
    return 1
}

mkdir -p "$home_dir"
for f in "$share"/*; do
    name=$(basename "$f")
    case "$name" in
        *.map) [ -e "$home_dir/$name" ] || copy_whole "$f" "$home_dir/$name" || true ;;
        *)     ln -sfn "$f" "$home_dir/$name" ;;
    esac
done
cd "$home_dir"
exec "$game" "$@"
