#!/bin/sh
# zarvel2 -- starts the installed game in the player's own folder, ~/.zarvel2.
#
# The game reads and writes its files in the current directory, so each
# player gets a folder of their own: the read-only data is linked there from
# the shared copy (so an upgrade reaches it), the maps are copied (a player
# may save over them), and the game runs from that folder. A copy goes to a
# temporary name first and is renamed when whole, so a full disk never
# leaves a cut map behind that would count as copied.
#
# The checksum of each map as it was copied is kept in maps.copied: when the
# installed map changes and the player's copy still has the checksum it was
# copied with (it was never edited), the new map replaces it; an edited copy
# is kept. --help, --version and the other texts that start nothing run the
# game where it is, making no folder.
set -e
here=$(dirname "$(readlink -f "$0")")
share="$here/../share/games/zarvel2"
game="$here/zarvel2-bin"

if [ ! -d "$share" ] || [ ! -x "$game" ]; then
    echo "zarvel2: the game's data or binary is missing (looked in $share)" >&2
    exit 1
fi
# the arguments the game answers with a text alone (as it matches them)
for a in "$@"; do
    case "$a" in
        /\?*|\?*|-\?*|-[hH]|--[hH][eE][lL][pP]|--[vV][eE][rR][sS][iI][oO][nN]) exec "$game" "$@" ;;
    esac
done
home_dir="${HOME:?HOME is not set}/.zarvel2"
sums="$home_dir/maps.copied"

copy_whole() {
    part="$2.part$$"
    if cp "$1" "$part" 2>/dev/null && sync "$part" && mv -f "$part" "$2"; then
        return 0
    fi
    rm -f "$part"
    echo "zarvel2: Could not save $2: the copy of $(basename "$1") failed (is the disk full?)" >&2
    return 1
}
sum_of() { cksum < "$1" | awk '{ print $1 "-" $2 }'; }
copied_sum() { if [ -f "$sums" ]; then awk -v n="$1" '$1 == n { s = $2 } END { print s }' "$sums"; fi; }
# notes NAME's checksum as copied (the file is rewritten whole)
note_copied() {
    { [ -f "$sums" ] && awk -v n="$1" '$1 != n' "$sums"; echo "$1 $2"; } > "$sums.part$$" &&
        mv -f "$sums.part$$" "$sums" || rm -f "$sums.part$$"
}
# copies the installed map $1 to the player's folder unless the player's copy was edited
refresh_map() {
    name=$(basename "$1")
    mine="$home_dir/$name"
    shipped=$(sum_of "$1")
    if [ ! -e "$mine" ]; then
        copy_whole "$1" "$mine" && note_copied "$name" "$shipped"
        return 0
    fi
    own=$(sum_of "$mine")
    if [ "$own" = "$shipped" ]; then
        [ "$(copied_sum "$name")" = "$shipped" ] || note_copied "$name" "$shipped"
        return 0
    fi
    if [ "$own" = "$(copied_sum "$name")" ]; then
        copy_whole "$1" "$mine" && note_copied "$name" "$shipped" &&
            echo "zarvel2: $name is updated to the installed version"
    fi
    return 0
}

mkdir -p "$home_dir"
for f in "$share"/*; do
    name=$(basename "$f")
    case "$name" in
        *.map) refresh_map "$f" || true ;;
        *)     ln -sfn "$f" "$home_dir/$name" ;;
    esac
done
cd "$home_dir"
exec "$game" "$@"
