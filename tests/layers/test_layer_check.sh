#!/bin/bash
# test_layer_check.sh -- the layer check passes on the tree and fails, naming
# the file and line, on a scratch copy into which a file reaches up a layer.
set -u
here=$(cd "$(dirname "$0")/../.." && pwd)
check="python3 $here/tools/layer_check.py"
scratch=$(mktemp -d /tmp/zarvel-layers.XXXXXX)
trap 'rm -rf "$scratch"' EXIT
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

[ $failures -eq 0 ] && echo "layer check: every case as expected"
exit $((failures != 0))
