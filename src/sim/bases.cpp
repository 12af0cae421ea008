// bases.cpp -- bases and unit production.
//
// A main-base is a 5 x 5 block, a mini-base 3 x 3; both are stamped into the
// overlay grid (pictures of frill_gfx) and turn their cells to terrain 3, so
// nothing enters them and random placement never stacks two. Every grid write
// is bounded by the map, whatever the coordinates say. A removed main-base
// leaves nothing pointing at it: the local craft's and every peer's home_base
// are cleared.
#include "sim/bases.h"
#include "frame/clocks.h"
#include "frame/game.h"
#include "frame/lists.h"
#include "frame/messages.h"
#include "frame/reader.h"
#include "frame/settings.h"
#include "sim/craft.h"
#include "sim/effects.h"
#include "sim/match.h"
#include "sim/events.h"
#include "sim/pilot.h"
#include "world/grid.h"
#include "world/mapfile.h"
#include "world/random.h"
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// unit types: name, terrain, build time (ms), price
const UnitType unit_types[4] = {
    {"Truck",   1, 4000, 300},
    {"PT Boat", 0, 6000, 600},
    {"Tank",    1, 8000, 800},
    {"Gunship", 0, 7000, 700},
};
MainBase *mbases = nullptr;
MiniBase *bases = nullptr;

static const int PLACE_ATTEMPTS = 10000;
static const int TILE_NO_BASE_A = 42;   // tiles no base may stand near
static const int TILE_NO_BASE_B = 59;

// the wire images; the rest of each is zeros, the links are not sent
static const WireField mainbase_fields[] = {
    WIRE(MainBase, 0, tile_x), WIRE(MainBase, 4, tile_y), WIRE(MainBase, 8, owner), WIRE(MainBase, 12, health),
};
static const WireField minibase_fields[] = {
    WIRE(MiniBase, 0, tile_x), WIRE(MiniBase, 4, tile_y), WIRE(MiniBase, 8, owner), WIRE_BYTES(MiniBase, 9, reserved),
};

template <class Base, int N>
static void encode_base(const Base &b, uint8_t *out, int size, const WireField (&fields)[N])
{
    Writer w = make_writer(out, static_cast<size_t>(size));
    put_zeros(w, static_cast<size_t>(size));
    put_fields(w, &b, fields, N);
}

// 0 on success; a short image leaves the record as it was
template <class Base, int N>
static int decode_base(const uint8_t *in, int len, Base &b, int size, const WireField (&fields)[N])
{
    if (!in || len < 0)
        return 1;
    Reader r = make_reader(in, static_cast<size_t>(len));
    Base t{};
    read_fields(r, &t, fields, N);
    seek_to(r, static_cast<size_t>(size));
    if (r.bad)
        return 1;
    t.next = nullptr;
    b = t;
    return 0;
}

void encode_mainbase(const MainBase &b, uint8_t out[MAINBASE_IMAGE_SIZE])
{
    encode_base(b, out, MAINBASE_IMAGE_SIZE, mainbase_fields);
}

int decode_mainbase(const uint8_t *in, int len, MainBase &b)
{
    return decode_base(in, len, b, MAINBASE_IMAGE_SIZE, mainbase_fields);
}

void encode_minibase(const MiniBase &b, uint8_t out[MINIBASE_IMAGE_SIZE])
{
    encode_base(b, out, MINIBASE_IMAGE_SIZE, minibase_fields);
}

int decode_minibase(const uint8_t *in, int len, MiniBase &b)
{
    return decode_base(in, len, b, MINIBASE_IMAGE_SIZE, minibase_fields);
}

static bool grids_ready() { return map && terrain && overlay; }

// one overlay picture, and optionally blocked ground, when the cell is on the map
static void put_cell(int x, int y, int picture, bool block)
{
    if (!grids_ready() || !cell_inside(x, y))
        return;
    overlay[cell_index(x, y)] = (uint16_t)picture;
    if (block)
        set_terrain(x, y, TERRAIN_BLOCKED);
}

// a base whose block would leave the map is not drawn into it
static bool block_fits(int x, int y, const char *kind)
{
    if (x >= 0 && x <= map_width - 3 && y >= 0 && y <= map_height - 3)
        return true;
    msg_printf(MSG_INFO, "Warning: %s coordinates (%d, %d) out of range!", kind, x, y);
    return false;
}

void stamp_mainbase(const MainBase *b)
{
    if (!b || !block_fits(b->tile_x, b->tile_y, "Main-base"))
        return;
    int x = b->tile_x, y = b->tile_y;
    for (int j = 0; j < 5; j++)
        for (int i = 0; i < 5; i++)
            put_cell(x + i, y + j, 1 + i + j * 5, true);
    put_cell(x - 1, y - 1, 35, false);
    put_cell(x + 5, y - 1, 36, false);
    put_cell(x - 1, y + 5, 37, false);
    put_cell(x + 5, y + 5, 38, false);
}

void stamp_minibase(const MiniBase *b)
{
    if (!b || !block_fits(b->tile_x, b->tile_y, "Mini-base"))
        return;
    int x = b->tile_x, y = b->tile_y;
    int picture = 26;
    for (int j = 0; j < 3; j++)
        for (int i = 0; i < 3; i++) {
            int cx = x + i, cy = y + j;
            if (cx <= 0 || cx >= map_width || cy <= 0 || cy >= map_height)
                continue;
            put_cell(cx, cy, picture++, true);
        }
}

// a zeroed base of either kind at the head of its list, counted in the tally
template <class Base> static Base *new_base(Base *&list, int x, int y, int owner, int image_size)
{
    Base *b = static_cast<Base *>(calloc(1, sizeof *b));
    if (!b)
        return nullptr;
    b->tile_x = x;
    b->tile_y = y;
    b->owner = (uint8_t)owner;
    b->next = list;
    list = b;
    alloc_tally += image_size;
    return b;
}

MainBase *place_mainbase(int x, int y, int owner)
{
    MainBase *b = new_base(mbases, x, y, owner, MAINBASE_IMAGE_SIZE);
    if (!b)
        return nullptr;
    b->health = BASE_HEALTH;
    if (owner != 255 && owner == player.id)
        player.home_base = b;
    stamp_mainbase(b);
    return b;
}

MiniBase *place_minibase(int x, int y, int owner)
{
    MiniBase *b = new_base(bases, x, y, owner, MINIBASE_IMAGE_SIZE);
    if (!b)
        return nullptr;
    memset(b->reserved, 255, sizeof b->reserved);
    stamp_minibase(b);
    return b;
}

// every cell of the square (x0, y0) .. (x1, y1) on the map is land
static bool all_land(int x0, int y0, int x1, int y1)
{
    for (int y = y0; y <= y1; y++)
        for (int x = x0; x <= x1; x++)
            if (!cell_inside(x, y) || terrain[cell_index(x, y)] != TERRAIN_LAND)
                return false;
    return true;
}

// no cell of the square that lies on the map holds a tile bases keep away from
static bool clear_of_marks(int x0, int y0, int x1, int y1)
{
    for (int y = y0; y <= y1; y++)
        for (int x = x0; x <= x1; x++) {
            if (!cell_inside(x, y))
                continue;
            int t = map[cell_index(x, y)];
            if (t == TILE_NO_BASE_A || t == TILE_NO_BASE_B)
                return false;
        }
    return true;
}

// block: the base's side; margin, land and clear: the rules of its spot
struct Placement { int margin, land_hi, clear_lo, clear_hi; };
static const Placement MAIN_SPOT = {7, 6, 5, 9};
static const Placement MINI_SPOT = {5, 4, 3, 5};

static bool good_spot(const Placement &p, int x, int y)
{
    if (x < p.margin || x > map_width - p.margin || y < p.margin || y > map_height - p.margin)
        return false;
    return all_land(x - 1, y - 1, x + p.land_hi, y + p.land_hi) &&
           clear_of_marks(x - p.clear_lo, y - p.clear_lo, x + p.clear_hi, y + p.clear_hi);
}

// A good random spot; 0 when found. When the random attempts all miss, the
// cells are searched in turn from the last one tried, so a map with room
// (however little) always gives it, and "no room" is never down to chance.
static int find_spot(const Placement &p, int &x, int &y)
{
    for (int n = 0; n < PLACE_ATTEMPTS; n++) {
        x = sim_rand() % map_width;
        y = sim_rand() % map_height;
        if (good_spot(p, x, y))
            return 0;
    }
    long cells = static_cast<long>(map_width) * map_height, from = static_cast<long>(y) * map_width + x;
    for (long k = 1; k <= cells; k++) {
        long at = (from + k) % cells;
        x = static_cast<int>(at % map_width);
        y = static_cast<int>(at / map_width);
        if (good_spot(p, x, y))
            return 0;
    }
    return 1;
}

// With computer players in the game every seat should have the same
// prospects. A computer player goes for the nearest rival base first, so a
// layout is fair when each base is the nearest rival of exactly one other
// and every base's nearest rival stands about as far off; of many random
// layouts of good spots, the fairest is taken (ties: the widest spread).
enum { LAYOUT_SPOTS = 64, LAYOUT_TRIALS = 600 };

struct Spot { int x, y; int water; };   // water: sea cells within a boat's reach of the base's centre

static long squared_distance(const Spot &a, const Spot &b)
{
    long dx = a.x - b.x, dy = a.y - b.y;
    return dx * dx + dy * dy;
}

// Sea cells 4 to 8 cells from the centre of a base at (x, y): where boats shell it from.
static int water_in_reach(int x, int y)
{
    int n = 0;
    for (int dy = -8; dy <= 8; dy++)
        for (int dx = -8; dx <= 8; dx++) {
            int ring = abs(dx) > abs(dy) ? abs(dx) : abs(dy);
            int cx = x + 2 + dx, cy = y + 2 + dy;
            n += ring >= 4 && cell_inside(cx, cy) && terrain[cell_index(cx, cy)] == TERRAIN_WATER;
        }
    return n;
}

// Good spots for a main-base, no two whose blocks or margins touch; how many.
static int gather_spots(Spot *spots, int cap)
{
    int n = 0;
    for (int k = 0; k < cap; k++) {
        Spot s;
        if (find_spot(MAIN_SPOT, s.x, s.y))
            break;
        bool apart = true;
        for (int i = 0; i < n && apart; i++)
            apart = abs(spots[i].x - s.x) >= 9 || abs(spots[i].y - s.y) >= 9;
        if (!apart)
            continue;
        s.water = water_in_reach(s.x, s.y);
        spots[n++] = s;
    }
    return n;
}

// How unfair a layout is: 0 when each base is one rival's nearest and the
// nearest rivals stand equally far; bases crowded together cost too.
static double layout_cost(const Spot *spots, const int *pick, int n)
{
    int targeted[LAYOUT_SPOTS] = {0};
    double nearest_min = 1e18, nearest_max = 0, mean_min = 1e18, mean_max = 0, wet_min = 1e18, wet_max = 0;
    for (int i = 0; i < n; i++) {
        long best = LONG_MAX;
        int at = i;
        double sum = 0;
        for (int j = 0; j < n; j++) {
            long d = j == i ? LONG_MAX : squared_distance(spots[pick[i]], spots[pick[j]]);
            sum += j == i ? 0 : sqrt(static_cast<double>(d));
            if (d < best) {
                best = d;
                at = j;
            }
        }
        targeted[at]++;
        double d = sqrt(static_cast<double>(best)), mean = sum / (n - 1);
        nearest_min = d < nearest_min ? d : nearest_min;
        nearest_max = d > nearest_max ? d : nearest_max;
        mean_min = mean < mean_min ? mean : mean_min;
        mean_max = mean > mean_max ? mean : mean_max;
        double wet = spots[pick[i]].water;
        wet_min = wet < wet_min ? wet : wet_min;
        wet_max = wet > wet_max ? wet : wet_max;
    }
    double cost = 0;
    for (int i = 0; i < n; i++)
        cost += (targeted[i] - 1) * (targeted[i] - 1);
    double room = sqrt(static_cast<double>(map_width) * map_height / n);
    cost += 4.0 * (1.0 - nearest_min / nearest_max);
    cost += 4.0 * (1.0 - mean_min / mean_max);     // a base amid the others is everybody's later target
    cost += 2.0 * (wet_max - wet_min) / 200.0;     // sea in reach lets boats shell a base
    cost += 4.0 * (nearest_min < 0.6 * room ? 1.0 - nearest_min / (0.6 * room) : 0.0);
    return cost;
}

// The fairest of LAYOUT_TRIALS random choices of n of the spots, into pick.
static void fairest_layout(const Spot *spots, int count, int n, int *pick)
{
    double best = 1e18;
    int trial[LAYOUT_SPOTS];
    for (int t = 0; t < LAYOUT_TRIALS; t++) {
        for (int i = 0; i < count; i++)
            trial[i] = i;
        for (int i = 0; i < n; i++) {
            int j = i + sim_rand() % (count - i);
            int k = trial[i];
            trial[i] = trial[j];
            trial[j] = k;
        }
        double c = layout_cost(spots, trial, n);
        if (c < best) {
            best = c;
            memcpy(pick, trial, sizeof(int) * n);
        }
    }
}

// The main-bases of a game with computer players; how many were placed.
static int place_fair_mainbases(int want)
{
    Spot spots[LAYOUT_SPOTS];
    int count = gather_spots(spots, LAYOUT_SPOTS);
    int n = want < count ? want : count;
    if (n <= 0)
        return 0;
    int pick[LAYOUT_SPOTS];
    for (int i = 0; i < n; i++)
        pick[i] = i;
    if (n > 1)
        fairest_layout(spots, count, n, pick);
    for (int i = 0; i < n; i++)
        place_mainbase(spots[pick[i]].x, spots[pick[i]].y, i);
    return n;
}

void random_bases()
{
    if (!grids_ready() || map_width <= 0 || map_height <= 0)
        return;
    int want = settings.num_mainbases, x, y;
    int placed = settings.bots > 0 ? place_fair_mainbases(want) : 0;
    if (settings.bots > 0 && placed < want)
        msg_printf(MSG_INFO, "I tried hard but could only create %d out of the requested %d main-bases.", placed,
                   want);
    for (int i = 1; i <= want && settings.bots <= 0; i++) {
        if (find_spot(MAIN_SPOT, x, y)) {
            msg_printf(MSG_INFO, "I tried hard but could only create %d out of the requested %d main-bases.",
                       i - 1, want);
            break;
        }
        place_mainbase(x, y, i - 1);
    }
    want = settings.num_minibases;
    int owner = settings.net_role != 0 ? 255 : player.id;
    for (int i = 1; i <= want; i++) {
        if (find_spot(MINI_SPOT, x, y)) {
            msg_printf(MSG_INFO, "I tried hard but could only create %d out of the requested %d mini-bases.",
                       i - 1, want);
            break;
        }
        place_minibase(x, y, owner);
    }
}

static void explode_mainbase(MainBase *b)
{
    for (int j = 0; j < 5; j++)
        for (int i = 0; i < 5; i++) {
            int x = b->tile_x + i, y = b->tile_y + j;
            if (grids_ready() && cell_inside(x, y))
                overlay[cell_index(x, y)] = 0;
            int r1 = sim_rand() % 16, r2 = sim_rand() % 16;
            frill_start(FRILL_BIG, x, y, r1 - 8, r2 - 8);
        }
}

void check_dead_bases()
{
    for (;;) {
        MainBase *b = mbases;
        while (b && b->health > 0)
            b = b->next;
        if (!b)
            return;
        explode_mainbase(b);
        if (player.home_base && b->owner == player.id)
            msg_printf(MSG_INFO, "Aw, your base is toast..  better luck next time!");
        tally_base_destroyed(b->tile_x, b->tile_y, b->owner);
        remove_mainbase(b);
    }
}

static void forget_mainbase(const MainBase *b)
{
    if (player.home_base == b)
        player.home_base = nullptr;
    for (auto &e : peer_table)
        if (e.home_base == b)
            e.home_base = nullptr;
}

void remove_mainbase(MainBase *b)
{
    if (!b || !unlink_node(mbases, b))
        return;     // not one of ours: leave it to whoever holds it
    forget_mainbase(b);
    alloc_tally -= MAINBASE_IMAGE_SIZE;
    free(b);
}

void free_all_bases()
{
    while (mbases)
        remove_mainbase(mbases);
    while (bases) {
        MiniBase *b = bases;
        bases = b->next;
        alloc_tally -= MINIBASE_IMAGE_SIZE;
        free(b);
    }
}

static bool valid_type(int type) { return type >= 0 && type < 4; }

void order_unit(Pilot &p, int type)
{
    Player &c = *p.craft;
    if (p.pending_type != -1 || !valid_type(type))
        return;
    const UnitType &t = unit_types[type];
    if (c.funds < t.price) {
        if (p.local)
            msg_printf(MSG_INFO, "Insufficient funds to purchase a %s!", t.name);
        return;
    }
    p.pending_type = type;
    c.funds -= t.price;
    tally_unit_bought(c.id);
    p.order_start = game_time;
    char caption[64];
    snprintf(caption, sizeof caption, "%s Order: 0%%", t.name);
    emit_text_for(p, EV_ORDER_TITLE, caption);
}

void production_tick(Pilot &p)
{
    if (p.pending_type < 0 || !valid_type(p.pending_type)) {
        p.order_ready = 0;
        return;
    }
    const UnitType &t = unit_types[p.pending_type];
    if (p.order_ready || game_time - p.order_start <= (uint32_t)t.build_ms)
        return;
    if (p.local)
        msg_printf(MSG_INFO, "A %s is ready and waiting to be picked up", t.name);
    p.order_ready = 1;
    char caption[64];
    snprintf(caption, sizeof caption, "%s Ready", t.name);
    emit_text_for(p, EV_ORDER_TITLE, caption);
}

void load_default_map()
{
    if (!terrain)
        return;
    size_t cells = (size_t)map_width * map_height;
    memset(terrain, 0, cells);
    memset(overlay, 0, cells * 2);
    memset(unit_at, 0, cells);
    terrain_changes++;
    char name[256];
    snprintf(name, sizeof name, "%s", settings.map_name[0] ? settings.map_name : "islands.map");
    load_map(name);
    random_bases();
    block_border();
    map_dirty = 1;
    if (settings.net_role == 1)
        player.home_base = nullptr;
}
