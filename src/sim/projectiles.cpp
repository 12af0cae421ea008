// projectiles.cpp -- projectiles and hits.
//
// Rules of the 20 ms step, per slot, in this order:
//   free slot (counted) -> burnt out (explodes) -> local craft (ends the
//   slot's step at once) -> other craft by our own shot (hurt request) ->
//   other craft by someone else's shot -> units -> mini-bases -> main-bases
//   (unit shots only) -> homing turn -> move -> leaving the map.
// A slot freed by the tests after the local craft still runs the remaining
// tests, the turn and the move of that step; a freed slot has kind 255, so it
// neither homes nor is drawn.
#include "sim/projectiles.h"
#include "frame/clocks.h"
#include "frame/game.h"
#include "frame/messages.h"
#include "frame/settings.h"
#include "sim/bases.h"
#include "sim/bots.h"
#include "sim/craft.h"
#include "sim/effects.h"
#include "sim/events.h"
#include "sim/pilot.h"
#include "sim/unitcells.h"
#include "sim/units.h"
#include "world/grid.h"
#include "world/random.h"
#include <cmath>
#include <cstdlib>
#include <vector>

Projectile projectiles[PROJECTILE_SLOTS];
int projectile_count = 0;
int projectile_free = 0;
uint32_t projectiles_taken = 0;
int weapon_interval[WEAPON_SLOTS] = {3, 4, 2, 8, 5, 2};

static const int HIT_RANGE = 12;        // craft hit box: |dx| and |dy| below this
// ZARVEL_ALTERED_RULE is set only for a test build, which shows that a kept
// recording notices a change of the rules: the game itself never has it.
#ifdef ZARVEL_ALTERED_RULE
static const int SHOT_ON_CRAFT = CRAFT_DAMAGE + 1;
#else
static const int SHOT_ON_CRAFT = CRAFT_DAMAGE;  // health a shot takes from a craft
#endif
static const int UNIT_DAMAGE = 40;      // health a shot takes from a unit
static const int BASE_DAMAGE = 50;      // health a unit's shot takes from a main-base
static const int HOMING_TURN = 4;       // binary angle a missile turns per step
static const int SHOT_LIFE_MS = 1200;
static const int MISSILE_LIFE_MS = 8000;

static bool network_game() { return settings.net_role != 0; }

// an integer as 16.16, negative values included (itofix shifts a signed value)
static fixed fix_of(int v) { return (fixed)(v * 65536); }

void clear_projectiles()
{
    for (auto &p : projectiles) {
        p.kind = KIND_FREE;
        p.target_unit = nullptr;
        p.target_craft = TARGET_NONE;
    }
    projectile_count = 0;
    projectile_free = 0;
}

// the first free slot below the high-water mark, else a new one; -1 when full
static int take_slot()
{
    for (int i = 0; i < projectile_count; i++)
        if (projectiles[i].kind == KIND_FREE) {
            projectiles_taken++;
            return i;
        }
    if (projectile_count >= PROJECTILE_SLOTS)
        return -1;
    projectiles_taken++;
    return projectile_count++;
}

static uint32_t life_of(int kind)
{
    return kind == KIND_MISSILE ? MISSILE_LIFE_MS : SHOT_LIFE_MS;
}

// float pixels per step to 16.16, saturating at both ends
static int32_t speed_to_fix(double speed)
{
    if (speed != speed)
        return 0;       // not a number: a shot that stands
    if (speed > 32767.0)
        return 0x7FFFFFFF;
    if (speed < -32768.0)
        return INT32_MIN;
    return (int32_t)lround(speed * 65536.0);
}

// muzzle offsets for radius r at angle a, with the correction for a screen
// more than 240 pixels high
static void muzzle(int r, int a, int screen_h, int &ox, int &oy)
{
    ox = round_fix(fixmul(fixcos(fix_of(a & 255)), fix_of(r))) + 5;
    oy = round_fix(fixmul(fixsin(fix_of(a & 255)), fix_of(r))) + 2;
    if (screen_h > 240) {
        ox -= 2;
        oy -= 10;
    }
}

static void play_plain(int object, int vol, int pan, int freq) { emit_sound(object, vol, pan, freq); }

Player *craft_target(const Projectile &p)
{
    if (p.target_craft == TARGET_LOCAL)
        return &player;
    if (p.target_craft >= 0 && p.target_craft < PEER_MAX)
        return &peer_table[p.target_craft];
    return nullptr;
}

// A shot in the table; -1 when it is full.
static int place_projectile(float speed, int kind, int owner, int target_craft, Unit *target_unit,
                            int tx, int ty, int px, int py, int dir)
{
    fix_position(tx, ty, px, py);
    int slot = take_slot();
    if (slot < 0)
        return -1;
    Projectile &p = projectiles[slot];
    p.speed = speed_to_fix(speed);
    p.kind = (uint8_t)kind;
    p.owner = (uint8_t)owner;
    p.dir = dir;
    p.tile_x = tx;
    p.tile_y = ty;
    p.pix_x = px;
    p.pix_y = py;
    p.target_craft = static_cast<int8_t>(target_craft);
    p.target_unit = target_unit;
    p.expires = game_time + life_of(kind);
    return slot;
}

// speed of a craft's shot: 4 px faster than the craft, or its limit when it stands
static float craft_shot_speed(const Player &c)
{
    if (c.speed == 0)
        return (float)fixtof(c.max_speed);
    return (float)(4.0 + fixtof(c.speed));
}

// A shot of the pilot's own craft: the network hears of it.
static int pilot_projectile(Pilot &pilot, int kind, int target_craft, Unit *target_unit, int px, int py)
{
    const Player &c = *pilot.craft;
    if (diagnostics && c.id == 4 && pilot.local)
        msg_printf(MSG_INFO, "Warning: Projectile with ID 4 created!");
    int slot = place_projectile(craft_shot_speed(c), kind, c.id, target_craft, target_unit, c.tile_x, c.tile_y,
                                px, py, c.dir);
    if (slot >= 0 && network_game()) {
        Event e = make_event(EV_SHOT);
        e.slot = slot;
        emit_for(pilot, e);
    }
    return slot;
}

int fire_projectile(float speed, int kind, int owner, int target_craft, Unit *target_unit,
                    int tx, int ty, int px, int py, int dir)
{
    if (diagnostics && owner == 4)
        msg_printf(MSG_INFO, "Warning: Projectile with ID 4 created!");
    int x = tx, y = ty, fx = px, fy = py;
    fix_position(x, y, fx, fy);
    int slot = place_projectile(speed, kind, owner, target_craft, target_unit, tx, ty, px, py, dir);
    if (slot < 0)
        return -1;
    if (owner == player.id) {
        if (network_game()) {
            Event e = make_event(EV_SHOT);
            e.slot = slot;
            emit(e);
        }
    } else {
        emit_sound_at(OBJ_SND_CANNON, x, y, 128, 950 + rand() % 100);
    }
    return slot;
}

// A ring of 32 shots around the centre, the muzzle corrected for a screen that high
// (a burst of a craft that stands flies at that craft's speed limit).
static void place_burst(float speed, int32_t limit, int kind, int owner, int tx, int ty, int px, int py, int screen_h)
{
    int r = speed > 0 ? 32 : speed < 0 ? 20 : 26;
    int32_t fspeed = speed == 0 ? limit : speed_to_fix(speed + 4.0);
    for (int a = 0; a < 256; a += 8) {
        int slot = take_slot();
        if (slot < 0)
            continue;
        int ox, oy;
        muzzle(r, a, screen_h, ox, oy);
        Projectile &p = projectiles[slot];
        p.speed = fspeed;
        p.kind = (uint8_t)kind;
        p.owner = (uint8_t)owner;
        p.dir = a;
        p.tile_x = tx;
        p.tile_y = ty;
        p.pix_x = px + ox;
        p.pix_y = py + oy;
        p.target_craft = TARGET_NONE;
        p.target_unit = nullptr;
        p.expires = game_time + life_of(kind);
    }
}

void fire_burst(float speed, int kind, int owner, int tx, int ty, int px, int py)
{
    fix_position(tx, ty, px, py);
    place_burst(speed, player.max_speed, kind, owner, tx, ty, px, py, local_pilot.screen_h);
    if (network_game() && owner == player.id) {
        Event e = make_event(EV_BURST);
        e.speed = speed;
        e.tx = tx, e.ty = ty, e.px = px, e.py = py;
        emit(e);
    }
    emit_sound_at(OBJ_SND_CANNON, tx, ty, 128, 950 + rand() % 100);
}

void pilot_burst(Pilot &pilot)
{
    const Player &c = *pilot.craft;
    float speed = c.speed / 65536.0f;
    int tx = c.tile_x, ty = c.tile_y, px = c.pix_x, py = c.pix_y;
    fix_position(tx, ty, px, py);
    place_burst(speed, c.max_speed, KIND_SHOT, c.id, tx, ty, px, py, pilot.screen_h);
    if (network_game()) {
        Event e = make_event(EV_BURST);
        e.speed = speed;
        e.tx = tx, e.ty = ty, e.px = px, e.py = py;
        emit_for(pilot, e);
    }
    pilot_sound_at(pilot, OBJ_SND_CANNON, tx, ty, 128, 950 + rand() % 100);
}

static int craft_muzzle_radius(const Player &c)
{
    return c.speed > 0 ? 21 : c.speed < 0 ? 9 : 15;
}

static void fire_from_muzzle(Pilot &pilot, int angle, int kind, int tc, Unit *tu)
{
    const Player &c = *pilot.craft;
    int ox, oy;
    muzzle(craft_muzzle_radius(c), angle, pilot.screen_h, ox, oy);
    pilot_projectile(pilot, kind, tc, tu, c.pix_x + ox, c.pix_y + oy);
}

// a homing missile's target: the nearest other craft in range (a peer entry,
// or the local craft in a computer pilot's own entry), else the nearest unit
static void missile_target(const Pilot &pilot, int &tc, Unit *&tu)
{
    const Player &c = *pilot.craft;
    const fixed range = fix_of(10);
    tc = TARGET_NONE;
    tu = nullptr;
    if (network_game() || bot_count > 0) {
        fixed best = 0;
        for (int i = 0; i < peers_used(); i++) {
            if (peer_table[i].active != 1)
                continue;
            const Player &e = craft_seen(pilot, i);
            fixed d = tile_distance(c.tile_x, c.tile_y, e.tile_x, e.tile_y);
            if (tc == TARGET_NONE || d < best) {
                tc = i == pilot.entry ? TARGET_LOCAL : i;
                best = d;
            }
        }
        if (tc != TARGET_NONE && best < range)
            return;
        tc = TARGET_NONE;
    }
    fixed best = 0;
    for (Unit *u = units; u; u = u->next) {
        if (u == c.carried)
            continue;
        fixed d = tile_distance(c.tile_x, c.tile_y, u->tile_x, u->tile_y);
        if (!tu || d < best) {
            tu = u;
            best = d;
        }
    }
    if (tu && best >= range)
        tu = nullptr;
}

void fire_weapons(Pilot &pilot)
{
    const Player &c = *pilot.craft;
    for (int i = 0; i < WEAPON_SLOTS; i++) {
        if (!pilot.weapon_on[i] || tick_count - pilot.weapon_last[i] < (uint32_t)weapon_interval[i])
            continue;
        if (i == 0) {
            fire_from_muzzle(pilot, c.dir - 25, KIND_SHOT, TARGET_NONE, nullptr);
            fire_from_muzzle(pilot, c.dir + 25, KIND_SHOT, TARGET_NONE, nullptr);
            pilot_sound(pilot, OBJ_SND_CANNON, 100, 128, 950 + rand() % 100);
        } else if (i == 3) {
            int tc;
            Unit *tu;
            missile_target(pilot, tc, tu);
            fire_from_muzzle(pilot, c.dir, KIND_MISSILE, tc, tu);
            pilot_sound(pilot, OBJ_SND_MISSILE, 100, 128, 950 + rand() % 100);
        }
        pilot.weapon_last[i] = tick_count;
    }
}

static void free_slot(Projectile &p, bool explode)
{
    if (explode)
        frill_start(FRILL_SMALL, p.tile_x, p.tile_y, p.pix_x, p.pix_y);
    p.kind = KIND_FREE;
    p.target_unit = nullptr;
    p.target_craft = TARGET_NONE;
}

// the shot lies within the 12-pixel box of craft c
static bool hits_craft(const Projectile &p, const Player &c)
{
    int ax = (p.tile_x - c.tile_x) * 32 + p.pix_x - c.pix_x - 4;
    int ay = (p.tile_y - c.tile_y) * 32 + p.pix_y - c.pix_y;
    return abs(ax) < HIT_RANGE && abs(ay) < HIT_RANGE;
}

// a craft hit: a jittered small explosion and the hit sound
static void craft_hit_effects(const Projectile &p)
{
    int j = sim_rand() % 4, k = sim_rand() % 4;
    frill_start(FRILL_SMALL, p.tile_x, p.tile_y, p.pix_x + j - 2, p.pix_y + k - 2);
    play_plain(OBJ_SND_HIT, 128, 128, 1000 - rand() % 200);
}

// 1 when the local craft was hit: the slot is done for this step
static int test_local_craft(Projectile &p)
{
    if (!hits_craft(p, player) || p.owner == player.id)
        return 0;
    int j = sim_rand() % 4, k = sim_rand() % 4;
    frill_start(FRILL_SMALL, p.tile_x, p.tile_y, p.pix_x + j - 2, p.pix_y + k - 2);
    if (!local_pilot.invulnerable && player.health > 0) {
        player.health -= SHOT_ON_CRAFT;
        if (diagnostics)
            msg_printf(MSG_INFO, "You have been hit by ID %d", p.owner);
        player.lastattacker = p.owner;
    }
    play_plain(OBJ_SND_HIT, 128, 128, 1000 - rand() % 200);
    free_slot(p, false);
    return 1;
}

// A computer player flown here takes its hits here; a remote craft hears of
// ours through the event and applies them in its own game.
void hurt_craft_here(Player &e, int owner, int damage)
{
    if (e.health <= 0)
        return;
    e.health -= damage;
    e.lastattacker = static_cast<uint8_t>(owner);
}

static void hurt_local_craft(Player &e, int owner) { hurt_craft_here(e, owner, SHOT_ON_CRAFT); }

// A shot fired in this game: by a unit, the local craft or a computer player.
// A remote craft's shot is its own game's to judge; its hits arrive as a hurt packet.
static bool fired_here(int owner)
{
    for (int i = 0; i < peers_used(); i++)
        if (peer_table[i].active == 1 && !peer_table[i].local && peer_table[i].id == owner)
            return false;
    return true;
}

static void test_peer_craft(Projectile &p)
{
    if (!network_game() && bot_count == 0)
        return;
    int n = peers_used();
    if (p.owner == player.id) {
        for (int i = 0; i < n; i++) {
            Player &e = peer_table[i];
            if (e.active != 1 || !hits_craft(p, e))
                continue;
            craft_hit_effects(p);
            free_slot(p, false);
            if (e.local) {
                hurt_local_craft(e, p.owner);
                continue;
            }
            Event hurt = make_event(EV_HURT);
            hurt.who = i;
            hurt.amount = SHOT_ON_CRAFT;
            emit(hurt);
        }
        return;
    }
    if (p.kind == KIND_FREE)
        return;
    for (int i = 0; i < n && p.kind != KIND_FREE; i++) {
        Player &e = peer_table[i];
        if (e.active != 1 || e.id == p.owner || !hits_craft(p, e))
            continue;
        craft_hit_effects(p);
        int owner = p.owner;
        free_slot(p, false);
        if (!fired_here(owner))
            continue;
        if (e.local) {
            hurt_local_craft(e, owner);
        } else if (owner != 255) {      // a computer player's shot: the server keeps who hit whom
            Event struck = make_event(EV_HIT_SEEN);
            struck.who = i;
            struck.amount = owner;
            emit(struck);
        }
    }
}

// picture sizes of the unit types, looked up once per step; 32 x 32 when
// missing; and twice the largest half of each, how far left of (and above) a
// shot a unit's corner may stand for the shot to be inside its box
static int unit_w[256], unit_h[256];
static int box_reach_x, box_reach_y;

static void read_unit_sizes()
{
    box_reach_x = box_reach_y = 0;
    for (int t = 0; t < 256; t++) {
        BITMAP *b = t < 4 ? main_bitmap(OBJ_UNIT + t) : nullptr;
        unit_w[t] = b ? b->w : 32;
        unit_h[t] = b ? b->h : 32;
        if (unit_w[t] / 2 * 2 > box_reach_x)
            box_reach_x = unit_w[t] / 2 * 2;
        if (unit_h[t] / 2 * 2 > box_reach_y)
            box_reach_y = unit_h[t] / 2 * 2;
    }
}

static int64_t floor_cell(int64_t pixel) { return pixel >= 0 ? pixel / 32 : -((31 - pixel) / 32); }

// The units whose box may hold the shot, in list order: a unit's corner
// (cell * 32 + pixel, its pixel 0..31) lies at most box_reach - 1 pixels
// left of the shot and at least one pixel left of it.
static void units_near_shot(const Projectile &p, std::vector<Unit *> &out)
{
    int64_t x = static_cast<int64_t>(p.tile_x) * 32 + p.pix_x, y = static_cast<int64_t>(p.tile_y) * 32 + p.pix_y;
    units_on_cells(floor_cell(x - box_reach_x + 1), floor_cell(y - box_reach_y + 1),
                   floor_cell(x - 1), floor_cell(y - 1), out);
}

static void test_units(Projectile &p)
{
    static std::vector<Unit *> near;
    units_near_shot(p, near);
    for (Unit *u : near) {
        if (u == player.carried)
            continue;
        int w = unit_w[u->type], h = unit_h[u->type];
        int dx = (p.tile_x - u->tile_x) * 32 + p.pix_x - u->pix_x - w / 2;
        int dy = (p.tile_y - u->tile_y) * 32 + p.pix_y - u->pix_y - h / 2;
        if (abs(dx) >= w / 2 || abs(dy) >= h / 2)
            continue;
        int j = sim_rand() % 8, k = sim_rand() % 8;
        frill_start(FRILL_SMALL, p.tile_x, p.tile_y, p.pix_x + j - 4, p.pix_y + k - 4);
        u->health -= UNIT_DAMAGE;
        emit_sound_at(OBJ_SND_HIT, u->tile_x, u->tile_y, 100, 1000 + rand() % 200);
        free_slot(p, false);
    }
}

static bool inside_block(const Projectile &p, int bx, int by, int side)
{
    return p.tile_x >= bx && p.tile_x < bx + side && p.tile_y >= by && p.tile_y < by + side;
}

static void test_bases(Projectile &p)
{
    for (MiniBase *b = bases; b; b = b->next)
        if (inside_block(p, b->tile_x, b->tile_y, 3)) {
            free_slot(p, true);
            break;
        }
    if (p.owner != 255)
        return;
    for (MainBase *b = mbases; b; b = b->next)
        if (inside_block(p, b->tile_x, b->tile_y, 5)) {
            frill_start(FRILL_SMALL, p.tile_x, p.tile_y, p.pix_x, p.pix_y);
            b->health -= BASE_DAMAGE;
            if (b->health < 0)
                b->health = 0;
            free_slot(p, false);
            break;
        }
}

static void home_in(Projectile &p)
{
    if (p.kind != KIND_MISSILE)
        return;
    int want;
    if (const Player *c = craft_target(p)) {
        const Player &t = *c;
        direction_to(p.tile_x, p.tile_y, p.pix_x + 11, p.pix_y + 4,
                     t.tile_x, t.tile_y, t.pix_x + 15, t.pix_y + 15, want);
    } else if (p.target_unit) {
        const Unit &t = *p.target_unit;
        direction_to(p.tile_x, p.tile_y, p.pix_x + 11, p.pix_y + 4,
                     t.tile_x, t.tile_y, t.pix_x + 15, t.pix_y + 15, want);
    } else {
        return;
    }
    int dir = p.dir;
    turn_toward(dir, want, HOMING_TURN);
    p.dir = dir;
}

static void move_projectile(Projectile &p)
{
    p.pix_x += round_fix(fixmul(fixcos(fix_of(p.dir & 255)), p.speed));
    p.pix_y += round_fix(fixmul(fixsin(fix_of(p.dir & 255)), p.speed));
    fix_position(p.tile_x, p.tile_y, p.pix_x, p.pix_y);
    if (p.tile_x < 2 || p.tile_y < 1 || p.tile_x > map_width - 2 || p.tile_y > map_height - 2)
        free_slot(p, false);
}

static void step_slot(Projectile &p)
{
    if (p.kind == KIND_FREE) {
        projectile_free++;
        return;
    }
    if (game_time > p.expires) {
        free_slot(p, true);
        return;
    }
    if (test_local_craft(p))
        return;
    test_peer_craft(p);
    test_units(p);
    test_bases(p);
    home_in(p);
    move_projectile(p);
}

static void step_once()
{
    projectile_free = 0;
    read_unit_sizes();
    if (local_pilot.overlay && player.speed != 0)
        frill_start(FRILL_SMALL, player.tile_x, player.tile_y, player.pix_x + 4, player.pix_y);
    unit_cells_build();
    for (int i = 0; i < projectile_count; i++)
        step_slot(projectiles[i]);
    unit_cells_clear();
}

void projectiles_step()
{
    while (projectile_clock > 20) {
        projectile_clock -= 20;
        step_once();
    }
}

void forget_projectile_target(const Unit *u)
{
    if (!u)
        return;
    for (int i = 0; i < projectile_count; i++) {
        Projectile &p = projectiles[i];
        if (p.target_unit != u)
            continue;
        if (p.kind != KIND_FREE)
            free_slot(p, true);
        p.target_unit = nullptr;
    }
}

// The square is summed in whole cells and 64 bits: squared as 16.16 it
// would hold no more than 181 cells, and every distance past that would come
// out the same. The root is the one fixsqrt takes (a double's, rounded to
// 16.16), and a map's corners, 5793 cells apart at 4096 a side, fit in 16.16.
fixed tile_distance(int ax, int ay, int bx, int by)
{
    int64_t dx = (int64_t)bx - ax, dy = (int64_t)by - ay;
    return ftofix(sqrt((double)(dx * dx + dy * dy)));
}

int direction_to(int ax, int ay, int apx, int apy, int bx, int by, int bpx, int bpy, int &result)
{
    int w;
    if (bx == ax) {
        w = ay < by ? 64 : -64;
    } else {
        double dx = (double)(bx - ax) * 32 + bpx - apx;
        double dy = (double)(by - ay) * 32 + bpy - apy;
        double q = dx == 0 ? (dy < 0 ? -1e12 : 1e12) : dy / dx;
        fixed t = speed_to_fix(q);
        if (t == INT32_MIN)
            t = -0x7FFFFFFF;
        w = round_fix(fixatan(t));
        if (bx < ax)
            w += 128;
    }
    w %= 256;
    if (w < 0)
        w += 256;
    return result = w;
}
