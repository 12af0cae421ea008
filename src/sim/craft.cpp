// craft.cpp -- the player's craft: its wire image, steering, fuel, death, the
// trip home and respawn, and the dead-reckoning of the other players' craft.
//
// Rules that are easy to break:
// - Movement integrates in fpix_x/fpix_y; the integer pixels follow by
//   truncation, and the cell changes only when the float leaves 0..31.
// - Every step drains its own millisecond clock in whole steps (craft 20 ms,
//   speed 40 ms, turning 20/30/50 ms, repair 100 ms).
// - dir may leave 0..255 in rotating steering (only its low byte counts), so
//   every use of it as an angle masks it first.
#include "sim/craft.h"
#include "frame/clocks.h"
#include "frame/game.h"
#include "frame/messages.h"
#include "frame/reader.h"
#include "frame/settings.h"
#include "sim/bases.h"
#include "sim/bots.h"
#include "sim/effects.h"
#include "sim/events.h"
#include "sim/input.h"
#include "sim/pilot.h"
#include "sim/projectiles.h"
#include "sim/units.h"
#include "world/grid.h"
#include "world/random.h"
#include "world/tiles.h"
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

Player player;
Player peer_table[PEER_MAX];
int peer_count = 0;

static const int32_t ONE = 65536;           // 1.0 in 16.16
static const uint32_t RESPAWN_DELAY = 2000; // ms parked before the respawn

// ---------------------------------------------------------------- wire image

// the wire image; the two pointers stay 0
static const WireField player_fields[] = {
    WIRE(Player, 5, input_bits),   WIRE(Player, 8, speed),          WIRE(Player, 12, max_speed),
    WIRE(Player, 16, sprite),      WIRE(Player, 20, tile_x),        WIRE(Player, 24, tile_y),
    WIRE(Player, 28, pix_x),       WIRE(Player, 32, pix_y),         WIRE(Player, 36, fpix_x),
    WIRE(Player, 40, fpix_y),      WIRE(Player, 44, health),        WIRE(Player, 48, fuel),
    WIRE(Player, 52, income),      WIRE(Player, 56, funds),         WIRE(Player, 60, dir),
    WIRE(Player, 68, dead),        WIRE_TEXT(Player, 80, name, 16), WIRE(Player, 96, id),
    WIRE(Player, 97, active),      WIRE_TEXT(Player, 98, address, 82), WIRE(Player, 180, last_heard),
    WIRE(Player, 184, probes),     WIRE(Player, 186, kills),        WIRE(Player, 188, deaths),
    WIRE(Player, 190, lastattacker), WIRE(Player, 192, ping_sent),  WIRE(Player, 196, seq_out),
    WIRE(Player, 200, recv_count), WIRE(Player, 204, seq_in),
};
enum { PLAYER_FIELDS = sizeof player_fields / sizeof player_fields[0] };

void encode_player(const Player &p, uint8_t out[PLAYER_IMAGE_SIZE])
{
    Writer w = make_writer(out, PLAYER_IMAGE_SIZE);
    put_zeros(w, PLAYER_IMAGE_SIZE);
    put_fields(w, &p, player_fields, PLAYER_FIELDS);
}

// A float from outside that is no number becomes the integer pixel.
static float sane_float(float f, int32_t fallback)
{
    return std::isfinite(f) ? f : static_cast<float>(fallback);
}

int decode_player(const uint8_t *in, int len, Player &p)
{
    if (!in || len < PLAYER_IMAGE_SIZE)
        return 1;
    Reader r = make_reader(in, PLAYER_IMAGE_SIZE);
    Player q = {};
    read_fields(r, &q, player_fields, PLAYER_FIELDS);
    if (r.bad)
        return 1;
    q.fpix_x = sane_float(q.fpix_x, q.pix_x);
    q.fpix_y = sane_float(q.fpix_y, q.pix_y);
    q.carried = nullptr;
    q.home_base = nullptr;
    p = q;
    return 0;
}

// ---------------------------------------------------------------- the other players

int peers_used()
{
    if (peer_count < 0)
        return 0;
    return peer_count > PEER_MAX ? PEER_MAX : peer_count;
}

// ---------------------------------------------------------------- geometry

int round_fix(int32_t v) { return (v >> 16) + ((v >> 15) & 1); }

static fixed angle_cos(int a) { return fixcos(itofix(a & 255)); }
static fixed angle_sin(int a) { return fixsin(itofix(a & 255)); }

void fix_position(int32_t &tx, int32_t &ty, int32_t &px, int32_t &py)
{
    while (px < 0) { px += 32; tx--; }
    while (px > 31) { px -= 32; tx++; }
    while (py < 0) { py += 32; ty--; }
    while (py > 31) { py -= 32; ty++; }
}

// The walkers of the shorter-way search meet the target after d - 1 steps
// upward and 256 - d steps downward, d the upward distance; the downward one
// is tested first, so only d below 128 turns upward (exactly opposite goes down).
void turn_toward(int &angle, int target, int step)
{
    if (angle == target)
        return;
    target &= 255;
    int d = (target - (angle & 255)) & 255;
    int a = angle;
    if (d == 0)
        a = target;
    else if (d < 128)
        a += step;
    else
        a -= step;
    // strictly within one step of the target, before wrapping: snap to it (a
    // turn that crosses 0 lands just past the target and snaps on the next call)
    if (a > target - step && a < target + step)
        a = target;
    if (a < 0)
        a += 256;
    a %= 256;
    if (a < 0)
        a += 256;
    angle = a;
}

// ---------------------------------------------------------------- position

static void normalise_float_position(Player &p)
{
    while (p.fpix_x < 0) { p.fpix_x += 32; p.pix_x += 32; p.tile_x--; }
    while (p.fpix_x > 31) { p.fpix_x -= 32; p.pix_x -= 32; p.tile_x++; }
    while (p.fpix_y < 0) { p.fpix_y += 32; p.pix_y += 32; p.tile_y--; }
    while (p.fpix_y > 31) { p.fpix_y -= 32; p.pix_y -= 32; p.tile_y++; }
    p.pix_x = static_cast<int32_t>(p.fpix_x);
    p.pix_y = static_cast<int32_t>(p.fpix_y);
}

// The four map edges, in absolute pixels; set_float also moves the float pixel.
static void clamp_to_map(Player &p, bool set_float)
{
    int x = p.tile_x * 32 + p.pix_x, y = p.tile_y * 32 + p.pix_y;
    if (x < 71) {
        p.tile_x = 2; p.pix_x = 7;
        if (set_float) p.fpix_x = 7;
    }
    if (y < 42) {
        p.tile_y = 1; p.pix_y = 10;
        if (set_float) p.fpix_y = 10;
    }
    if (x > map_width * 32 - 88) {
        p.tile_x = map_width - 3; p.pix_x = 8;
        if (set_float) p.fpix_x = 8;
    }
    if (y > map_height * 32 - 87) {
        p.tile_y = map_height - 3; p.pix_y = 9;
        if (set_float) p.fpix_y = 9;
    }
}

static bool on_home_cell(const Player &c)
{
    const MainBase *b = c.home_base;
    return b && c.tile_x == b->tile_x + 2 && c.tile_y == b->tile_y + 2;
}

// ---------------------------------------------------------------- controls

void speed_step(int32_t &speed, bool forward, bool back)
{
    if (forward) {
        if (speed == 0)
            speed = ONE / 2;
        speed += 9830;
    } else if (back) {
        if (speed == 0)
            speed = -3 * ONE / 4;
        speed -= ONE / 4;
    } else if (speed >= 0) {
        speed -= 22938;
        if (speed < 0)
            speed = 0;
    } else {
        speed += 22938;
        if (speed > 0)
            speed = 0;
    }
}

// The rotating scheme's limit, both ways: Shift doubles it, a carried unit halves it.
static int32_t rotating_limit(int32_t m, bool afterburner, bool carrying)
{
    if (afterburner)
        m *= 2;
    if (carrying)
        m /= 2;
    return m;
}

static void hold_to_limit(int32_t &speed, int32_t limit)
{
    if (speed > limit)
        speed = limit;
    if (speed < -limit)
        speed = -limit;
}

// The classic scheme acts on the controls of the step before: they are
// sampled at the end of each step.
void steer_classic(Pilot &p, const CraftInput &in)
{
    Player &c = *p.craft;
    std::atomic<uint32_t> &turn_clock = *p.turn_clock, &speed_clock = *p.speed_clock;
    int target = c.dir;
    int up = p.steer_up, down = p.steer_down, left = p.steer_left, right = p.steer_right;
    bool any = up || down || left || right;
    if (up) down = 0;
    if (right) left = 0;
    if (up && right) target = 224;
    else if (up && left) target = 160;
    else if (down && left) target = 96;
    else if (down && right) target = 32;
    else if (right) target = 0;
    else if (up) target = 192;
    else if (left) target = 128;
    else if (down) target = 64;

    uint32_t turn_step = c.carried ? 50 : 30;
    while (turn_clock > turn_step) {
        turn_clock -= turn_step;
        turn_toward(c.dir, target, 8);
    }
    if (c.dir == target)
        p.heading = c.dir;
    else
        turn_toward(p.heading, c.dir, 2);

    while (speed_clock > 40) {
        speed_clock -= 40;
        if (any && c.dir == target)
            c.speed = (c.speed ? c.speed : 3 * ONE / 4) + ONE / 4;
        if (!any)
            c.speed -= ONE;
        if (c.speed < 0)
            c.speed = 0;
    }

    int32_t m = c.max_speed;
    if (p.afterburner)
        m *= 2;
    if (c.carried)
        m = fixmul(m, 39322);
    if (c.speed > m)
        c.speed = m;

    p.steer_up = in.forward;
    p.steer_down = in.back;
    p.steer_left = in.left;
    p.steer_right = in.right;
}

void steer_rotate(Pilot &p, const CraftInput &in)
{
    Player &c = *p.craft;
    std::atomic<uint32_t> &turn_clock = *p.turn_clock, &speed_clock = *p.speed_clock;
    c.input_bits &= ~(INPUT_LEFT | INPUT_RIGHT | INPUT_FORWARD | INPUT_BACK);
    c.input_bits |= input_bits_of(in);

    uint32_t turn_step = c.carried ? 50 : 20;
    int turn_by = c.carried ? 8 : 4;
    while (turn_clock > turn_step) {
        turn_clock -= turn_step;
        if (in.left)
            c.dir -= turn_by;
        else if (in.right)
            c.dir += turn_by;
    }

    while (speed_clock > 40) {
        speed_clock -= 40;
        speed_step(c.speed, in.forward, in.back);
    }

    hold_to_limit(c.speed, rotating_limit(c.max_speed, p.afterburner, c.carried));
    p.heading = c.dir;
}

// A remote craft follows the bits of its last packet at the local speed
// limit. It runs inside every local craft step, before the local steering
// spends the clocks, so it looks at them without spending them.
int remote_steer(int entry)
{
    if (entry < 0 || entry >= PEER_MAX)
        return 0;
    Player &e = peer_table[entry];
    CraftInput in = input_from_bits(e.input_bits);
    if (*local_pilot.turn_clock > 40) {
        if (in.left)
            e.dir -= 8;
        else if (in.right)
            e.dir += 8;
    }
    if (*local_pilot.speed_clock > 40)
        speed_step(e.speed, in.forward, in.back);
    hold_to_limit(e.speed, rotating_limit(player.max_speed, in.afterburner, false));
    return e.dir;
}

// ---------------------------------------------------------------- one step

static int clamp_int(int v, int lo, int hi) { return v < lo ? lo : v > hi ? hi : v; }

static int toward_zero(int v, int d)
{
    if (v > 0) return v > d ? v - d : 0;
    if (v < 0) return v < -d ? v + d : 0;
    return 0;
}

// Flies one step along heading; dxi, dyi get the whole pixels it moved.
static void move_craft(Pilot &p, int &dxi, int &dyi, const CraftInput &in)
{
    Player &c = *p.craft;
    if (in.fire)
        fire_weapons(p);
    float dx = fixmul(angle_cos(p.heading), c.speed) / 65536.0f;
    float dy = fixmul(angle_sin(p.heading), c.speed) / 65536.0f;
    dxi = static_cast<int>(dx);
    dyi = static_cast<int>(dy);
    if (c.speed > 0) {
        c.fuel -= round_fix(c.speed / 4);
        if (c.fuel < 0)
            c.fuel = 0;
    }
    c.fpix_x += dx;
    c.fpix_y += dy;
    normalise_float_position(c);
    if (!settings.window_sliding)
        return;
    int lx = settings.screen_w / 4, ly = settings.screen_h / 4;
    p.slide_x = clamp_int(p.slide_x - dxi, -lx, lx);
    p.slide_y = clamp_int(p.slide_y - dyi, -ly, ly);
}

static void decay_look_ahead(Pilot &p, bool dead, int dxi, int dyi)
{
    int d = settings.screen_w >= 640 ? 4 : 2;
    if (dead || (dxi == 0 && dyi != 0))
        p.slide_x = toward_zero(p.slide_x, d);
    if (dead || (dyi == 0 && dxi != 0))
        p.slide_y = toward_zero(p.slide_y, d);
}

static void report_death(Pilot &p)
{
    Player &c = *p.craft;
    pilot_sound(p, OBJ_SND_DEATH, 255, 128, 800 + rand() % 400);
    int killer = -1;
    for (int i = 0; i < peers_used(); i++)
        if (peer_table[i].active && craft_seen(p, i).id == c.lastattacker) {
            killer = i;
            break;
        }
    if (killer >= 0) {
        Player &k = craft_seen(p, killer);
        if (p.local) {
            char name[16];
            snprintf(name, sizeof name, "%.15s", k.name);
            msg_printf(MSG_KILL, "You have been killed by %s!", name);
        }
        k.kills++;
    } else if (p.local) {
        msg_printf(MSG_KILL, "You have been killed by a unit!");
    }
    c.deaths++;
    Event e = make_event(EV_DIED);
    e.who = c.lastattacker;
    emit_for(p, e);
    p.death_reported = 1;
}

static void respawn(Pilot &p)
{
    pilot_sound(p, OBJ_SND_RESPAWN, 255, 128, 1000);
    p.respawn_time = 0;
    emit_for(p, make_event(EV_RESPAWN));
    p.death_tick = 0;
    p.death_reported = 0;
    reset_craft(p);
    p.craft->speed = 0;
    emit_for(p, make_event(EV_RESPAWNED));
}

static float step_toward(float v, float goal)
{
    if (std::fabs(v - goal) <= 1.0f)
        return goal;
    return v < goal ? v + 1.0f : v - 1.0f;
}

// The wreck flies home at 12 px a step, then creeps to the parking pixel.
static void return_home(Pilot &p)
{
    Player &c = *p.craft;
    const MainBase *b = c.home_base;
    int hx = b->tile_x + 2, hy = b->tile_y + 2;
    if (!on_home_cell(c)) {
        int d = 0;
        direction_to(c.tile_x, c.tile_y, c.pix_x, c.pix_y, hx, hy, PARK_X, PARK_Y, d);
        c.dir = d;
        c.speed = 12 * ONE;
        c.fpix_x += fixmul(angle_cos(c.dir), c.speed) / 65536.0f;
        c.fpix_y += fixmul(angle_sin(c.dir), c.speed) / 65536.0f;
        normalise_float_position(c);
        return;
    }
    if (c.fpix_x != PARK_X || c.fpix_y != PARK_Y) {
        c.fpix_x = step_toward(c.fpix_x, PARK_X);
        c.fpix_y = step_toward(c.fpix_y, PARK_Y);
        normalise_float_position(c);
        return;
    }
    if (p.respawn_time == 0)
        p.respawn_time = game_time + RESPAWN_DELAY;
    if (game_time > p.respawn_time)
        respawn(p);
}

// One step of a dead craft; returns 1 when the pilot's tick is to end at once.
static int death_step(Pilot &p)
{
    Player &c = *p.craft;
    uint32_t now = tick_count;
    if (p.death_tick == 0) {
        p.death_tick = p.death_frill_tick = now;
        return 0;
    }
    if (now - p.death_tick <= DYING_TICKS) {
        if (now - p.death_frill_tick > DEATH_FRILL_TICKS) {
            p.death_frill_tick = now;
            int rx = sim_rand() % 16, ry = sim_rand() % 16;
            frill_start(FRILL_BIG, c.tile_x, c.tile_y, c.pix_x + rx - 8, c.pix_y + ry - 8);
            pilot_sound(p, OBJ_SND_SMALL_BLAST, 100, 128, 1000 - rand() % 200);
        }
        if (sim_rand() % 2)
            c.dir += sim_rand() % 40;
        else
            c.dir -= sim_rand() % 40;
    } else {
        if (!p.death_reported)
            report_death(p);
        if (!c.home_base)
            return 1;
        return_home(p);
    }
    if (c.dir < 0)
        c.dir = 255;
    if (c.dir > 255)
        c.dir = 0;
    return 0;
}

// One 20 ms step; returns 1 when the pilot's tick is to end at once. The
// other craft are dead-reckoned once a step, by the local pilot's steps.
static int craft_step(Pilot &p, const CraftInput &in)
{
    Player &c = *p.craft;
    if (settings.net_role != 0 && p.local)
        remote_craft_step();
    if (p.heading == -1)
        p.heading = c.dir;
    if (c.fuel <= 0)
        c.health = 0;
    if (c.health < 0)
        c.health = 0;
    if (in.afterburner) {
        p.afterburner = 1;
        c.input_bits |= INPUT_AFTERBURNER;
    } else {
        p.afterburner = 0;
        c.input_bits &= ~INPUT_AFTERBURNER;
    }
    bool dead = c.health <= 0;
    if (dead && death_step(p))
        return 1;
    if (p.local && settings.classic_controls)   // a computer pilot steers by the rotating scheme
        steer_classic(p, in);
    else
        steer_rotate(p, in);
    int dxi = 0, dyi = 0;
    if (c.health > 0)
        move_craft(p, dxi, dyi, in);
    decay_look_ahead(p, dead, dxi, dyi);
    return 0;
}

// ---------------------------------------------------------------- the tick

static void take_income(Pilot &p)
{
    Player &c = *p.craft;
    if (p.last_income_time == 0) {
        p.last_income_time = game_time;
        return;
    }
    if (game_time - p.last_income_time > 5000) {
        c.funds += c.income;
        p.last_income_time = game_time;
    }
}

static void burst_trigger(Pilot &p, const CraftInput &in)
{
    Player &c = *p.craft;
    if (c.health <= 0 || c.carried || !in.burst)
        return;
    if (p.last_nuke_time != 0 && game_time - p.last_nuke_time <= 1000)
        return;
    p.last_nuke_time = game_time;
    pilot_burst(p);
}

static void repair(Pilot &p)
{
    Player &c = *p.craft;
    std::atomic<uint32_t> &repair_clock = *p.repair_clock;
    while (repair_clock > 100) {
        repair_clock -= 100;
        if (!on_home_cell(c) || c.health <= 0)
            continue;
        c.fuel = c.fuel + 100 > 10000 ? 10000 : c.fuel + 100;
        c.health = c.health + 1 > 100 ? 100 : c.health + 1;
    }
}

void drop_steps(std::atomic<uint32_t> &clock, uint32_t step)
{
    while (clock > step)
        clock -= step;
}

// A standing craft (its pilot reads the help text) still takes its income;
// its clocks drop their whole steps, so that it does not fly a burst of
// catch-up steps when it goes on.
void pilot_stand(Pilot &p)
{
    take_income(p);
    drop_steps(*p.craft_clock, 20);
    drop_steps(*p.speed_clock, 40);
    drop_steps(*p.turn_clock, 20);
    drop_steps(*p.repair_clock, 100);
}

void player_stand() { pilot_stand(local_pilot); }

void pilot_tick(Pilot &p, const CraftInput &in)
{
    take_income(p);
    burst_trigger(p, in);
    repair(p);
    std::atomic<uint32_t> &craft_clock = *p.craft_clock;
    while (craft_clock > 20) {
        craft_clock -= 20;
        if (craft_step(p, in))
            return;
    }
    normalise_float_position(*p.craft);
    clamp_to_map(*p.craft, true);
}

void player_tick(const CraftInput &in) { pilot_tick(local_pilot, in); }

void reset_craft(Pilot &p)
{
    Player &c = *p.craft;
    if (p.spawn_first) {
        p.spawn_first = 0;
        c.carried = nullptr;
        c.income = 100;
        c.funds = 0;
    } else if (c.carried) {
        Unit *u = c.carried;
        c.carried = nullptr;
        unit_destroy(u);
    }
    c.carried = nullptr;
    for (int i = 0; i < WEAPON_SLOTS; i++)
        p.weapon_last[i] = tick_count;
    c.dir = 192;
    c.speed = 0;
    c.max_speed = 5 * ONE;
    c.sprite = 0;
    if (c.home_base) {
        c.tile_x = c.home_base->tile_x + 2;
        c.tile_y = c.home_base->tile_y + 2;
    }
    c.pix_x = PARK_X;
    c.pix_y = PARK_Y;
    c.fpix_x = PARK_X;
    c.fpix_y = PARK_Y;
    c.health = 100;
    c.fuel = 10000;
}

void player_reset() { reset_craft(local_pilot); }

void remote_craft_step()
{
    for (int i = 0; i < peers_used(); i++) {
        Player &e = peer_table[i];
        if (!e.active || e.local)   // a computer player flies by its own steps
            continue;
        int h = remote_steer(i);
        if (e.dir < 0)
            e.dir = 255;
        if (e.dir > 255)
            e.dir = 0;
        if (e.health >= 1) {
            e.pix_x += round_fix(fixmul(angle_cos(h), e.speed));
            e.pix_y += round_fix(fixmul(angle_sin(h), e.speed));
        }
        fix_position(e.tile_x, e.tile_y, e.pix_x, e.pix_y);
        clamp_to_map(e, false);
    }
}
