#!/bin/sh
# zarvel2 -- starts the installed game in the player's own folder, ~/.zarvel2.
#
# The game reads and writes its files in the current directory, so each
# player gets a folder of their own: the read-only data is linked there from
# the shared copy (so an upgrade reaches it), the maps are copied once (a
# player may save over them), and the game runs from that folder.
set -e
here=$(dirname "$(readlink -f "$0")")
share="$here/../share/games/zarvel2"
game="$here/zarvel2-bin"
home_dir="${HOME:?HOME is not set}/.zarvel2"

if [ ! -d "$share" ] || [ ! -x "$game" ]; then
    echo "zarvel2: the game's data or binary is missing (looked in $share)" >&2
    exit 1
fi
mkdir -p "$home_dir"
for f in "$share"/*; do
    name=$(basename "$f")
    case "$name" in
        *.map) [ -e "$home_dir/$name" ] || cp "$f" "$home_dir/$name" ;;
        *)     ln -sfn "$f" "$home_dir/$name" ;;
    esac
done
cd "$home_dir"
exec "$game" "$@"
