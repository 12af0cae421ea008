// botmind.cpp -- a computer player's decisions and its hands on the controls.
//
// Everything it knows it reads from the world as a pilot would see it: the
// craft's own gauges, the other craft, the bases and the units. It never
// writes the world; what it wants goes out as a CraftInput.
#include "sim/botmind.h"
#include "frame/clocks.h"
#include "sim/bases.h"
#include "sim/match.h"
#include "sim/craft.h"
#include "sim/pilot.h"
#include "sim/projectiles.h"
#include "sim/regions.h"
#include "sim/units.h"
#include "world/grid.h"
#include "world/random.h"
#include <cstdlib>

static const int32_t ONE = 65536;

// skill 1 .. 3: ms between thoughts, aim error (binary angle), range it
// fights at (cells), fuel and health it turns home at, how near its base
// (cells from the centre) the raiders it shoots must stand (0: it leaves
// them to its guards), seconds of a match before it buys its first unit,
// seconds it rests after setting one down. Skill 1 gives a newcomer nine
// minutes to find its feet and then comes at a walk; skill 2 shoots the
// raiders at its walls; skill 3 every one in shelling range.
struct SkillRow { int think_ms, aim_error, fight_cells, home_fuel, home_health, defend_cells, calm_s, rest_s; };
static const SkillRow skill_rows[3] = {
    {450, 20, 6,  2500, 30, 0,  540, 20},
    {300, 10, 8,  3000, 40, 6,  0,   0},
    {150,  3, 10, 3500, 50, 10, 0,   0},
};

static const SkillRow &row(int skill)
{
    int k = skill < 1 ? 1 : skill > 3 ? 3 : skill;
    return skill_rows[k - 1];
}

int think_interval(int skill) { return row(skill).think_ms; }

static int32_t abs_x(const Player &p) { return p.tile_x * 32 + p.pix_x; }
static int32_t abs_y(const Player &p) { return p.tile_y * 32 + p.pix_y; }

static int cells_between(int32_t ax, int32_t ay, int32_t bx, int32_t by)
{
    int dx = abs(ax - bx) / 32, dy = abs(ay - by) / 32;
    return dx > dy ? dx : dy;
}

static bool home_cell_reached(const Pilot &p)
{
    const Player &me = *p.craft;
    const MainBase *b = me.home_base;
    return b && me.tile_x == b->tile_x + 2 && me.tile_y == b->tile_y + 2;
}

static bool near_home(const Pilot &p)
{
    const Player &me = *p.craft;
    const MainBase *b = me.home_base;
    return b && cells_between(abs_x(me), abs_y(me), b->tile_x * 32 + 80, b->tile_y * 32 + 80) <= 4;
}

int nearest_foe(const Pilot &p, int range_cells, int &close_foes)
{
    const Player &me = *p.craft;
    int best = -1, best_d = range_cells + 1;
    close_foes = 0;
    for (int i = 0; i < peers_used(); i++) {
        const Player &e = craft_seen(p, i);     // its own entry: the local craft
        if (peer_table[i].active != 1 || e.id == me.id || e.health <= 0 || e.dead)
            continue;
        int d = cells_between(abs_x(me), abs_y(me), abs_x(e), abs_y(e));
        if (d <= 3)
            close_foes++;
        if (d < best_d) {
            best_d = d;
            best = i;
        }
    }
    return best;
}

// Bases of players still in the game come first: a neutral one, or one of
// a player who is out (a client's base falls in its own world), wins nothing.
static const MainBase *nearest_base(const Pilot &p, bool players_only)
{
    const Player &me = *p.craft;
    const MainBase *best = nullptr;
    int best_d = 1 << 30;
    for (const MainBase *b = mbases; b; b = b->next) {
        if (b->owner == me.id || b->health <= 0 || stands_outside(b->owner) ||
            (players_only && (!tallies[b->owner].in_game || tallies[b->owner].out)))
            continue;
        int d = cells_between(abs_x(me), abs_y(me), b->tile_x * 32 + 80, b->tile_y * 32 + 80);
        if (d < best_d) {
            best_d = d;
            best = b;
        }
    }
    return best;
}

const MainBase *target_base(const Pilot &p)
{
    const MainBase *b = match_on ? nearest_base(p, true) : nullptr;
    return b ? b : nearest_base(p, false);
}

// The enemy units on the ground about the own base: those near it, and the
// one in shelling range nearest the craft.
Raiders raiders_at_home(const Pilot &p, int reach)
{
    Raiders r = {0, nullptr};
    const Player &me = *p.craft;
    const MainBase *b = me.home_base;
    if (!b)
        return r;
    int best_d = 1 << 30;
    for (const Unit *u = units; u; u = u->next) {
        if (u->owner == me.id || u->carrier != 255)
            continue;
        int dx = abs(u->tile_x - b->tile_x - 2), dy = abs(u->tile_y - b->tile_y - 2);
        if (dx < 10 && dy < 10)
            r.near_base++;
        if (dx >= reach || dy >= reach)
            continue;
        int d = cells_between(abs_x(me), abs_y(me), u->tile_x * 32 + u->pix_x, u->tile_y * 32 + u->pix_y);
        if (d < best_d) {
            best_d = d;
            r.nearest = u;
        }
    }
    return r;
}

// A free water cell 4 to 8 cells from a base's centre, the nearest to 6:
// a boat set down there shells the base, or sails to it. False when none.
bool water_spot(const MainBase *b, int &x, int &y)
{
    if (!b || !terrain || !unit_at)
        return false;
    int cx = b->tile_x + 2, cy = b->tile_y + 2, best = 1 << 30;
    for (int dy = -8; dy <= 8; dy++)
        for (int dx = -8; dx <= 8; dx++) {
            int ring = abs(dx) > abs(dy) ? abs(dx) : abs(dy);
            int sx = cx + dx, sy = cy + dy;
            if (ring < 4 || !cell_inside(sx, sy))
                continue;
            int c = cell_index(sx, sy);
            int score = abs(ring - 6) * 1000 + abs(dx) + abs(dy);
            if (terrain[c] != TERRAIN_WATER || unit_at[c] || score >= best)
                continue;
            best = score;
            x = sx;
            y = sy;
        }
    return best < (1 << 30);
}

bool free_water_near(int cx, int cy, int radius, int &x, int &y)
{
    if (!terrain || !unit_at)
        return false;
    for (int ring = 0; ring <= radius; ring++)
        for (int dy = -ring; dy <= ring; dy++)
            for (int dx = -ring; dx <= ring; dx++) {
                if (abs(dx) != ring && abs(dy) != ring)
                    continue;
                int sx = cx + dx, sy = cy + dy;
                if (!cell_inside(sx, sy))
                    continue;
                int c = cell_index(sx, sy);
                if (terrain[c] != TERRAIN_WATER || unit_at[c])
                    continue;
                x = sx;
                y = sy;
                return true;
            }
    return false;
}

// The craft carries every kind. Every third purchase is a boat when the
// target base has water in reach: a gunship, or for a weaker player the
// cheaper PT boat. Otherwise trucks and tanks; a better player saves for the
// dearer kind of each.
int unit_to_buy(const Pilot &p, int skill, int purchases)
{
    const Player &me = *p.craft;
    if (p.pending_type != -1 || p.order_ready || me.carried)
        return -1;
    int x, y;
    if (purchases % 3 == 2 && water_spot(target_base(p), x, y)) {
        if (skill > 1 && me.funds >= unit_types[UNIT_GUNSHIP].price)
            return UNIT_GUNSHIP;
        if (skill < 3 && me.funds >= unit_types[UNIT_PT_BOAT].price)
            return UNIT_PT_BOAT;
        return -1;
    }
    if (skill == 1 && me.funds >= unit_types[UNIT_TRUCK].price)
        return UNIT_TRUCK;      // it spends at once, on the cheapest
    if (me.funds >= unit_types[UNIT_TANK].price)
        return UNIT_TANK;
    if (skill < 3 && me.funds >= unit_types[UNIT_TRUCK].price)
        return UNIT_TRUCK;
    return -1;
}

static void aim_at_base(BotMind &m, const MainBase *b)
{
    m.aim_x = b->tile_x * 32 + 64 + PARK_X;
    m.aim_y = b->tile_y * 32 + 64 + PARK_Y;
}

// Out toward the nearest enemy base and back home, over and over.
static void patrol(const Pilot &p, BotMind &m)
{
    const Player &me = *p.craft;
    const MainBase *t = target_base(p);
    const MainBase *h = me.home_base;
    if (!t || !h) {
        if (h)
            aim_at_base(m, h);
        return;
    }
    int32_t hx = h->tile_x * 32 + 80, hy = h->tile_y * 32 + 80;
    int32_t tx = t->tile_x * 32 + 80, ty = t->tile_y * 32 + 80;
    int32_t gx = m.outward ? hx + (tx - hx) * 2 / 3 : hx + (tx - hx) / 6;
    int32_t gy = m.outward ? hy + (ty - hy) * 2 / 3 : hy + (ty - hy) / 6;
    if (cells_between(abs_x(me), abs_y(me), gx, gy) < 3) {
        m.outward = !m.outward;
        gx = m.outward ? hx + (tx - hx) * 2 / 3 : hx + (tx - hx) / 6;
        gy = m.outward ? hy + (ty - hy) * 2 / 3 : hy + (ty - hy) / 6;
    }
    m.aim_x = gx;
    m.aim_y = gy;
}

// Once it turns home, or passes over home, it stays until topped up: the
// craft settling on the home cell may drift a pixel off it, which must not
// send it out again on a sip of fuel.
static bool wants_home(const Pilot &p, BotMind &m, int skill)
{
    const Player &me = *p.craft;
    const SkillRow &r = row(skill);
    bool topped_up = me.fuel >= 9500 && me.health >= 95;
    if (me.fuel < r.home_fuel || me.health < r.home_health || (home_cell_reached(p) && !topped_up))
        m.refuelling = true;
    else if (topped_up || !me.home_base)
        m.refuelling = false;
    return m.refuelling;
}

// The order key, then, at the next thought, the drop: as a pilot gives
// them, for a unit takes the order it carries when it is set down. True
// when the drop is pressed.
static bool set_down(const Pilot &p, CraftInput &in, int order)
{
    const Player &me = *p.craft;
    if (me.carried->order != order) {
        in.order = static_cast<int8_t>(order);
        return false;
    }
    in.pick_up = true;
    return true;
}

// Near an enemy base, on its own kind of ground, in range of it: the carried
// unit is set down there, to guard where it shells the base, or (every second
// one) sent on at the base itself. (All sent on, they walked into the base's
// guards: in matches the games took longer and the better player won less often.)
// The side goes round the base drop by drop; an approach that cost the craft
// comes next time from three sides on and from another distance, all within
// the guards' shelling range, so a defender who holds one spot under fire
// does not meet the same approach over and over.
static const int side_x[8] = {0, 1, 1, 1, 0, -1, -1, -1}, side_y[8] = {-1, -1, 0, 1, 1, 1, 0, -1};
static const int drop_cells[3] = {6, 9, 7};

// The cell `dist` cells off base t's centre on `side`: on the map, free land; else false.
static bool land_spot(const MainBase *t, int side, int dist, int &x, int &y)
{
    x = t->tile_x + 2 + side_x[side & 7] * dist;
    y = t->tile_y + 2 + side_y[side & 7] * dist;
    if (x < 3 || y < 3 || x >= map_width - 3 || y >= map_height - 3)
        return false;
    int c = cell_index(x, y);
    return terrain[c] == TERRAIN_LAND && !unit_at[c];
}

// The spot of this approach: the side it is at, else the next that will do,
// at its distance, else at the others; false when no side of the base has one.
static bool approach_spot(BotMind &m, const MainBase *t, int &x, int &y)
{
    for (int d = 0; d < 3; d++)
        for (int k = 0; k < 8; k++) {
            int dist = drop_cells[(m.approach + d) % 3];
            if (!land_spot(t, m.drop_side + k, dist, x, y))
                continue;
            m.drop_side += k;
            return true;
        }
    return false;
}

// A land unit no side of the target base can take guards home instead,
// set down beside the base where it stands between the base and raiders.
static void deliver_home(const Pilot &p, BotMind &m, CraftInput &in)
{
    const Player &me = *p.craft;
    const MainBase *h = me.home_base;
    int x = 0, y = 0;
    if (!h || !approach_spot(m, h, x, y)) {
        set_down(p, in, ORDER_GUARD);   // nowhere better: where it is
        return;
    }
    m.aim_x = x * 32 + PARK_X;
    m.aim_y = y * 32 + PARK_Y;
    if (cells_between(abs_x(me), abs_y(me), m.aim_x, m.aim_y) <= 1 && me.speed <= 65536 / 2)
        set_down(p, in, ORDER_GUARD);
}

static void deliver_by_land(const Pilot &p, BotMind &m, CraftInput &in, const MainBase *t)
{
    const Player &me = *p.craft;
    int x, y;
    if (!approach_spot(m, t, x, y)) {
        deliver_home(p, m, in);
        return;
    }
    m.aim_x = x * 32 + PARK_X;
    m.aim_y = y * 32 + PARK_Y;
    if (cells_between(abs_x(me), abs_y(me), m.aim_x, m.aim_y) > 1)
        return;
    if (me.speed > 65536 / 2)
        return;
    if (!set_down(p, in, m.land_drops & 1 ? ORDER_ATTACK_BASE : ORDER_GUARD))
        return;
    m.drop_pressed = true;     // counted once the unit stands: a refused drop is tried elsewhere
    m.drop_owner = t->owner;
}

// The drop pressed at the last thought: a unit set down counts and the next
// goes to another side; one still carried (the cell would not take it) is
// tried on the next side, not counted.
static void drop_outcome(const Pilot &p, BotMind &m)
{
    if (!m.drop_pressed)
        return;
    m.drop_pressed = false;
    m.drop_side++;
    if (p.craft->carried)
        return;
    m.land_drops++;
    m.sent_at = m.drop_owner;
}

// A craft that died on its way with a unit: the next approach comes from elsewhere.
static void approach_failed(BotMind &m)
{
    if (m.goal != GOAL_DELIVER)
        return;
    m.goal = GOAL_OUT;
    m.approach++;
    m.drop_side += 3;
}

// The water nearest the base's centre, where a boat sent at it sails, shares the sea with (x, y).
static bool sails_to(const MainBase *b, int x, int y)
{
    int gx = b->tile_x + 2, gy = b->tile_y + 2;
    search_terrain = TERRAIN_WATER;
    find_free_cell(gx, gy);
    if (!cell_inside(gx, gy) || terrain[cell_index(gx, gy)] != TERRAIN_WATER)
        return false;
    regions_update();
    return region_of(cell_index(gx, gy)) == region_of(cell_index(x, y));
}

// A boat with no water by the target or by home: it guards the nearest free
// water to the craft, which frees the craft for the rest of the game.
static void set_down_on_nearest_water(const Pilot &p, BotMind &m, CraftInput &in)
{
    const Player &me = *p.craft;
    int x = 0, y = 0;
    if (!free_water_near(me.tile_x, me.tile_y, NEAR_WATER_CELLS, x, y))
        return;
    m.aim_x = x * 32 + 15;
    m.aim_y = y * 32 + 15;
    if (me.tile_x == x && me.tile_y == y && me.speed <= 65536 / 2)
        set_down(p, in, ORDER_GUARD);
}

// A boat goes on the water within reach of the enemy base, sent at it when
// the sea leads there, else to guard where it shells it; with no such water
// it guards its own base's.
static void deliver_by_sea(const Pilot &p, BotMind &m, CraftInput &in, const MainBase *t)
{
    const Player &me = *p.craft;
    const MainBase *at = t;
    int x = 0, y = 0;
    if (!water_spot(at, x, y)) {
        at = me.home_base;
        if (!water_spot(at, x, y)) {
            set_down_on_nearest_water(p, m, in);
            return;
        }
    }
    m.aim_x = x * 32 + 15;
    m.aim_y = y * 32 + 15;
    int c = cell_index(me.tile_x, me.tile_y);
    int cx = at->tile_x + 2, cy = at->tile_y + 2;
    bool in_reach = abs(me.tile_x - cx) <= 8 && abs(me.tile_y - cy) <= 8;
    if (!in_reach || terrain[c] != TERRAIN_WATER || unit_at[c] || me.speed > 65536 / 2)
        return;
    bool home = at == me.home_base;
    if (set_down(p, in, !home && sails_to(at, me.tile_x, me.tile_y) ? ORDER_ATTACK_BASE : ORDER_GUARD) && !home)
        m.sent_at = at->owner;
}

static void deliver(const Pilot &p, BotMind &m, CraftInput &in)
{
    const Player &me = *p.craft;
    const MainBase *t = target_base(p);
    if (unit_types[me.carried->type & 3].terrain == TERRAIN_WATER) {
        deliver_by_sea(p, m, in, t);
        return;
    }
    if (!t) {
        set_down(p, in, ORDER_GUARD);
        return;
    }
    deliver_by_land(p, m, in, t);
}

static int aim_error(int skill)
{
    int err = row(skill).aim_error;
    return err ? sim_rand() % (2 * err + 1) - err : 0;
}

static void aim_at_unit(BotMind &m, const Unit &u, int skill)
{
    m.aim_x = u.tile_x * 32 + u.pix_x + aim_error(skill);
    m.aim_y = u.tile_y * 32 + u.pix_y + aim_error(skill);
    m.fire = true;
}

static void fight(BotMind &m, const Player &foe, int close_foes, int skill)
{
    m.aim_x = abs_x(foe) + aim_error(skill);
    m.aim_y = abs_y(foe) + aim_error(skill);
    m.fire = true;
    m.burst = close_foes >= 2 || (skill == 3 && close_foes >= 1);
}

CraftInput bot_think(const Pilot &p, BotMind &m, int skill)
{
    const Player &me = *p.craft;
    CraftInput in = no_input();
    m.next_think = game_time + think_interval(skill);
    m.fire = m.burst = false;
    m.sent_at = -1;
    if (me.health <= 0) {
        approach_failed(m);
        return in;
    }
    drop_outcome(p, m);
    if (!m.armed) {
        in.weapon = WEAPON_KEY_ALL;
        m.armed = true;
    }
    bool holds_back = game_time - match_started < static_cast<uint32_t>(row(skill).calm_s) * 1000u ||
                      static_cast<int32_t>(m.rest_until - game_time) > 0;
    in.buy = holds_back ? -1 : static_cast<int8_t>(unit_to_buy(p, skill, m.purchases));
    if (in.buy >= 0)
        m.purchases++;
    if (me.health < m.craft_health) {
        m.hurt = true;
        m.hurt_at = game_time;
    }
    m.craft_health = me.health;
    int close = 0;
    int foe = nearest_foe(p, row(skill).fight_cells, close);
    if (wants_home(p, m, skill) && me.home_base) {
        m.goal = GOAL_HOME;
        aim_at_base(m, me.home_base);
        if (foe >= 0 && close > 0)
            m.fire = true;  // it shoots back on the way, but does not turn for it
        if (home_cell_reached(p) && p.order_ready && !me.carried)
            in.pick_up = true;
        return in;
    }
    // a craft that leaves it alone is not worth a unit waiting at home
    bool pressed = m.hurt && game_time - m.hurt_at < 3000;
    if (foe >= 0 && !me.carried && (!p.order_ready || pressed)) {
        m.goal = GOAL_FIGHT;
        fight(m, craft_seen(p, foe), close, skill);
        return in;
    }
    // once an attack (enemy units near, the base losing health), however
    // long it lasts: each recall sends every guard on a new path. The guards
    // come to the craft, so it is called over the base, the craft flying
    // home for it first.
    int reach = row(skill).defend_cells;
    Raiders raiders = {0, nullptr};
    if (!me.carried && me.home_base) {
        bool hit = me.home_base->health < m.base_health;
        m.base_health = me.home_base->health;
        if (hit || m.threatened)    // the units walked only when it matters
            raiders = raiders_at_home(p, reach);
        bool threat = (hit || m.threatened) && raiders.near_base > 0;
        m.recall_due = threat && (m.recall_due || (hit && !m.threatened));
        m.threatened = threat && (m.threatened || hit);
        if (m.recall_due && near_home(p)) {
            in.recall = true;
            m.recall_due = false;
        } else if (m.recall_due) {
            m.goal = GOAL_HOME;
            aim_at_base(m, me.home_base);
            return in;
        }
    }
    const Unit *raider = m.threatened ? raiders.nearest : nullptr;  // threatened: walked above
    if (raider) {
        m.goal = GOAL_FIGHT;
        aim_at_unit(m, *raider, skill);
        return in;
    }
    if (me.carried) {
        m.goal = GOAL_DELIVER;
        deliver(p, m, in);
        if (in.pick_up)
            m.rest_until = game_time + static_cast<uint32_t>(row(skill).rest_s) * 1000u;
        return in;
    }
    if (p.order_ready && me.home_base) {
        m.goal = GOAL_HOME;
        aim_at_base(m, me.home_base);
        if (home_cell_reached(p))
            in.pick_up = true;
        return in;
    }
    m.goal = GOAL_OUT;
    patrol(p, m);
    return in;
}

// A 24th of the distance (pixels) as a 16.16 speed, at most limit. Worked
// in 64 bits: a map 4096 cells a side is 262,144 pixels corner to corner
// (Manhattan), which times 65536 is far past 32 bits.
static int32_t speed_for(int32_t dist, int32_t limit)
{
    int64_t wanted = static_cast<int64_t>(dist) * ONE / 24;
    return wanted > limit ? limit : static_cast<int32_t>(wanted);
}

void bot_steer(const Pilot &p, const BotMind &m, CraftInput &in)
{
    const Player &me = *p.craft;
    if (me.health <= 0)
        return;
    int32_t x = abs_x(me), y = abs_y(me);
    int want = 0;
    direction_to(x / 32, y / 32, x % 32, y % 32, m.aim_x / 32, m.aim_y / 32, m.aim_x % 32, m.aim_y % 32, want);
    int diff = (want - (me.dir & 255)) & 255;
    in.right = diff > 4 && diff < 128;
    in.left = diff >= 128 && diff < 252;
    bool aligned = diff < 40 || diff > 216;
    int32_t dist = abs(m.aim_x - x) + abs(m.aim_y - y);
    int32_t limit = m.goal == GOAL_FIGHT ? 3 * ONE : me.max_speed;
    int32_t wanted = m.goal == GOAL_FIGHT && dist < 64 ? 0 : speed_for(dist, limit);
    in.forward = aligned && me.speed < wanted;
    in.back = me.speed > wanted + ONE / 2 && me.speed > 0;
    in.fire = m.fire && (diff < 16 || diff > 240);
    in.burst = m.burst;
}
