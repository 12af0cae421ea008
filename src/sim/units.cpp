// units.cpp -- units and orders.
//
// A unit runs its order once per 50 ms step while it stands on the ground
// (carrier 255). Paths come from the path finder, searched from the
// destination to the unit, so following `parent` from the unit's node walks
// to the destination. A destroyed unit leaves nothing pointing at it: the
// craft and every peer entry that carried it, units that targeted it,
// missiles that chased it, radar pulses that followed it, windows that
// showed it.
#include "sim/units.h"
#include <cstdlib>
#include <cstring>
#include "frame/clocks.h"
#include "frame/game.h"
#include "frame/lists.h"
#include "frame/messages.h"
#include "sim/bases.h"
#include "sim/craft.h"
#include "sim/effects.h"
#include "sim/events.h"
#include "sim/pilot.h"
#include "sim/match.h"
#include "sim/pathfind.h"
#include "sim/projectiles.h"
#include "sim/summon.h"
#include "sim/unitcells.h"
#include "world/grid.h"
#include "frame/reader.h"
#include "world/random.h"

// FIGHT_CELLS is an exclusive bound on both axes: a unit fights what lies at most 4 cells away, a
// square of 9 by 9 cells around it. MAX_SALVO ties the longest catch-up salvo in guard to the
// number of projectile slots.
enum { STEP_MS = 50, WAIT_MS = 500, FIGHT_CELLS = 5, TURN_STEP = 8, MAX_SALVO = PROJECTILE_SLOTS };
enum { GIVE_UP_MS = 5000 };    // a travelling unit's fight that hurts nobody for this long ends

Unit *units = nullptr;
int unit_serial = 0;
const char *const order_names[6] = {"Guarding", "SEIZURE!", "Moving", "Hunting Player", "Waiting", "Attacking Base"};

// per-type values drawn at creation: health, speed 1 in 15 / 1 in 4 / else, fire interval
struct UnitRule { int health; int fast, quick, slow; int fire_ms; };
// Indexed by type, so the order of the rows must match the type numbers; unit_create checks the
// range first.
static const UnitRule unit_rules[4] = {
    {200, 6, 4, 3, 450},    // Truck
    {100, 5, 3, 2, 550},    // PT Boat
    {400, 6, 4, 3, 500},    // Tank
    {300, 5, 4, 3, 550},    // Gunship
};

// ---------------------------------------------------------------- wire image

// the wire image; the target and the node lists mean nothing elsewhere, the
// path goes as a flag at 80
static const WireField unit_fields[] = {
    WIRE(Unit, 0, uid),         WIRE(Unit, 4, fire_time),   WIRE(Unit, 8, fire_ms),
    WIRE(Unit, 10, owner),      WIRE(Unit, 12, speed),      WIRE(Unit, 20, type),
    WIRE(Unit, 24, tile_x),     WIRE(Unit, 28, tile_y),     WIRE(Unit, 32, pix_x),
    WIRE(Unit, 36, pix_y),      WIRE(Unit, 40, health),     WIRE(Unit, 44, max_health),
    WIRE(Unit, 52, facing),     WIRE(Unit, 56, want_facing), WIRE(Unit, 60, prev_order),
    WIRE(Unit, 61, order),      WIRE(Unit, 62, carrier),    WIRE(Unit, 64, wait_start),
    WIRE(Unit, 84, dest_x),     WIRE(Unit, 86, dest_y),
};
enum { UNIT_FIELDS = sizeof unit_fields / sizeof unit_fields[0], UNIT_PATH_AT = 80 };

// The whole image is zeroed first, so the gaps between the listed fields go out as zeros and not
// as leftover bytes of the buffer.
void encode_unit(const Unit &u, uint8_t out[UNIT_IMAGE_SIZE])
{
    Writer w = make_writer(out, UNIT_IMAGE_SIZE);
    put_zeros(w, UNIT_IMAGE_SIZE);
    put_fields(w, &u, unit_fields, UNIT_FIELDS);
    seek_writer(w, UNIT_PATH_AT);
    put_u32(w, u.path ? 1 : 0);
}

// Returns 0 on success and 1 on a refused image. It reads into a fresh Unit, so u and has_path
// stay untouched on refusal. On success u is overwritten whole: pointers such as next, target and
// path are reset, so u must not be a unit that is linked in the list.
int decode_unit(const uint8_t *in, int len, Unit &u, bool &has_path)
{
    if (!in || len < UNIT_IMAGE_SIZE)
        return 1;
    Reader r = make_reader(in, UNIT_IMAGE_SIZE);
    Unit v{};
    read_fields(r, &v, unit_fields, UNIT_FIELDS);
    seek_to(r, UNIT_PATH_AT);
    bool path = read_u32(r) != 0;
    if (r.bad || v.type > UNIT_GUNSHIP)
        return 1;
    // Later code indexes the map grids by the unit's cell, and a pixel position within a 32-pixel
    // cell runs from 0 to 31.
    if (!cell_inside(v.tile_x, v.tile_y) || v.pix_x < 0 || v.pix_x > 31 || v.pix_y < 0 || v.pix_y > 31)
        return 1;
    u = v;
    has_path = path;
    return 0;
}

// ---------------------------------------------------------------- helpers

static uint8_t unit_terrain(const Unit *u) { return unit_types[u->type & 3].terrain; }

// the size of the unit's picture; a cell when the picture is missing
static void unit_picture_size(const Unit *u, int &w, int &h)
{
    BITMAP *b = main_bitmap(OBJ_UNIT + (u->type & 3));
    w = b ? b->w : 32;
    h = b ? b->h : 32;
}

static void mark_cell(int x, int y, uint8_t v)
{
    // Cells off the map and a missing grid are skipped, so callers need not check first.
    if (unit_at && cell_inside(x, y))
        unit_at[cell_index(x, y)] = v;
}

static bool cell_taken(int x, int y)
{
    // Off the map counts as taken, which keeps a path from leading there; with no grid, a cell on
    // the map counts as free.
    return !cell_inside(x, y) || (unit_at && unit_at[cell_index(x, y)]);
}

// (c * size) >> 16 rounded half up, as a signed byte
static int muzzle_offset(fixed c, int size)
{
    // With c = 0.5 (32768) and size 5, v is 163840: the shift gives 2, bit 15 is set, and the
    // result is 3. The signed byte limits the offset to -128..127.
    int32_t v = c * size;
    return (int8_t)((v >> 16) + ((v >> 15) & 1));
}

static void play_unit_sound(const Unit *u, int object, int freq) { emit_sound_at(object, u->tile_x, u->tile_y, 128, freq); }

// border: 0 a shell (w - 4, h - 4), 4 the base shell (w, h)
static void fire_shell(const Unit *u, int border)
{
    int w, h;
    unit_picture_size(u, w, h);
    // A facing of 0..255 is a full circle, as fixcos and fixsin count it in 16.16 fixed point.
    // With facing 0, a 32-pixel picture and border 4 the shell starts at pix_x + 16 + 28, ahead of
    // the picture's centre.
    int a = (u->facing & 255) << 16;
    int ox = muzzle_offset(fixcos(a), w - border), oy = muzzle_offset(fixsin(a), h - border);
    fire_projectile(4.0f, KIND_SHELL, 255, TARGET_NONE, nullptr, u->tile_x, u->tile_y,
                    u->pix_x + w / 2 + ox, u->pix_y + h / 2 + oy, u->facing);
    play_unit_sound(u, OBJ_SND_UNIT_GUN, 950 + rand() % 100);
}

static bool craft_in_range(const Unit *u, const Player &c)
{
    return abs(c.tile_x - u->tile_x) < FIGHT_CELLS && abs(c.tile_y - u->tile_y) < FIGHT_CELLS;
}

// The craft a unit turns to and fires at: the local one when it is an
// enemy's, unless it is out of range and a computer player's craft flown
// here is in range (a remote craft is fought by its own game's units).
static Player *craft_to_fight(const Unit *u)
{
    Player *c = u->owner != player.id && player.health > 0 ? &player : nullptr;
    // The local craft is preferred when in range; otherwise it is kept in c as the fallback.
    if (c && craft_in_range(u, *c))
        return c;
    for (int i = 0; i < peers_used(); i++) {
        Player &e = peer_table[i];
        if (e.local && e.active == 1 && e.id != u->owner && e.health > 0 && craft_in_range(u, e))
            return &e;
    }
    // This may be a craft out of range, or null. guard still turns the unit toward it and tests
    // the range again before firing.
    return c;
}

static void fire_missile_at_craft(const Unit *u, Player *craft)
{
    int w, h;
    unit_picture_size(u, w, h);
    int a = (u->facing & 255) << 16;
    int ox = muzzle_offset(fixcos(a), w - 4), oy = muzzle_offset(fixsin(a), h - 4);
    int slot = fire_projectile(2.0f, KIND_MISSILE, 255, TARGET_NONE, nullptr, u->tile_x, u->tile_y,
                               u->pix_x + ox + 5, u->pix_y + oy + 2, u->facing);
    // No slot was given: nothing to aim, and no sound for a missile that does not exist.
    if (slot < 0 || slot >= PROJECTILE_SLOTS)
        return;
    // The target is stored as an index into peer_table, so craft must be &player or an element of
    // that table; craft_to_fight returns nothing else but null, which guard filters out.
    projectiles[slot].target_craft = static_cast<int8_t>(craft == &player ? static_cast<int>(TARGET_LOCAL) : static_cast<int>(craft - peer_table));
    play_unit_sound(u, OBJ_SND_MISSILE, 950 + rand() % 100);
}

// turns toward the position when it faces where it wanted; 1 when that changed the aim
static int aim_at(Unit *u, int tx, int ty, int px, int py)
{
    // While the unit is still turning its aim is left alone, and the 0 lets guard go on to its
    // firing code.
    if (u->facing != u->want_facing)
        return 0;
    int old = u->want_facing;
    direction_to(u->tile_x, u->tile_y, u->pix_x, u->pix_y, tx, ty, px, py, u->want_facing);
    return u->want_facing != old;
}

// ---------------------------------------------------------------- creation and paths

Unit *unit_create(int type, int x, int y, int dir, int owner)
{
    if (type < 0 || type > UNIT_GUNSHIP)
        return nullptr;
    Unit *u = new Unit{};
    alloc_tally += UNIT_IMAGE_SIZE;
    // The owner is folded into the number: the unit made at serial 17 for owner 2 gets uid 2017.
    u->uid = unit_serial + (owner & 255) * 1000;
    unit_serial++;
    u->fire_time = game_time;
    u->carrier = 255;
    u->order = u->prev_order = ORDER_GUARD;
    // -1 stands for no destination; travel and drop_unit test for it.
    u->dest_x = u->dest_y = -1;

    const UnitRule &r = unit_rules[type];
    // One unit in 15 gets double health, so a tank has 400 or, rarely, 800. max_health follows the
    // drawn value.
    u->health = sim_rand() % 15 == 0 ? r.health * 2 : r.health;
    u->max_health = u->health;
    int speed = r.slow;
    if (sim_rand() % 15 == 0)
        speed = r.fast;
    else if (sim_rand() % 4 == 0)
        speed = r.quick;
    // Kept in 16.16 fixed point for the fixmul in hunt.
    u->speed = speed << 16;
    u->fire_ms = r.fire_ms;

    u->tile_x = x;
    u->tile_y = y;
    u->pix_x = u->pix_y = 15;
    u->type = type;
    u->owner = owner & 255;
    u->facing = u->want_facing = (dir + dir % 32) % 256;
    // New units go to the front, so list-order searches meet the newest first. If a cell index is
    // active, the changed head makes first_enemy_within fall back to walking the list.
    u->next = units;
    units = u;
    return u;
}

void set_order(Unit *u, int order)
{
    if (!u)
        return;
    // prev_order is more than a record: reach_node reads it to tell whether the unit has already
    // waited once. Setting an order twice therefore loses the earlier one.
    u->prev_order = u->order;
    u->order = order;
    // Guarding drops destination and path; the other orders leave both in place, and waiting
    // relies on that.
    if (order == ORDER_GUARD) {
        u->dest_x = u->dest_y = -1;
        u->given_up = nullptr;  // arrived: it stands and fights what comes near
        free_path(u);
    }
}

void free_path(Unit *u)
{
    if (!u || (!u->open_nodes && !u->closed_nodes))
        return;
    int n = free_node_list(u->open_nodes) + free_node_list(u->closed_nodes);
    if (diagnostics)
        msg_printf(MSG_INFO, "Freed %d nodes for unit #%d of player #%d", n, u->uid, (int)(int8_t)u->owner);
    // path points into one of the two lists just freed, so the three pointers must be cleared
    // together.
    u->open_nodes = u->closed_nodes = u->path = nullptr;
}

// the search and its outcome; travel refuses a destination that is not free
static int plan(Unit *u, int x, int y, bool travel)
{
    if (!cell_inside(x, y) || !cell_inside(u->tile_x, u->tile_y))
        return 1;
    // The path finder works from this global, so it has to be set for this unit's terrain before
    // find_free_cell and path_find run. find_free_cell may move x and y to another cell.
    search_terrain = unit_terrain(u);
    find_free_cell(x, y);
    if (travel && !cell_is_free(x, y))
        return 1;
    if (u->open_nodes || u->closed_nodes)
        free_path(u);
    // The unit's own mark would make the cell it stands on look taken to the search; it is put
    // back below whether or not a way is found.
    mark_cell(u->tile_x, u->tile_y, 0);
    PathNode *p = path_find(x, y, u->tile_x, u->tile_y);
    if (p) {
        u->path = p;
        // The unit takes over the search's node lists. Clearing the globals leaves the nodes with
        // one owner, which releases them in free_path.
        u->open_nodes = open_head;
        u->closed_nodes = closed_head;
        open_head = closed_head = nullptr;
        u->dest_x = x;
        u->dest_y = y;
    }
    mark_cell(u->tile_x, u->tile_y, 1);
    // On a failed search the old path is already gone, but dest_x and dest_y still hold the
    // earlier destination.
    return p ? 0 : 1;
}

int plan_path(Unit *u, int x, int y)
{
    if (!u)
        return 1;
    return plan(u, x, y, false);
}

// ---------------------------------------------------------------- orders

static bool out_of_reach(const Unit *u, const Unit *t)
{
    // The counterpart of the test in first_enemy_within: a target that is picked up counts as out
    // of reach too. Health is not tested, since unit_destroy clears the target pointers to a dead
    // unit.
    return abs(t->tile_x - u->tile_x) >= FIGHT_CELLS || abs(t->tile_y - u->tile_y) >= FIGHT_CELLS || t->carrier != 255;
}

// A travelling unit stops to fight; a target it cannot get to and does not
// hurt would hold it there for good, so after a while it goes on without it.
static bool gives_up(Unit *u, Unit *t)
{
    if (u->order != ORDER_TRAVEL)
        return false;
    // target_health is the lowest health seen in this fight, and each new low restarts the clock.
    // If the last loss came at 12000 ms, the unit leaves on its first step after 17000 ms.
    if (t->health < u->target_health) {
        u->target_health = t->health;
        u->target_since = game_time;
        return false;
    }
    if (game_time - u->target_since <= GIVE_UP_MS)
        return false;
    // Remembered so that guard does not pick the same unit again on the next step.
    u->given_up = t;
    u->target = nullptr;
    return true;
}

static void guard(Unit *u)
{
    // Once out of reach the unit may be fought again if the two meet later.
    if (u->given_up && out_of_reach(u, u->given_up))
        u->given_up = nullptr;
    if (Unit *t = u->target) {
        if (out_of_reach(u, t)) {
            u->target = nullptr;
            return;
        }
        if (gives_up(u, t))
            return;
        if (aim_at(u, t->tile_x, t->tile_y, t->pix_x, t->pix_y))
            return;
        // a unit that waited long fires a short salvo; a bad fire_time or fire_ms cannot make it endless
        int shots = 0;
        // Firing catches up on missed intervals and keeps the remainder: with fire_ms 500 and 1200
        // ms since fire_time, two shells leave and 200 ms count toward the next.
        while (game_time - u->fire_time > u->fire_ms) {
            if (++shots > MAX_SALVO || u->fire_ms == 0) {
                u->fire_time = game_time;
                break;
            }
            fire_shell(u, 4);
            u->fire_time += u->fire_ms;
        }
        return;
    }
    Unit *o = first_enemy_within(u, FIGHT_CELLS);          // the first such unit in the list
    if (o && o != u->given_up) {
        u->target = o;
        // The clock starts now, so idle time before the fight does not turn into a salvo; the
        // first shell comes after one fire interval.
        u->fire_time = game_time;
        u->target_since = game_time;
        u->target_health = o->health;
        return;
    }
    // A travelling unit fights units on its way, but not bases or craft.
    if (u->order != ORDER_GUARD)
        return;
    for (MainBase *b = mbases; b; b = b->next) {
        if (b->owner == u->owner || b->health <= 0 || stands_outside(b->owner))
            continue;
        // Bases are measured from the cell two right and two down of their position, and up to 9
        // cells away on both axes is near enough.
        if (abs(u->tile_x - b->tile_x - 2) >= 10 || abs(u->tile_y - b->tile_y - 2) >= 10)
            continue;
        if (aim_at(u, b->tile_x + 2, b->tile_y + 2, 15, 15))
            return;
        // One chance in 50 at 50 ms a step makes a shell about every 2.5 seconds.
        if (sim_rand() % 50 == 0)
            fire_shell(u, 0);
        // The first base in reach holds the unit's attention: craft are not looked at while it
        // stands.
        return;
    }
    Player *c = craft_to_fight(u);
    if (!c)
        return;
    // Aim is renewed on average every fifth step, and not before the last turn is finished, so a
    // moving craft is followed with a lag.
    if (u->facing == u->want_facing && sim_rand() % 5 == 0)
        direction_to(u->tile_x, u->tile_y, u->pix_x, u->pix_y, c->tile_x, c->tile_y,
                     c->pix_x, c->pix_y, u->want_facing);
    if (!craft_in_range(u, *c))
        return;
    // Craft are fired at after half the interval, 250 ms for a tank. Setting fire_time to the
    // present, not adding to it, means missed intervals are not made up here.
    if (game_time - u->fire_time <= (uint32_t)(u->fire_ms / 2))
        return;
    u->fire_time = game_time;
    if (sim_rand() % 20 == 0)
        fire_missile_at_craft(u, c);
    else
        fire_shell(u, 4);
}

static void start_waiting(Unit *u)
{
    // The path survives this call, because the order is not guarding; wait_order takes the
    // destination from its last node.
    set_order(u, ORDER_WAIT);
    u->wait_start = game_time;
    emit_unit(EV_UNIT_CHANGED, u);
}

// the unit stands on its node's centre: arrive, wait for a blocked cell, or head on
static int reach_node(Unit *u)
{
    PathNode *p = u->path;
    // The node without a parent is the destination. A return of 0 lets travel go on with this
    // step, 1 ends it.
    if (!p->parent) {
        free_path(u);
        u->dest_x = u->dest_y = -1;
        set_order(u, ORDER_GUARD);
        emit_unit(EV_UNIT_CHANGED, u);
        return 0;
    }
    PathNode *n = p->parent;
    // The path moves on before the test, so a unit that has to wait already holds the blocked node
    // as its next one.
    u->path = n;
    bool blocked = cell_taken(n->x, n->y) || terrain[cell_index(n->x, n->y)] != unit_terrain(u);
    if (!blocked) {
        direction_to(u->tile_x, u->tile_y, u->pix_x, u->pix_y, n->x, n->y, 15, 15, u->want_facing);
        // Claims the cell for the units stepped after this one; mark_standing_units rebuilds the
        // grid at the next step.
        mark_cell(n->x, n->y, 1);
        return 0;
    }
    // The first blocked cell costs a wait, after which wait_order plans anew and leaves ORDER_WAIT
    // in prev_order. Blocked again, the unit plans here, this time refusing a destination that is
    // not free.
    if (u->prev_order != ORDER_WAIT) {
        start_waiting(u);
        return 1;
    }
    free_path(u);
    if (plan(u, u->dest_x, u->dest_y, true) == 0) {
        start_waiting(u);
        return 1;
    }
    // No way is left. The path is freed, so wait_order will turn the unit to guarding once WAIT_MS
    // has passed since wait_start; the first call merely leaves ORDER_SEIZURE in prev_order.
    set_order(u, ORDER_SEIZURE);
    set_order(u, ORDER_WAIT);
    return 0;
}

static void step_toward(int32_t &tile, int32_t &pix, int goal)
{
    // One pixel a step whatever the unit's speed. Going from cell 3, pixel 31 to the goal 4 * 32 +
    // 15, pix becomes 32, which is why travel calls fix_position right after.
    int at = tile * 32 + pix;
    if (at < goal)
        pix++;
    else if (at > goal)
        pix--;
}

static void travel(Unit *u)
{
    // An order and a destination can exist without nodes, since the wire image carries no path, so
    // the way is searched again from the destination.
    if (!u->path) {
        if (u->dest_x == -1 || u->dest_y == -1) {
            set_order(u, ORDER_GUARD);
            emit_unit(EV_UNIT_CHANGED, u);
            guard(u);
            return;
        }
        free_path(u);
        if (plan(u, u->dest_x, u->dest_y, true) == 0) {
            start_waiting(u);
            return;
        }
        set_order(u, ORDER_SEIZURE);
        guard(u);
        return;
    }
    PathNode *p = u->path;
    // Nodes are reached at pixel 15, 15 exactly. One-pixel steps cannot jump over that point.
    if (u->tile_x == p->x && u->tile_y == p->y && u->pix_x == 15 && u->pix_y == 15 && reach_node(u))
        return;
    // path is tested again because reach_node may have freed it. The unit stands still while it
    // fights or turns.
    if (u->path && !u->target && u->facing == u->want_facing) {
        step_toward(u->tile_x, u->pix_x, u->path->x * 32 + 15);
        step_toward(u->tile_y, u->pix_y, u->path->y * 32 + 15);
        fix_position(u->tile_x, u->tile_y, u->pix_x, u->pix_y);
    }
    guard(u);
}

static void wait_order(Unit *u)
{
    if (game_time - u->wait_start <= WAIT_MS)
        return;
    if (!u->path) {
        set_order(u, ORDER_GUARD);
        return;
    }
    // The last node is the destination. Its coordinates are copied out because free_path releases
    // the nodes.
    PathNode *last = u->path;
    while (last->parent)
        last = last->parent;
    int x = last->x, y = last->y;
    free_path(u);
    if (plan_path(u, x, y) == 0) {
        set_order(u, ORDER_TRAVEL);
        return;
    }
    // The order stays waiting with no path, so the next step turns the unit to guarding.
    u->dest_x = u->dest_y = -1;
}

static void attack_base(Unit *u)
{
    MainBase *best = nullptr;
    // A starting bound for the search; of two bases equally near, the first in the list is kept.
    fixed nearest = itofix(10000);
    for (MainBase *b = mbases; b; b = b->next) {
        if (b->health <= 0 || b->owner == u->owner || stands_outside(b->owner))
            continue;
        fixed d = tile_distance(u->tile_x, u->tile_y, b->tile_x + 2, b->tile_y + 2);
        if (d < nearest) {
            nearest = d;
            best = b;
        }
    }
    // This order lasts a single step: it becomes a journey to the nearest enemy base, or guarding
    // when there is none or no way to it.
    if (best && plan_path(u, best->tile_x + 2, best->tile_y + 2) == 0) {
        set_order(u, ORDER_TRAVEL);
        return;
    }
    set_order(u, ORDER_GUARD);
}

static void seizure(Unit *u)
{
    // The change is -16..15, so from 0..255 one correction by 256 brings the facing back into
    // range.
    if (sim_rand() % 4 == 0)
        u->facing += sim_rand() % 32 - 16;
    if (u->facing > 255)
        u->facing -= 256;
    else if (u->facing < 0)
        u->facing += 256;
    // Keeps unit_step_once from turning the unit back toward an old aim.
    u->want_facing = u->facing;
}

static void hunt(Unit *u)
{
    if (u->facing == u->want_facing && sim_rand() % 5 == 0)
        direction_to(u->tile_x, u->tile_y, u->pix_x, u->pix_y, player.tile_x, player.tile_y,
                     player.pix_x, player.pix_y, u->want_facing);
    // Speed is pixels per step: at facing 0 and speed 3 the unit moves 3 pixels right each 50 ms,
    // 60 a second.
    int a = (u->facing & 255) << 16;
    u->pix_x += round_fix(fixmul(fixcos(a), u->speed));
    u->pix_y += round_fix(fixmul(fixsin(a), u->speed));
    fix_position(u->tile_x, u->tile_y, u->pix_x, u->pix_y);
    // it ignores terrain, but it stays on the map
    if (u->tile_x < 0) u->tile_x = 0;
    if (u->tile_y < 0) u->tile_y = 0;
    if (u->tile_x > map_width - 1) u->tile_x = map_width - 1;
    if (u->tile_y > map_height - 1) u->tile_y = map_height - 1;
}

static void run_order(Unit *u)
{
    switch (u->order) {
    case ORDER_GUARD: guard(u); break;
    case ORDER_SEIZURE: seizure(u); break;
    case ORDER_TRAVEL: travel(u); break;
    case ORDER_HUNT: hunt(u); break;
    case ORDER_WAIT: wait_order(u); break;
    case ORDER_ATTACK_BASE: attack_base(u); break;
    // decode_unit does not check the order, so an unknown number from an image has to do nothing
    // here.
    default: break;
    }
}

static void unit_dies(Unit *u)
{
    frill_start(FRILL_BIG, u->tile_x, u->tile_y, u->pix_x - 8, u->pix_y - 8);
    int freq = 800 + sim_rand() % 400;
    emit_sound_at(OBJ_SND_SMALL_BLAST, u->tile_x, u->tile_y, 128, freq);
    // Copied first, because unit_destroy deletes u before the message is written.
    int uid = u->uid;
    unit_destroy(u);
    if (diagnostics)
        msg_printf(MSG_INFO, "Unit %d with ID %d destroyed", 0, uid);
}

static void mark_standing_units()
{
    if (!unit_at)
        return;
    memset(unit_at, 0, (size_t)map_width * map_height);
    for (Unit *u = units; u; u = u->next) {
        if (u == player.carried)
            continue;
        // A unit under way to its next node is left unmarked until it enters that node's cell.
        if (!u->path || (u->tile_x == u->path->x && u->tile_y == u->path->y))
            mark_cell(u->tile_x, u->tile_y, 1);
    }
}

static void unit_step_once()
{
    // The grid and the cell index must both stand before the first unit moves: path searches read
    // the one, first_enemy_within the other.
    mark_standing_units();
    unit_cells_build();
    Unit *next;
    for (Unit *u = units; u; u = next) {
        // Read ahead, since unit_dies may delete u.
        next = u->next;
        if (u == player.carried)
            continue;
        if (u->health <= 0) {
            unit_dies(u);
            continue;
        }
        // A carried unit runs no order, but it still turns toward its wanted facing below.
        if (u->carrier == 255)
            run_order(u);
        turn_toward(u->facing, u->want_facing, TURN_STEP);
        fix_position(u->tile_x, u->tile_y, u->pix_x, u->pix_y);
        // Refiled after the position is final, so that units stepped later find it on its new
        // cell.
        unit_cells_moved(u);
    }
    unit_cells_clear();
}

void units_step()
{
    // Leftover time stays on the clock: at 130 ms two steps run and 30 ms remain.
    while (base_clock > STEP_MS) {
        base_clock -= STEP_MS;
        unit_step_once();
    }
}

// ---------------------------------------------------------------- the craft and its units

// Tells the local pilot what became of a press of the space bar.
static void tell_pilot(const Pilot &p, const char *what, const Unit *u)
{
    if (p.local)
        msg_printf(MSG_INFO, what, u && u->type < 4 ? unit_types[u->type].name : "unit");
}

// Why the carried unit cannot be set down on the craft's cell; null when it can.
static const char *drop_refusal(const Player &c, const Unit *u)
{
    // Must come first, as the tests below index the grids by this cell.
    if (!cell_inside(c.tile_x, c.tile_y))
        return "The %s cannot be dropped off the map.";
    int t = terrain[cell_index(c.tile_x, c.tile_y)];
    if (t == TERRAIN_BLOCKED)
        return "The %s cannot be dropped on a wall or a rock.";
    if (t != unit_terrain(u))
        return unit_terrain(u) == TERRAIN_WATER ? "The %s can be dropped on water only."
                                                : "The %s can be dropped on land only.";
    if (unit_at[cell_index(c.tile_x, c.tile_y)])
        return "The %s cannot be dropped: another unit stands there.";
    return nullptr;
}

static void drop_unit(Pilot &p, Unit *u)
{
    Player &c = *p.craft;
    search_terrain = unit_terrain(u);
    if (const char *why = drop_refusal(c, u)) {
        tell_pilot(p, why, u);
        return;
    }
    tell_pilot(p, "The %s is dropped.", u);
    c.carried = nullptr;
    u->carrier = 255;
    u->facing = u->want_facing = c.dir & 255;
    u->tile_x = c.tile_x;
    u->tile_y = c.tile_y;
    u->pix_x = c.pix_x;
    u->pix_y = c.pix_y;
    fix_position(u->tile_x, u->tile_y, u->pix_x, u->pix_y);
    *p.turn_clock = 0;
    // An order given while the unit was carried takes effect now. An old path began at another
    // cell, so the way is planned anew from here.
    if (u->path || u->dest_x != -1 || u->dest_y != -1) {
        int x = u->dest_x, y = u->dest_y;
        free_path(u);
        if (plan_path(u, x, y) == 0)
            set_order(u, ORDER_TRAVEL);
    }
    emit_unit(EV_UNIT_CHANGED, u);
}

static bool at_home_cell(const Player &c)
{
    MainBase *b = c.home_base;
    return b && c.tile_x == b->tile_x + 2 && c.tile_y == b->tile_y + 2;
}

static void collect_purchase(Pilot &p)
{
    Player &c = *p.craft;
    Unit *u = unit_create(p.pending_type, c.tile_x, c.tile_y, c.dir, c.id);
    // The purchase stays pending when no unit could be made.
    if (!u)
        return;
    c.carried = u;
    // A carrier other than 255 keeps the unit from running orders until it is dropped.
    u->carrier = c.id;
    if (diagnostics && p.local)
        msg_printf(MSG_INFO, "You have created a %s with ID #%d", unit_types[u->type].name, u->uid);
    tell_pilot(p, "The %s is collected: give it an order, then drop it.", u);
    emit_unit(EV_UNIT_MADE, u);
    p.pending_type = -1;
    p.order_ready = 0;
    emit_text_for(p, EV_ORDER_TITLE, "Place Unit Orders");
}

void pick_up_or_drop(Pilot &p)
{
    Player &c = *p.craft;
    if (c.carried) {
        drop_unit(p, c.carried);
        return;
    }
    *p.turn_clock = 0;
    // Collecting a purchase at home comes before picking up a unit that stands there.
    if (p.order_ready && p.pending_type >= 0 && p.pending_type <= UNIT_GUNSHIP && at_home_cell(c)) {
        collect_purchase(p);
        return;
    }
    int cx = c.tile_x * 32 + c.pix_x, cy = c.tile_y * 32 + c.pix_y;
    for (Unit *u = units; u; u = u->next) {
        // Distances are in map pixels, less than 16 on both axes. The first unit in the list that
        // is close enough decides, even when it belongs to someone else.
        if (abs(u->tile_x * 32 + u->pix_x - cx) >= 16 || abs(u->tile_y * 32 + u->pix_y - cy) >= 16)
            continue;
        if (u->owner != c.id) {
            tell_pilot(p, "That %s is not yours.", u);
            return;
        }
        c.carried = u;
        u->carrier = c.id;
        tell_pilot(p, "The %s is picked up.", u);
        emit_unit(EV_UNIT_CHANGED, u);
        return;
    }
}

// The way runs from the craft's cell, or, from a blocked one (the craft over
// its home base), from the nearest cell where the unit can stand.
static void summon_one(const Player &c, Unit *u)
{
    // As in plan, the unit's own mark is lifted for the search and restored after it.
    mark_cell(u->tile_x, u->tile_y, 0);
    search_terrain = unit_terrain(u);
    int x = c.tile_x, y = c.tile_y;
    // The caller has checked that the craft is on the map, which this lookup needs.
    if (terrain[cell_index(x, y)] == TERRAIN_BLOCKED)
        find_free_cell(x, y);
    PathNode *p = path_find(x, y, u->tile_x, u->tile_y);
    mark_cell(u->tile_x, u->tile_y, 1);
    // Without a way the unit goes on guarding, its order and path unchanged.
    if (!p)
        return;
    free_path(u);
    u->path = p;
    u->open_nodes = open_head;
    u->closed_nodes = closed_head;
    open_head = closed_head = nullptr;
    set_order(u, ORDER_TRAVEL);
    u->dest_x = static_cast<int16_t>(x);
    u->dest_y = static_cast<int16_t>(y);
    emit_unit(EV_UNIT_CHANGED, u);
}

int guard_count(int owner)
{
    int n = 0;
    // The same conditions as in summon_units below, so the count is of the units a recall
    // addresses; a true condition adds 1.
    for (const Unit *u = units; u; u = u->next)
        n += u->owner == owner && u->order == ORDER_GUARD && u->carrier == 255 && cell_inside(u->tile_x, u->tile_y);
    return n;
}

void summon_units(const Player &c)
{
    if (!show_path) {   // the step-by-step search shows one guard's way at a time
        summon_by_flood(c);
        return;
    }
    if (cell_inside(c.tile_x, c.tile_y))
        for (Unit *u = units; u; u = u->next)
            if (u->owner == c.id && u->order == ORDER_GUARD && u->carrier == 255 && cell_inside(u->tile_x, u->tile_y))
                summon_one(c, u);
}

// ---------------------------------------------------------------- destruction

static void forget_unit(const Unit *u)
{
    // u is compared by address and handed to the events here, so this must run before the record
    // is deleted.
    forget_projectile_target(u);
    emit_unit(EV_UNIT_GONE, u);
    for (Unit *o = units; o; o = o->next) {
        if (o->target == u)
            o->target = nullptr;
        if (o->given_up == u)
            o->given_up = nullptr;
    }
    if (player.carried == u)
        player.carried = nullptr;
    for (Player &p : peer_table)
        if (p.carried == u)
            p.carried = nullptr;
    forget_pulse_unit(u);
}

// A record that is not on the list is not ours to release: it is only forgotten.
void unit_destroy(Unit *u)
{
    if (!u)
        return;
    // Must come before the unlinking: it reads u->next to keep the index's list head in step with
    // units.
    unit_cells_forget(u);
    bool listed = unlink_node(units, u);
    if (listed) {
        emit_unit(EV_UNIT_DESTROYED, u);
        tally_unit_lost(u->owner);
    }
    free_path(u);
    forget_unit(u);
    // The caller still owns an unlisted record, though its path has been freed.
    if (!listed)
        return;
    delete u;
    alloc_tally -= UNIT_IMAGE_SIZE;
}

void destroy_all_units()
{
    // The bound ends the loop even if a damaged list does not get shorter.
    for (int i = 0; units && i < MAX_UNITS_DESTROYED; i++)
        unit_destroy(units);
    if (units)
        msg_printf(MSG_INFO, "ERROR: Infinite loop while trying to destroy all units!  File: %s  Line: %d", "orders", 827);
}

Unit *find_unit_by_uid(int32_t uid)
{
    for (Unit *u = units; u; u = u->next)
        if (u->uid == uid)
            return u;
    return nullptr;
}

int unit_list_length()
{
    return list_length(units);
}
