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
#include "frame/platform.h"
#include "frame/reader.h"
#include "frame/settings.h"
#include "sim/bases.h"
#include "sim/bots.h"
#include "sim/effects.h"
#include "sim/events.h"
#include "sim/input.h"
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
bool invulnerable = false;
Player peer_table[PEER_MAX];
int peer_count = 0;
int heading = -1;
uint32_t death_tick = 0;
uint32_t death_frill_tick = 0;
int death_reported = 0;
uint32_t respawn_time = 0;
uint32_t last_nuke_time = 0;
uint32_t last_income_time = 0;
int slide_x = 0, slide_y = 0;
int afterburner = 0;
int steer_up = 0, steer_down = 0, steer_left = 0, steer_right = 0;
int spawn_first = 1;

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

static bool on_home_cell()
{
    const MainBase *b = player.home_base;
    return b && player.tile_x == b->tile_x + 2 && player.tile_y == b->tile_y + 2;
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
static int32_t rotating_limit(bool afterburner, bool carrying)
{
    int32_t m = player.max_speed;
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
void steer_classic(int &head, const CraftInput &in)
{
    int target = player.dir;
    int up = steer_up, down = steer_down, left = steer_left, right = steer_right;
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

    uint32_t turn_step = player.carried ? 50 : 30;
    while (turn_clock > turn_step) {
        turn_clock -= turn_step;
        turn_toward(player.dir, target, 8);
    }
    if (player.dir == target)
        head = player.dir;
    else
        turn_toward(head, player.dir, 2);

    while (speed_clock > 40) {
        speed_clock -= 40;
        if (any && player.dir == target)
            player.speed = (player.speed ? player.speed : 3 * ONE / 4) + ONE / 4;
        if (!any)
            player.speed -= ONE;
        if (player.speed < 0)
            player.speed = 0;
    }

    int32_t m = player.max_speed;
    if (afterburner)
        m *= 2;
    if (player.carried)
        m = fixmul(m, 39322);
    if (player.speed > m)
        player.speed = m;

    steer_up = in.forward;
    steer_down = in.back;
    steer_left = in.left;
    steer_right = in.right;
}

void steer_rotate(int &head, const CraftInput &in)
{
    player.input_bits &= ~(INPUT_LEFT | INPUT_RIGHT | INPUT_FORWARD | INPUT_BACK);
    player.input_bits |= input_bits_of(in);

    uint32_t turn_step = player.carried ? 50 : 20;
    int turn_by = player.carried ? 8 : 4;
    while (turn_clock > turn_step) {
        turn_clock -= turn_step;
        if (in.left)
            player.dir -= turn_by;
        else if (in.right)
            player.dir += turn_by;
    }

    while (speed_clock > 40) {
        speed_clock -= 40;
        speed_step(player.speed, in.forward, in.back);
    }

    hold_to_limit(player.speed, rotating_limit(afterburner, player.carried));
    head = player.dir;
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
    if (turn_clock > 40) {
        if (in.left)
            e.dir -= 8;
        else if (in.right)
            e.dir += 8;
    }
    if (speed_clock > 40)
        speed_step(e.speed, in.forward, in.back);
    hold_to_limit(e.speed, rotating_limit(in.afterburner, false));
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
static void move_craft(int &dxi, int &dyi, const CraftInput &in)
{
    if (in.fire)
        fire_weapons();
    float dx = fixmul(angle_cos(heading), player.speed) / 65536.0f;
    float dy = fixmul(angle_sin(heading), player.speed) / 65536.0f;
    dxi = static_cast<int>(dx);
    dyi = static_cast<int>(dy);
    if (player.speed > 0) {
        player.fuel -= round_fix(player.speed / 4);
        if (player.fuel < 0)
            player.fuel = 0;
    }
    player.fpix_x += dx;
    player.fpix_y += dy;
    normalise_float_position(player);
    if (!settings.window_sliding)
        return;
    int lx = settings.screen_w / 4, ly = settings.screen_h / 4;
    slide_x = clamp_int(slide_x - dxi, -lx, lx);
    slide_y = clamp_int(slide_y - dyi, -ly, ly);
}

static void decay_look_ahead(bool dead, int dxi, int dyi)
{
    int d = settings.screen_w >= 640 ? 4 : 2;
    if (dead || (dxi == 0 && dyi != 0))
        slide_x = toward_zero(slide_x, d);
    if (dead || (dyi == 0 && dxi != 0))
        slide_y = toward_zero(slide_y, d);
}

static void report_death()
{
    platform.play(main_sample(OBJ_SND_DEATH), 255, 128, 800 + rand() % 400, 0);
    int killer = -1;
    for (int i = 0; i < peers_used(); i++)
        if (peer_table[i].active && peer_table[i].id == player.lastattacker) {
            killer = i;
            break;
        }
    if (killer >= 0) {
        char name[16];
        snprintf(name, sizeof name, "%.15s", peer_table[killer].name);
        msg_printf(MSG_KILL, "You have been killed by %s!", name);
        peer_table[killer].kills++;
    } else {
        msg_printf(MSG_KILL, "You have been killed by a unit!");
    }
    player.deaths++;
    Event e = make_event(EV_DIED);
    e.who = player.lastattacker;
    emit(e);
    death_reported = 1;
}

static void respawn()
{
    platform.play(main_sample(OBJ_SND_RESPAWN), 255, 128, 1000, 0);
    respawn_time = 0;
    emit(make_event(EV_RESPAWN));
    death_tick = 0;
    death_reported = 0;
    player_reset();
    player.speed = 0;
    emit(make_event(EV_RESPAWNED));
}

static float step_toward(float v, float goal)
{
    if (std::fabs(v - goal) <= 1.0f)
        return goal;
    return v < goal ? v + 1.0f : v - 1.0f;
}

// The wreck flies home at 12 px a step, then creeps to the parking pixel.
static void return_home()
{
    const MainBase *b = player.home_base;
    int hx = b->tile_x + 2, hy = b->tile_y + 2;
    if (!on_home_cell()) {
        int d = 0;
        direction_to(player.tile_x, player.tile_y, player.pix_x, player.pix_y, hx, hy, PARK_X, PARK_Y, d);
        player.dir = d;
        player.speed = 12 * ONE;
        player.fpix_x += fixmul(angle_cos(player.dir), player.speed) / 65536.0f;
        player.fpix_y += fixmul(angle_sin(player.dir), player.speed) / 65536.0f;
        normalise_float_position(player);
        return;
    }
    if (player.fpix_x != PARK_X || player.fpix_y != PARK_Y) {
        player.fpix_x = step_toward(player.fpix_x, PARK_X);
        player.fpix_y = step_toward(player.fpix_y, PARK_Y);
        normalise_float_position(player);
        return;
    }
    if (respawn_time == 0)
        respawn_time = game_time + RESPAWN_DELAY;
    if (game_time > respawn_time)
        respawn();
}

// One step of a dead craft; returns 1 when player_tick is to end at once.
static int death_step()
{
    uint32_t now = tick_count;
    if (death_tick == 0) {
        death_tick = death_frill_tick = now;
        return 0;
    }
    if (now - death_tick <= DYING_TICKS) {
        if (now - death_frill_tick > DEATH_FRILL_TICKS) {
            death_frill_tick = now;
            int rx = sim_rand() % 16, ry = sim_rand() % 16;
            frill_start(FRILL_BIG, player.tile_x, player.tile_y, player.pix_x + rx - 8, player.pix_y + ry - 8);
            platform.play(main_sample(OBJ_SND_SMALL_BLAST), 100, 128, 1000 - rand() % 200, 0);
        }
        if (sim_rand() % 2)
            player.dir += sim_rand() % 40;
        else
            player.dir -= sim_rand() % 40;
    } else {
        if (!death_reported)
            report_death();
        if (!player.home_base)
            return 1;
        return_home();
    }
    if (player.dir < 0)
        player.dir = 255;
    if (player.dir > 255)
        player.dir = 0;
    return 0;
}

// One 20 ms step; returns 1 when player_tick is to end at once.
static int craft_step(const CraftInput &in)
{
    if (settings.net_role != 0 && !bot_at_controls)
        remote_craft_step();
    if (heading == -1)
        heading = player.dir;
    if (player.fuel <= 0)
        player.health = 0;
    if (player.health < 0)
        player.health = 0;
    if (in.afterburner) {
        afterburner = 1;
        player.input_bits |= INPUT_AFTERBURNER;
    } else {
        afterburner = 0;
        player.input_bits &= ~INPUT_AFTERBURNER;
    }
    bool dead = player.health <= 0;
    if (dead && death_step())
        return 1;
    if (settings.classic_controls)
        steer_classic(heading, in);
    else
        steer_rotate(heading, in);
    int dxi = 0, dyi = 0;
    if (player.health > 0)
        move_craft(dxi, dyi, in);
    decay_look_ahead(dead, dxi, dyi);
    return 0;
}

// ---------------------------------------------------------------- the tick

static void take_income()
{
    if (last_income_time == 0) {
        last_income_time = game_time;
        return;
    }
    if (game_time - last_income_time > 5000) {
        player.funds += player.income;
        last_income_time = game_time;
    }
}

static void burst_trigger(const CraftInput &in)
{
    if (player.health <= 0 || player.carried || !in.burst)
        return;
    if (last_nuke_time != 0 && game_time - last_nuke_time <= 1000)
        return;
    last_nuke_time = game_time;
    fire_burst(player.speed / 65536.0f, 0, player.id, player.tile_x, player.tile_y, player.pix_x, player.pix_y);
}

static void repair()
{
    while (repair_clock > 100) {
        repair_clock -= 100;
        if (!on_home_cell() || player.health <= 0)
            continue;
        player.fuel = player.fuel + 100 > 10000 ? 10000 : player.fuel + 100;
        player.health = player.health + 1 > 100 ? 100 : player.health + 1;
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
void player_stand()
{
    take_income();
    drop_steps(craft_clock, 20);
    drop_steps(speed_clock, 40);
    drop_steps(turn_clock, 20);
    drop_steps(repair_clock, 100);
}

void player_tick(const CraftInput &in)
{
    take_income();
    burst_trigger(in);
    repair();
    while (craft_clock > 20) {
        craft_clock -= 20;
        if (craft_step(in))
            return;
    }
    normalise_float_position(player);
    clamp_to_map(player, true);
}

void player_reset()
{
    if (spawn_first) {
        spawn_first = 0;
        player.carried = nullptr;
        player.income = 100;
        player.funds = 0;
    } else if (player.carried) {
        Unit *u = player.carried;
        player.carried = nullptr;
        unit_destroy(u);
    }
    player.carried = nullptr;
    for (int i = 0; i < WEAPON_SLOTS; i++)
        weapon_last[i] = tick_count;
    player.dir = 192;
    player.speed = 0;
    player.max_speed = 5 * ONE;
    player.sprite = 0;
    if (player.home_base) {
        player.tile_x = player.home_base->tile_x + 2;
        player.tile_y = player.home_base->tile_y + 2;
    }
    player.pix_x = PARK_X;
    player.pix_y = PARK_Y;
    player.fpix_x = PARK_X;
    player.fpix_y = PARK_Y;
    player.health = 100;
    player.fuel = 10000;
}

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
