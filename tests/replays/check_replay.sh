#!/usr/bin/env bash
# check_replay.sh GAME RUN_DIR FILE [went] -- replays the kept recording FILE
# headless with GAME in a copy of the run folder. It passes when the replay
# plays to the end, with status 0, and its closing report ends on the world
# checksum the recording's end holds. With "went" (the game built with one
# rule changed) it passes only when the replay says where it went its own way
# instead, with status 1, and never reaches that checksum.
set -u
game=$(realpath "$1")
rec=$(realpath "$3")
expect=${4:-end}
work=$(mktemp -d /tmp/zarvel-replay.XXXXXX)
trap 'rm -rf "$work"' EXIT
cp -r "$2"/. "$work"/
rm -f "$work"/msg.log "$work"/zarvel2.cfg
said=""
fail() { echo "FAIL: $*"; printf '%s\n' "$said" | tail -15; exit 1; }

# the checksum of the end record
here=$(cd "$(dirname "$0")" && pwd)
end=$(python3 "$here/../../tools/record_end.py" "$rec") || { echo "FAIL: $rec does not read"; exit 1; }
sum=${end#* }

said=$(cd "$work" && timeout 100 "$game" -replay "$rec" -headless 2>&1)
status=$?
went=$(printf '%s\n' "$said" | grep -E "^The replay went its own way at [0-9]+ seconds\.$")
if [ "$expect" = went ]; then
    [ -n "$went" ] || fail "with a rule changed, $(basename "$rec") did not go its own way (status $status)"
    [ "$status" -eq 1 ] || fail "a replay that went its own way ended with status $status"
    printf '%s\n' "$said" | grep -q "World checksum: $sum" && fail "the changed rule still reached the recorded checksum $sum"
    echo "PASS: $(basename "$rec") with a rule changed: $went"
    exit 0
fi
[ -z "$went" ] || fail "$(basename "$rec"): $went"
[ "$status" -eq 0 ] || fail "the replay of $(basename "$rec") ended with status $status"
[ "$(printf '%s\n' "$said" | grep "World checksum: " | tail -1)" = "World checksum: $sum" ] ||
    fail "the replay's closing checksum is not the recording's $sum"
echo "PASS: $(basename "$rec") replays to its checksum $sum"
