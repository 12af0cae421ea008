#!/usr/bin/env bash
# test_install_package.sh -- the game installed under a prefix as a package installs
# it (DESTDIR, /usr): the files where they belong, a man page naming the
# prefix's paths and passing man's checks, a valid desktop entry and
# metainfo; the launcher as a fresh player uses it (--help and --version
# make no folder; the maps copied; a changed installed map replaces a copy
# never edited and leaves an edited one alone); `make uninstall` removes the
# game's own folders and keeps the shared ones.
set -u
RUN_DIR=$(cd "$1" && pwd)
BUILD=$(cd "$RUN_DIR/.." && pwd)
SRC=$(cd "$(dirname "$0")/../.." && pwd)
WORK=$(mktemp -d /tmp/zarvel-install.XXXXXX)
trap 'rm -rf "$WORK"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
[ -f "$BUILD/cmake_install.cmake" ] || fail "$BUILD, beside the run folder, is not the build folder"

ROOT="$WORK/root"
DESTDIR="$ROOT" cmake --install "$BUILD" --prefix /usr >"$WORK/install.txt" 2>&1 ||
    { cat "$WORK/install.txt"; fail "cmake --install failed"; }

# --- the files where Debian puts them
for f in usr/games/zarvel2 usr/games/zarvel2-bin usr/share/games/zarvel2/zarvel2.dat \
         usr/share/games/zarvel2/islands.map usr/share/games/zarvel2/ice.map \
         usr/share/games/zarvel2/zarvel2.txt usr/share/man/man6/zarvel2.6 usr/share/man/man6/zarvel2-bin.6 \
         usr/share/applications/zarvel2.desktop usr/share/metainfo/zarvel2.metainfo.xml \
         usr/share/pixmaps/zarvel2.xpm usr/share/icons/hicolor/scalable/apps/zarvel2.svg \
         usr/lib/systemd/system/zarvel2-server.service; do
    [ -f "$ROOT/$f" ] || fail "not installed: /$f"
done
for size in 48 64 128 256; do
    png="$ROOT/usr/share/icons/hicolor/${size}x${size}/apps/zarvel2.png"
    [ "$(identify -format '%w %h %m' "$png" 2>/dev/null)" = "$size $size PNG" ] ||
        fail "the ${size}x${size} icon is no PNG of that size: $(identify "$png" 2>&1)"
done
[ "$(identify -format '%w %h' "$ROOT/usr/share/pixmaps/zarvel2.xpm")" = "48 48" ] || fail "the XPM icon is not 48 x 48"
grep -q "<svg" "$ROOT/usr/share/icons/hicolor/scalable/apps/zarvel2.svg" || fail "the scalable icon is no SVG"

# --- the man page names the prefix's paths and passes man's checks
man="$ROOT/usr/share/man/man6/zarvel2.6"
grep -q "@[A-Z_]*@" "$man" && fail "the man page keeps a placeholder: $(grep -o "@[A-Z_]*@" "$man" | head -1)"
grep -qF "/usr/share/games/zarvel2/" "$man" || fail "the man page's FILES do not name /usr/share/games/zarvel2/"
grep -q "/usr/local" "$man" && fail "the man page names /usr/local under the prefix /usr"
version=$("$RUN_DIR/zarvel2" --version)
grep -q "^\.TH ZARVEL2 6 .*\"$version\"" "$man" || fail "the man page's title line does not name $version"
warnings=$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -E UTF-8 -l "$man" 2>&1 >/dev/null)
[ -z "$warnings" ] || fail "man --warnings: $warnings"
desktop-file-validate "$ROOT/usr/share/applications/zarvel2.desktop" || fail "desktop-file-validate"
appstreamcli validate --no-net "$ROOT/usr/share/metainfo/zarvel2.metainfo.xml" >"$WORK/as.txt" 2>&1 ||
    { cat "$WORK/as.txt"; fail "appstreamcli validate"; }
grep -q "ExecStart=/usr/games/zarvel2 " "$ROOT/usr/lib/systemd/system/zarvel2-server.service" ||
    fail "the server unit does not start the launcher under the prefix"

# --- the launcher as a fresh player
export HOME="$WORK/home"
mkdir -p "$HOME"
launcher="$ROOT/usr/games/zarvel2"
"$launcher" --help | grep -q "^zarvel2 -map ice " || fail "the launcher's --help is not the usage text"
[ "$("$launcher" --VERSION)" = "$version" ] || fail "the launcher's --version is not $version"
[ -e "$HOME/.zarvel2" ] && fail "--help or --version made ~/.zarvel2"

# a bad option: the launcher sets the folder up, then the game refuses it (status 1)
start() { "$launcher" -fps none >"$WORK/run.txt" 2>&1; [ $? -eq 1 ] || fail "the game under the launcher: $(cat "$WORK/run.txt")"; }
start
shared="$ROOT/usr/share/games/zarvel2"
for m in islands.map ice.map; do
    cmp -s "$shared/$m" "$HOME/.zarvel2/$m" || fail "$m was not copied into ~/.zarvel2"
done
[ "$(readlink "$HOME/.zarvel2/zarvel2.dat")" = "$(cd "$shared" && pwd -P)/zarvel2.dat" ] ||
    [ "$(readlink -f "$HOME/.zarvel2/zarvel2.dat")" = "$(readlink -f "$shared/zarvel2.dat")" ] ||
    fail "zarvel2.dat is not linked to the installed copy"

# an upgrade changes both shipped maps; the player has edited ice.map, not islands.map
printf 'an edit' >>"$HOME/.zarvel2/ice.map"
cp "$HOME/.zarvel2/ice.map" "$WORK/edited.map"
for m in islands.map ice.map; do printf 'a newer version' >>"$shared/$m"; done
start
cmp -s "$shared/islands.map" "$HOME/.zarvel2/islands.map" || fail "an unedited islands.map was not refreshed on upgrade"
grep -qx "zarvel2: islands.map is updated to the installed version" "$WORK/run.txt" || fail "the refresh was not said"
cmp -s "$WORK/edited.map" "$HOME/.zarvel2/ice.map" || fail "the player's edited ice.map was replaced"
# the next start changes nothing; a copy made before the checksums were kept is left alone too
start
grep -q "updated" "$WORK/run.txt" && fail "a second start refreshed a map again: $(cat "$WORK/run.txt")"
rm "$HOME/.zarvel2/maps.copied"
printf 'older' >>"$HOME/.zarvel2/islands.map"; cp "$HOME/.zarvel2/islands.map" "$WORK/old.map"
start
cmp -s "$WORK/old.map" "$HOME/.zarvel2/islands.map" || fail "a copy with no checksum kept was replaced"

# --- make uninstall: the game's folders go, the shared ones stay
make -s -C "$SRC" uninstall DESTDIR="$ROOT" PREFIX=/usr >"$WORK/uninstall.txt" 2>&1 ||
    { cat "$WORK/uninstall.txt"; fail "make uninstall failed"; }
for d in usr/share/games/zarvel2 usr/share/doc/zarvel2; do
    [ -e "$ROOT/$d" ] && fail "make uninstall left /$d: $(ls -A "$ROOT/$d")"
done
for d in usr/games usr/share/man/man6; do
    [ -d "$ROOT/$d" ] || fail "make uninstall removed the shared folder /$d"
done
left=$(cd "$ROOT" && find . -type f)
[ -z "$left" ] || fail "make uninstall left files: $left"
echo "PASS: installed under /usr, the launcher keeps edited maps and refreshes the others, uninstalled"
