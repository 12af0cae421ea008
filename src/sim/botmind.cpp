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
#include "sim/projectiles.h"
#include "sim/regions.h"
#include "sim/units.h"
#include "world/grid.h"
#include "world/random.h"
#include <cstdlib>

static const int32_t ONE = 65536;

// skill 1 .. 3: ms between thoughts, aim error (binary angle), range it
// fights at (cells), fuel and health it turns home at, whether it shoots
// the units that shell its base
struct SkillRow { int think_ms, aim_error, fight_cells, home_fuel, home_health; bool defends; };
static const SkillRow skill_rows[3] = {
    {450, 20, 6,  2500, 30, false},
    {300, 10, 8,  3000, 40, false},
    {150,  3, 10, 3500, 50, true},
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

static bool home_cell_reached()
{
    const MainBase *b = player.home_base;
    return b && player.tile_x == b->tile_x + 2 && player.tile_y == b->tile_y + 2;
}

static bool near_home()
{
    const MainBase *b = player.home_base;
    return b && cells_between(abs_x(player), abs_y(player), b->tile_x * 32 + 80, b->tile_y * 32 + 80) <= 4;
}

int nearest_foe(int range_cells, int &close_foes)
{
    int best = -1, best_d = range_cells + 1;
    close_foes = 0;
    for (int i = 0; i < peers_used(); i++) {
        const Player &e = peer_table[i];
        if (e.active != 1 || e.id == player.id || e.health <= 0 || e.dead)
            continue;
        int d = cells_between(abs_x(player), abs_y(player), abs_x(e), abs_y(e));
        if (d <= 3)
            close_foes++;
        if (d < best_d) {
            best_d = d;
            best = i;
        }
    }
    return best;
}

// Bases of players in the game come first: a neutral one wins nothing.
static const MainBase *nearest_base(bool players_only)
{
    const MainBase *best = nullptr;
    int best_d = 1 << 30;
    for (const MainBase *b = mbases; b; b = b->next) {
        if (b->owner == player.id || b->health <= 0 || stands_outside(b->owner) ||
            (players_only && !tallies[b->owner].in_game))
            continue;
        int d = cells_between(abs_x(player), abs_y(player), b->tile_x * 32 + 80, b->tile_y * 32 + 80);
        if (d < best_d) {
            best_d = d;
            best = b;
        }
    }
    return best;
}

const MainBase *target_base()
{
    const MainBase *b = match_on ? nearest_base(true) : nullptr;
    return b ? b : nearest_base(false);
}

// The enemy unit on the ground in shelling range of the own base nearest the craft, or null.
const Unit *nearest_raider()
{
    const MainBase *b = player.home_base;
    if (!b)
        return nullptr;
    const Unit *best = nullptr;
    int best_d = 1 << 30;
    for (const Unit *u = units; u; u = u->next) {
        if (u->owner == player.id || u->carrier != 255 || abs(u->tile_x - b->tile_x - 2) >= 10 ||
            abs(u->tile_y - b->tile_y - 2) >= 10)
            continue;
        int d = cells_between(abs_x(player), abs_y(player), u->tile_x * 32 + u->pix_x, u->tile_y * 32 + u->pix_y);
        if (d < best_d) {
            best_d = d;
            best = u;
        }
    }
    return best;
}

int base_under_threat()
{
    const MainBase *b = player.home_base;
    if (!b)
        return 0;
    int n = 0;
    for (const Unit *u = units; u; u = u->next)
        if (u->owner != player.id && u->carrier == 255 && abs(u->tile_x - b->tile_x - 2) < 10 &&
            abs(u->tile_y - b->tile_y - 2) < 10)
            n++;
    return n;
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

// The craft carries every kind. Every third purchase is a boat when the
// target base has water in reach: a gunship, or for a weaker player the
// cheaper PT boat. Otherwise trucks and tanks; a better player saves for the
// dearer kind of each.
int unit_to_buy(int skill, int purchases)
{
    if (pending_type != -1 || order_ready || player.carried)
        return -1;
    int x, y;
    if (purchases % 3 == 2 && water_spot(target_base(), x, y)) {
        if (skill > 1 && player.funds >= unit_types[UNIT_GUNSHIP].price)
            return UNIT_GUNSHIP;
        if (skill < 3 && player.funds >= unit_types[UNIT_PT_BOAT].price)
            return UNIT_PT_BOAT;
        return -1;
    }
    if (skill == 1 && player.funds >= unit_types[UNIT_TRUCK].price)
        return UNIT_TRUCK;      // it spends at once, on the cheapest
    if (player.funds >= unit_types[UNIT_TANK].price)
        return UNIT_TANK;
    if (skill < 3 && player.funds >= unit_types[UNIT_TRUCK].price)
        return UNIT_TRUCK;
    return -1;
}

static void aim_at_base(BotMind &m, const MainBase *b)
{
    m.aim_x = b->tile_x * 32 + 64 + PARK_X;
    m.aim_y = b->tile_y * 32 + 64 + PARK_Y;
}

// Out toward the nearest enemy base and back home, over and over.
static void patrol(BotMind &m)
{
    const MainBase *t = target_base();
    const MainBase *h = player.home_base;
    if (!t || !h) {
        if (h)
            aim_at_base(m, h);
        return;
    }
    int32_t hx = h->tile_x * 32 + 80, hy = h->tile_y * 32 + 80;
    int32_t tx = t->tile_x * 32 + 80, ty = t->tile_y * 32 + 80;
    int32_t gx = m.outward ? hx + (tx - hx) * 2 / 3 : hx + (tx - hx) / 6;
    int32_t gy = m.outward ? hy + (ty - hy) * 2 / 3 : hy + (ty - hy) / 6;
    if (cells_between(abs_x(player), abs_y(player), gx, gy) < 3) {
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
static bool wants_home(BotMind &m, int skill)
{
    const SkillRow &r = row(skill);
    bool topped_up = player.fuel >= 9500 && player.health >= 95;
    if (player.fuel < r.home_fuel || player.health < r.home_health || (home_cell_reached() && !topped_up))
        m.refuelling = true;
    else if (topped_up || !player.home_base)
        m.refuelling = false;
    return m.refuelling;
}

// The order key, then, at the next thought, the drop: as a pilot gives
// them, for a unit takes the order it carries when it is set down. True
// when the drop is pressed.
static bool set_down(CraftInput &in, int order)
{
    if (player.carried->order != order) {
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
static void deliver_by_land(BotMind &m, CraftInput &in, const MainBase *t)
{
    // six cells off the base on one side; a side where the unit cannot
    // stand (water under a truck) is left for the next
    static const int side_x[8] = {0, 1, 1, 1, 0, -1, -1, -1}, side_y[8] = {-1, -1, 0, 1, 1, 1, 0, -1};
    aim_at_base(m, t);
    int s = m.drop_side & 7;
    m.aim_x += side_x[s] * 6 * 32;
    m.aim_y += side_y[s] * 6 * 32;
    if (m.aim_x < 3 * 32 || m.aim_y < 3 * 32 || m.aim_x >= (map_width - 3) * 32 || m.aim_y >= (map_height - 3) * 32) {
        m.drop_side++;     // off the edge of the map
        return;
    }
    if (cells_between(abs_x(player), abs_y(player), m.aim_x, m.aim_y) > 1)
        return;
    if (player.speed > 65536 / 2)
        return;
    if (!set_down(in, m.land_drops & 1 ? ORDER_ATTACK_BASE : ORDER_GUARD))
        return;
    m.land_drops++;
    m.drop_side++;
    m.sent_at = t->owner;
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

// A boat goes on the water within reach of the enemy base, sent at it when
// the sea leads there, else to guard where it shells it; with no such water
// it guards its own base's.
static void deliver_by_sea(BotMind &m, CraftInput &in, const MainBase *t)
{
    const MainBase *at = t;
    int x = 0, y = 0;
    if (!water_spot(at, x, y)) {
        at = player.home_base;
        if (!water_spot(at, x, y))
            return;
    }
    m.aim_x = x * 32 + 15;
    m.aim_y = y * 32 + 15;
    int c = cell_index(player.tile_x, player.tile_y);
    int cx = at->tile_x + 2, cy = at->tile_y + 2;
    bool in_reach = abs(player.tile_x - cx) <= 8 && abs(player.tile_y - cy) <= 8;
    if (!in_reach || terrain[c] != TERRAIN_WATER || unit_at[c] || player.speed > 65536 / 2)
        return;
    bool home = at == player.home_base;
    if (set_down(in, !home && sails_to(at, player.tile_x, player.tile_y) ? ORDER_ATTACK_BASE : ORDER_GUARD) && !home)
        m.sent_at = at->owner;
}

static void deliver(BotMind &m, CraftInput &in)
{
    const MainBase *t = target_base();
    if (unit_types[player.carried->type & 3].terrain == TERRAIN_WATER) {
        deliver_by_sea(m, in, t);
        return;
    }
    if (!t) {
        set_down(in, ORDER_GUARD);
        return;
    }
    deliver_by_land(m, in, t);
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

CraftInput bot_think(BotMind &m, int skill)
{
    CraftInput in = no_input();
    m.next_think = game_time + think_interval(skill);
    m.fire = m.burst = false;
    m.sent_at = -1;
    if (player.health <= 0)
        return in;
    if (!m.armed) {
        in.weapon = WEAPON_KEY_ALL;
        m.armed = true;
    }
    in.buy = static_cast<int8_t>(unit_to_buy(skill, m.purchases));
    if (in.buy >= 0)
        m.purchases++;
    if (player.health < m.craft_health) {
        m.hurt = true;
        m.hurt_at = game_time;
    }
    m.craft_health = player.health;
    int close = 0;
    int foe = nearest_foe(row(skill).fight_cells, close);
    if (wants_home(m, skill) && player.home_base) {
        m.goal = GOAL_HOME;
        aim_at_base(m, player.home_base);
        if (foe >= 0 && close > 0)
            m.fire = true;  // it shoots back on the way, but does not turn for it
        if (home_cell_reached() && order_ready && !player.carried)
            in.pick_up = true;
        return in;
    }
    // a craft that leaves it alone is not worth a unit waiting at home
    bool pressed = m.hurt && game_time - m.hurt_at < 3000;
    if (foe >= 0 && !player.carried && (!order_ready || pressed)) {
        m.goal = GOAL_FIGHT;
        fight(m, peer_table[foe], close, skill);
        return in;
    }
    // once an attack (enemy units near, the base losing health), however
    // long it lasts: each recall sends every guard on a new path. The guards
    // come to the craft, so it is called over the base, the craft flying
    // home for it first.
    if (!player.carried && player.home_base) {
        bool hit = player.home_base->health < m.base_health;
        m.base_health = player.home_base->health;
        bool threat = (hit || m.threatened) && base_under_threat() > 0;     // the units walked only when it matters
        m.recall_due = threat && (m.recall_due || (hit && !m.threatened));
        m.threatened = threat && (m.threatened || hit);
        if (m.recall_due && near_home()) {
            in.recall = true;
            m.recall_due = false;
        } else if (m.recall_due) {
            m.goal = GOAL_HOME;
            aim_at_base(m, player.home_base);
            return in;
        }
    }
    const Unit *raider = row(skill).defends && !player.carried && m.threatened ? nearest_raider() : nullptr;
    if (raider) {
        m.goal = GOAL_FIGHT;
        aim_at_unit(m, *raider, skill);
        return in;
    }
    if (player.carried) {
        m.goal = GOAL_DELIVER;
        deliver(m, in);
        return in;
    }
    if (order_ready && player.home_base) {
        m.goal = GOAL_HOME;
        aim_at_base(m, player.home_base);
        if (home_cell_reached())
            in.pick_up = true;
        return in;
    }
    m.goal = GOAL_OUT;
    patrol(m);
    return in;
}

void bot_steer(const BotMind &m, CraftInput &in)
{
    if (player.health <= 0)
        return;
    int32_t x = abs_x(player), y = abs_y(player);
    int want = 0;
    direction_to(x / 32, y / 32, x % 32, y % 32, m.aim_x / 32, m.aim_y / 32, m.aim_x % 32, m.aim_y % 32, want);
    int diff = (want - (player.dir & 255)) & 255;
    in.right = diff > 4 && diff < 128;
    in.left = diff >= 128 && diff < 252;
    bool aligned = diff < 40 || diff > 216;
    int dist = abs(m.aim_x - x) + abs(m.aim_y - y);
    int32_t limit = m.goal == GOAL_FIGHT ? 3 * ONE : player.max_speed;
    int32_t wanted = dist * ONE / 24;
    if (m.goal == GOAL_FIGHT && dist < 64)
        wanted = 0;
    if (wanted > limit)
        wanted = limit;
    in.forward = aligned && player.speed < wanted;
    in.back = player.speed > wanted + ONE / 2 && player.speed > 0;
    in.fire = m.fire && (diff < 16 || diff > 240);
    in.burst = m.burst;
}
