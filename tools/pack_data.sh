#!/usr/bin/env bash
# pack_data.sh WORK RUN SOURCE -- packs the generated files in WORK into the game's
# datafiles in RUN with Allegro's dat tool, following the pack lists (*.lst) that the
# generator wrote, and copies the music, animation files and help text beside them.
# A pack list line is "TYPE FILE [NAME]"; consecutive lines of one type go in one call.
set -euo pipefail
work=$1 run=$2 src=$3
DAT=${DAT:-dat}

pack() {   # pack LIST DATAFILE
    local list=$1 out=$2 tmp="$work/$(basename "$2")"
    rm -f "$tmp"
    local type="" files=()
    flush() {
        [ ${#files[@]} -eq 0 ] && return 0
        if [ "$type" = BMP ]; then
            (cd "$work" && $DAT -a -n0 -s1 -bpp 8 -t BMP "$(basename "$tmp")" "${files[@]}" >/dev/null)
        else
            (cd "$work" && $DAT -a -n0 -s1 -t "$type" "$(basename "$tmp")" "${files[@]}" >/dev/null)
        fi
        files=()
    }
    local renames=()
    while read -r t f n; do
        [ -z "$t" ] && continue
        [ "$t" != "$type" ] && flush
        type=$t
        files+=("$f")
        if [ -n "${n:-}" ]; then
            local obj
            obj=$(echo "$f" | tr 'a-z.' 'A-Z_')
            renames+=("$obj=$n")
        fi
    done < "$work/$list"
    flush
    for r in "${renames[@]+"${renames[@]}"}"; do
        (cd "$work" && $DAT -n0 -s1 "$(basename "$tmp")" "${r%%=*}" "NAME=${r#*=}" >/dev/null)
    done
    python3 "$src/tools/steady_palettes.py" "$tmp"
    mv "$tmp" "$out"
}

mkdir -p "$run"
pack zarvel2.lst "$run/zarvel2.dat"
pack ships.lst "$run/ships.dat"
pack tiles.lst "$run/tiles.dat"
pack frill.lst "$run/frill.dat"
cp "$work/zarvel2.mid" "$work/tiles.ani" "$work/frill.ani" "$run/"
cp "$src/data/zarvel2.txt" "$run/zarvel2.txt"
