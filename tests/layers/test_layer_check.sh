#!/bin/bash
# test_layer_check.sh -- the layer check passes on the tree and fails, naming
# the file and line, on a scratch copy into which a file reaches up a layer;
# and the build of a scratch copy whose files call up a layer, however they
# declare what they call, fails at the link of those layers' programs.
set -u
here=$(cd "$(dirname "$0")/../.." && pwd)
check="python3 $here/tools/layer_check.py"
scratch=$(mktemp -d /tmp/zarvel-layers.XXXXXX)
trap '[ -n "${KEEP_SCRATCH:-}" ] || rm -rf "$scratch"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

$check "$here/src" >/dev/null || fail "the tree itself does not pass the layer check"

# case: the file to spoil, the line appended to it, what the report must say
cases=(
  "sim/craft.cpp|#include \"net/packets.h\"|sim/craft (sim) includes net/packets.h of the net layer"
  "world/grid.cpp|#include \"sim/units.h\"|world/grid (world) includes sim/units.h of the sim layer"
  "frame/messages.cpp|#include \"frame/keys.h\"|frame/messages (core) includes frame/keys.h of the app layer"
  "net/dispatch.cpp|#include \"gui/windows.h\"|net/dispatch (net) includes gui/windows.h of the gui layer"
  "sim/units.cpp|static int up() { return key[KEY_UP]; }|sim/units (sim) reads the input global key"
  "world/tiles.cpp|int clicked() { return mouse_b & 1; }|world/tiles (world) reads the input global mouse_b"
  "sim/craft.cpp|#include <view/hud.h>|sim/craft (sim) includes view/hud.h of the view layer"
  "sim/units.cpp|#include \"../gui/windows.h\"|sim/units (sim) includes gui/windows.h of the gui layer"
  "sim/craft.cpp|void draw_hud();|sim/craft (sim) declares draw_hud of the view layer"
  "sim/bots.cpp|extern void close_all_windows ();|sim/bots (sim) declares close_all_windows of the gui layer"
  "sim/units.cpp|static void f() { int main_loop(); main_loop(); }|sim/units (sim) declares main_loop of the app layer"
  "world/grid.cpp|extern int bgx, bgy;|world/grid (world) declares bgy of the view layer"
  "frame/messages.cpp|void main_loop();|frame/messages (core) declares main_loop of the app layer"
  "sim/units.cpp|static int up() { return seen.keys[KEY_UP]; }|sim/units (sim) reads the seam's keys: seen"
  "sim/craft.cpp|static int any(const SeenInput &s) { return s.mouse_b; }|sim/craft (sim) reads the seam's keys: SeenInput"
  "world/tiles.cpp|static int k() { return platform.key_read(); }|world/tiles (world) reads the seam's keys: platform.key_read"
  "sim/bots.cpp|static void look() { take_input(); }|sim/bots (sim) reads the seam's keys: take_input"
)
for c in "${cases[@]}"; do
  IFS='|' read -r file line want <<<"$c"
  rm -rf "$scratch/src"
  cp -r "$here/src" "$scratch/src"
  echo "$line" >>"$scratch/src/$file"
  at=$(wc -l <"$scratch/src/$file")
  out=$($check "$scratch/src")
  status=$?
  [ $status -eq 1 ] || fail "$file: status $status, not 1, after: $line"
  echo "$out" | grep -qF "$scratch/src/$file:$at: $want" || fail "$file: no report at line $at of: $want (got: $out)"
done

# a comment or a text that names an input global is no read of it
rm -rf "$scratch/src"
cp -r "$here/src" "$scratch/src"
echo '// key[KEY_UP] is read by the key handler, not here' >>"$scratch/src/sim/craft.cpp"
echo 'static const char *what = "mouse_b";' >>"$scratch/src/sim/craft.cpp"
$check "$scratch/src" >/dev/null || fail "a comment or a text counted as a read of an input global"

# what only looks like one: a list of its own named "seen", a prototype of
# the file's own helper, the view's own prototype of what it draws
rm -rf "$scratch/src"
cp -r "$here/src" "$scratch/src"
echo 'static bool seen[4]; static int marks() { return seen[0] ? 1 : 0; }' >>"$scratch/src/sim/regions.cpp"
echo 'static void close_all_windows(); static void close_all_windows() {}' >>"$scratch/src/sim/units.cpp"
echo 'void draw_hud();' >>"$scratch/src/view/mapview.cpp"
out=$($check "$scratch/src") || fail "a file's own names counted as reaching up a layer: $out"

# The link: each layer's program holds every file of the layer and only the
# layers below, so calls up a layer that the game itself links without a
# murmur fail there, whatever the files declare.
tree="$scratch/tree"
mkdir -p "$tree"
for item in "$here"/*; do
    case $(basename "$item") in build*) ;; *) cp -r "$item" "$tree"/ ;; esac
done
cat >>"$tree/src/sim/craft.cpp" <<'CALLS'
void draw_hud();
void close_all_windows();
void called_up_from_craft() { draw_hud(); close_all_windows(); }
CALLS
cat >>"$tree/src/world/grid.cpp" <<'CALLS'
void clear_projectiles();
void called_up_from_grid() { clear_projectiles(); }
CALLS
cat >>"$tree/src/frame/messages.cpp" <<'CALLS'
void main_loop();
void called_up_from_messages() { main_loop(); }
CALLS
if ! cmake -S "$tree" -B "$tree/b" -DCMAKE_BUILD_TYPE=Check -DZARVEL_DATA=OFF -DZARVEL_GAME=OFF >"$scratch/configure.log" 2>&1; then
    fail "the scratch copy does not configure: $(tail -5 "$scratch/configure.log")"
else
    # program, the function called up a layer, the file that calls it
    links=(
      "layer_link_sim|draw_hud()|sim/craft.cpp"
      "layer_link_sim|close_all_windows()|sim/craft.cpp"
      "layer_link_world|clear_projectiles()|world/grid.cpp"
      "layer_link_core|main_loop()|frame/messages.cpp"
    )
    for program in layer_link_core layer_link_world layer_link_sim; do
        log="$scratch/$program.log"
        cmake --build "$tree/b" -j "${LAYER_CHECK_JOBS:-2}" --target "$program" >"$log" 2>&1 &&
            fail "$program linked with files that call up a layer"
        grep -E "\.(cpp|h):[0-9]+:[0-9]+: error:" "$log" >/dev/null &&
            fail "$program: the scratch copy failed to compile, not to link: $(grep -m3 -E ": error:" "$log")"
        grep -q "\[.*$program\] Error" "$log" || fail "$program: the build did not fail at its link: $(tail -3 "$log")"
    done
    for l in "${links[@]}"; do
        IFS='|' read -r program called file <<<"$l"
        grep -q "$(basename "$file"):(.text[^)]*): undefined reference to \`$called'" "$scratch/$program.log" ||
            fail "$program: no undefined reference to $called from $file"
    done
fi

[ $failures -eq 0 ] && echo "layer check: every case as expected"
exit $((failures != 0))
