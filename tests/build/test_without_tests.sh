#!/usr/bin/env bash
# test_without_tests.sh SOURCE_DIR -- the build configured with -DZARVEL_TESTS=OFF
# looks for no test or benchmark library (GoogleTest, Google Benchmark, Boost)
# and defines no test target: the game alone needs only Allegro, zlib, the
# compiler, CMake, pkg-config and Python 3.
set -u
src=$(cd "$1" && pwd)
work=$(mktemp -d /tmp/zarvel-notests.XXXXXX)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
cmake -S "$src" -B "$work" -DZARVEL_TESTS=OFF -DZARVEL_DATA=OFF >"$work/configure.txt" 2>&1 ||
    { cat "$work/configure.txt"; fail "the build without tests does not configure"; }
found=$(grep -iE "^(GTest|benchmark|Boost)[A-Za-z_]*(_DIR|_LIBRARY|_INCLUDE_DIR)[^=]*=" "$work/CMakeCache.txt")
[ -z "$found" ] || fail "the build without tests looked for test libraries: $found"
targets=$(cmake --build "$work" --target help 2>/dev/null)
printf '%s\n' "$targets" | grep -qx '\.\.\. zarvel2' || fail "no game target: $targets"
for t in unit_tests zarvel_bench zarvel_match; do
    printf '%s\n' "$targets" | grep -qx "\.\.\. $t" && fail "the build without tests defines $t"
done
# and the build with them does look for GoogleTest (so the check above can see one)
cmake -S "$src" -B "$work/with" -DZARVEL_DATA=OFF >/dev/null 2>&1 || fail "the build with tests does not configure"
grep -qE "^GTest_DIR|^GTEST_" "$work/with/CMakeCache.txt" || fail "the build with tests shows no GoogleTest in its cache"
echo "PASS: -DZARVEL_TESTS=OFF needs no test or benchmark library"
