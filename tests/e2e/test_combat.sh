#!/bin/bash
# test_combat.sh -- bases on the default map, the twin cannon, the ring burst,
# and the animated water and base pictures, seen on the real screen.
#
# The screen is read back as raw RGB (ImageMagick) and looked at with a small
# Python helper: the Mini-Map with the whole map revealed shows every base as
# a separate block of the blocked-ground colour; shots and animations are
# told by comparing boxes of screenshots taken around the craft, which sits
# on its home base's centre cell in the middle of the 640 x 480 screen.
. "$(dirname "$0")/lib.sh" "$1"

PY="$SANDBOX/look.py"
cat >"$PY" <<'EOF'
import sys
W, H = 640, 480

def load(name):
    return open(name, 'rb').read()

def px(img, x, y):
    i = (y * W + x) * 3
    return img[i:i + 3]

def differ(a, b, x0, y0, x1, y1):
    return sum(1 for y in range(y0, y1) for x in range(x0, x1) if px(a, x, y) != px(b, x, y))

def ring(img, ox, oy, n, c):
    return ox >= 0 and oy >= 0 and ox + n <= W and oy + n <= H and all(
        px(img, ox + k, oy) == c and px(img, ox, oy + k) == c and
        px(img, ox + n - 1, oy + k) == c and px(img, ox + k, oy + n - 1) == c for k in range(n))

def rings(img):
    # one-colour rings of n x n pixels at least 60 wide: the window frame's,
    # the map's blocked border, the sea along it
    found = []
    for oy in range(H - 60):
        for ox in range(W - 60):
            c = px(img, ox, oy)
            if px(img, ox - 1, oy) == c or px(img, ox, oy - 1) == c:
                continue
            n = 0
            while ox + n < W and px(img, ox + n, oy) == c:
                n += 1
            if n >= 60 and ring(img, ox, oy, n, c):
                found.append((ox, oy, n))
    return found

def blocks(img, cx, cy, n):
    # separate blocks inside the ring of its own colour: (cells, width, height)
    blocked = px(img, cx, cy)
    cells = {(x, y) for y in range(n) for x in range(n) if px(img, cx + x, cy + y) == blocked}
    seen, sizes = set(), []
    for c in cells:
        if c in seen:
            continue
        stack, part = [c], []
        seen.add(c)
        while stack:
            x, y = stack.pop()
            part.append((x, y))
            for d in ((1, 0), (-1, 0), (0, 1), (0, -1)):
                m = (x + d[0], y + d[1])
                if m in cells and m not in seen:
                    seen.add(m)
                    stack.append(m)
        xs = [p[0] for p in part]
        ys = [p[1] for p in part]
        if min(xs) == 0 or min(ys) == 0 or max(xs) == n - 1 or max(ys) == n - 1:
            continue                    # the ring itself
        sizes.append((len(part), max(xs) - min(xs) + 1, max(ys) - min(ys) + 1))
    return sizes

def bases(img):
    # the Mini-Map's blocked border is the ring whose colour also makes the
    # base blocks: a main-base 5 x 5 (16 cells when the blinking home marker
    # covers its middle), a mini-base 3 x 3. The radar sweep draws each point
    # twice, the second one pixel to the right, so a block may show one
    # column wider.
    best = (0, 0)
    for ox, oy, n in rings(img):
        sizes = blocks(img, ox, oy, n)
        mains = sum(1 for s in sizes if s[2] == 5 and s[1] in (5, 6) and s[0] >= 16)
        minis = sum(1 for s in sizes if s[2] == 3 and s[1] in (3, 4) and s[0] >= 9)
        if mains + minis > sum(best):
            best = (mains, minis)
    return best

cmd = sys.argv[1]
if cmd == 'bases':
    print('%d %d' % bases(load(sys.argv[2])))
elif cmd == 'differ':
    a, b = load(sys.argv[2]), load(sys.argv[3])
    print(differ(a, b, *[int(v) for v in sys.argv[4:8]]))
elif cmd == 'blast':
    # pixels of the burning screenshot that changed from the calm one in a
    # colour that none of the flying shots showed
    calm, shots, burning = load(sys.argv[2]), load(sys.argv[3]), load(sys.argv[4])
    x0, y0, x1, y1 = [int(v) for v in sys.argv[5:9]]
    shot_colours = {px(shots, x, y) for y in range(y0, y1) for x in range(x0, x1)
                    if px(shots, x, y) != px(calm, x, y)}
    print(sum(1 for y in range(y0, y1) for x in range(x0, x1)
              if px(burning, x, y) != px(calm, x, y) and px(burning, x, y) not in shot_colours))
elif cmd == 'outside':
    # pixels that changed outside the home base (its 7 x 7 cells around the
    # craft), the HUD lines, the frame-rate corner and the Mini-Map
    a, b = load(sys.argv[2]), load(sys.argv[3])
    n = 0
    for y in range(24, H - 40):
        for x in range(W):
            if 200 <= x < 440 and 120 <= y < 360:
                continue
            if x >= W - 120 and y >= H - 120:
                continue
            if px(a, x, y) != px(b, x, y):
                n += 1
    print(n)
EOF

# grab NAME: the screen as raw RGB in the sandbox
grab() {
    import -window root "$SANDBOX/$1.png" || fail "no screenshot"
    convert "$SANDBOX/$1.png" -depth 8 "rgb:$SANDBOX/$1.rgb" || fail "cannot convert $1"
}
look() { python3 "$PY" "$@"; }
stop_game() {
    keys Escape
    wait_exit 20
    [ "$GAME_STATUS" = 0 ] || fail "the game ended with status $GAME_STATUS"
}

# 1. The default map: four main-bases and eight mini-bases, all placed.
start_x
start_game -q -nosound -units 0
wait_for stdout.txt "Initializing units and projectiles" 30
sleep 2
grep -q "I tried hard" "$SANDBOX/stdout.txt" && fail "base placement gave up on the default map"
keys grave                      # the whole map on the Mini-Map
# drag the Mini-Map up and left by its frame, so a map larger than its
# opening size shows whole
xdotool mousemove 634 474 mousedown 1
sleep 0.2
xdotool mousemove 560 420
sleep 0.2
xdotool mousemove 480 330
sleep 0.3
xdotool mouseup 1
sleep 0.2
xdotool mousemove 20 240        # the pointer off the Mini-Map
found=""
for _ in $(seq 12); do          # radar rings cross the blocks while they expand
    sleep 0.4
    grab minimap
    counts=$(look bases "$SANDBOX/minimap.rgb")
    [ "$counts" = "4 8" ] && { found=yes; break; }
done
[ -n "$found" ] || fail "the Mini-Map shows $counts main- and mini-bases, not 4 8"
stop_game

# A map of our own for the rest: sea with an island of 8 x 8 cells (10 to 17),
# which has room for one main-base only, at (11, 11): the craft's home cell is
# (13, 13), and the sea begins 112 pixels west and north of the craft's
# middle and 144 pixels east and south of it.
square_map "$SANDBOX/square.map"

start_game -q -nosound -units 0 -bases 1 -minibases 0 -map square.map
wait_for stdout.txt "Initializing units and projectiles" 30
sleep 2
grep -q "I tried hard" "$SANDBOX/stdout.txt" && fail "no base on the square island"

# 2. The water tiles and the base's beacon animate: of screenshots taken
# 0.35 s apart, some pair differs at sea and some pair at the beacon.
grab still0
water=0
beacon=0
for i in $(seq 8); do
    sleep 0.35
    grab still$i
    prev="$SANDBOX/still$((i - 1)).rgb"
    water=$(( water + $(look outside "$prev" "$SANDBOX/still$i.rgb") ))
    beacon=$(( beacon + $(look differ "$prev" "$SANDBOX/still$i.rgb" 385 310 425 350) ))
    [ "$water" -gt 500 ] && [ "$beacon" -gt 0 ] && [ "$i" -ge 2 ] && break
done
[ "$water" -gt 500 ] || fail "the sea did not move ($water pixels changed)"
[ "$beacon" -gt 0 ] || fail "the base's beacon did not blink"
# the middle of the base itself stays as it is
inside=$(look differ "$SANDBOX/still0.rgb" "$SANDBOX/still$i.rgb" 250 170 380 310)
[ "$inside" -lt 200 ] || fail "the base picture changed by itself ($inside pixels)"

# 3. Ctrl fires the twin cannon straight ahead; the shots burn out.
grab before
xdotool keydown ctrl
sleep 0.4
grab firing
xdotool keyup ctrl
ahead=$(look differ "$SANDBOX/before.rgb" "$SANDBOX/firing.rgb" 296 150 338 218)
behind=$(look differ "$SANDBOX/before.rgb" "$SANDBOX/firing.rgb" 296 262 338 312)
[ "$ahead" -gt 20 ] || fail "no cannon shots ahead of the craft ($ahead pixels)"
[ "$behind" -lt 10 ] || fail "cannon shots behind the craft ($behind pixels)"
sleep 2
grab after
gone=$(look differ "$SANDBOX/before.rgb" "$SANDBOX/after.rgb" 296 150 338 218)
[ "$gone" -lt 10 ] || fail "cannon shots still in flight after 2 s ($gone pixels)"

# 4. Alt fires the ring burst: shots all round the craft, behind it too.
# (These boxes stay on the island, where only the base and grass are.) The shots fly fast: a
# screenshot that came too late is taken again with the next burst, which
# the craft allows once a second.
ring=""
for _ in 1 2 3; do
    xdotool keydown alt
    sleep 0.1
    xdotool keyup alt
    grab burst
    south=$(look differ "$SANDBOX/before.rgb" "$SANDBOX/burst.rgb" 296 262 338 368)
    east=$(look differ "$SANDBOX/before.rgb" "$SANDBOX/burst.rgb" 345 218 446 258)
    west=$(look differ "$SANDBOX/before.rgb" "$SANDBOX/burst.rgb" 212 218 287 258)
    [ "$south" -gt 10 ] && [ "$east" -gt 10 ] && [ "$west" -gt 10 ] && { ring=yes; break; }
    sleep 1.2
done
[ -n "$ring" ] || fail "no ring of shots (south $south, east $east, west $west)"

# 5. Shots burn out in small explosions: with the speed limit at 1 the
# standing craft's shots crawl one pixel a step, so they burn out 60 pixels
# ahead, on the island. A few salvos keep explosions going for a while; they
# show colours that no shot has.
sleep 2
grab calm
keys bracketleft bracketleft bracketleft bracketleft
xdotool keydown ctrl
sleep 0.5
xdotool keyup ctrl
grab crawling
shots=$(look differ "$SANDBOX/calm.rgb" "$SANDBOX/crawling.rgb" 290 130 345 225)
[ "$shots" -gt 10 ] || fail "no slow shots ahead of the craft ($shots pixels)"
# Ctrl stays down while the screenshots are taken, so that shots keep
# burning out however slowly a loaded machine takes its pictures.
blast=0
xdotool keydown ctrl
for i in $(seq 15); do
    grab burning$i
    n=$(look blast "$SANDBOX/calm.rgb" "$SANDBOX/crawling.rgb" "$SANDBOX/burning$i.rgb" 290 130 345 225)
    [ "$n" -gt "$blast" ] && blast=$n
    [ "$blast" -ge 40 ] && break
done
xdotool keyup ctrl
[ "$blast" -ge 40 ] || fail "the shots burnt out without an explosion (at most $blast pixels)"
sleep 2.5
grab burnt
left=$(look differ "$SANDBOX/calm.rgb" "$SANDBOX/burnt.rgb" 290 130 345 225)
[ "$left" -lt 10 ] || fail "something is left where the shots burnt out ($left pixels)"
sleep 0.3
stop_game
echo "PASS: test_combat"
