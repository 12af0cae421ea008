// effects.cpp -- explosions and radar pulses.
#include "sim/effects.h"
#include "frame/clocks.h"
#include "frame/game.h"
#include "frame/messages.h"
#include "sim/bases.h"
#include "sim/craft.h"
#include "sim/units.h"
#include "world/grid.h"
#include "world/tiles.h"
#include <cstdio>
#include <cstdlib>
#include <cstring>

// Runs two timed effects, explosions and radar sweeps. Explosions sit in a fixed table:
// frill_start fills a slot and frills_advance steps it until its last frame frees it. Radar pulses
// form a heap list that pulses_update builds from the player's bases while pulses_pending is set,
// then advances ring by ring, copying marks and terrain into minimap_radar.
Frill frills[FRILL_SLOTS];
int frill_count = 0;
RadarPulse *pulses = nullptr;
uint8_t pulses_pending = 1;

enum { RADAR_PULSE_SIZE = 48 };

void clear_frills()
{
    for (auto &f : frills)
        f.kind = FRILL_FREE;
    frill_count = 0;
}

// Takes the lowest free slot below frill_count and raises the count only when there is none. With
// all 50 slots busy the explosion is dropped.
void frill_start(int kind, int tx, int ty, int px, int py)
{
    fix_position(tx, ty, px, py);
    int slot = -1;
    for (int i = 0; i < frill_count && slot < 0; i++)
        if (frills[i].kind == FRILL_FREE)
            slot = i;
    if (slot < 0) {
        if (frill_count >= FRILL_SLOTS)
            return;
        slot = frill_count++;
    }
    Frill &f = frills[slot];
    f.tick = tick_count;
    f.frame = 0;
    f.kind = (uint8_t)kind;
    f.frames = kind == FRILL_SMALL ? 7 : 9;
    f.tile_x = tx;
    f.tile_y = ty;
    f.pix_x = px;
    f.pix_y = py;
}

void frills_advance()
{
    uint32_t now = tick_count;
    for (int i = 0; i < frill_count; i++) {
        Frill &f = frills[i];
        // At most one frame per tick_count value, however often this runs. A small explosion shows
        // frames 0 to 6 and is freed on its seventh step.
        if (f.kind == FRILL_FREE || f.tick == now)
            continue;
        f.frame++;
        if (f.frame < f.frames)
            f.tick = now;
        else
            f.kind = FRILL_FREE;
    }
}

RadarPulse *pulse_add(int kind, int period, int step, int rings, int tx, int ty, Unit *follow)
{
    RadarPulse *p = (RadarPulse *)calloc(1, sizeof *p);
    if (!p)
        return nullptr;
    p->kind = (uint8_t)kind;
    p->period_ms = (uint32_t)period;
    p->step_ms = step > 0 ? (uint32_t)step : 1;
    p->rings = rings;
    p->tile_x = tx;
    p->tile_y = ty;
    p->follow = follow;
    p->start = game_time;
    p->active = 0;
    p->next = pulses;
    pulses = p;
    // Counts a fixed 48, not sizeof; free_pulses takes off the same 48, so the tally balances.
    alloc_tally += RADAR_PULSE_SIZE;
    return p;
}

// one point of a ring: what the marks show there, else the terrain, onto the radar
static void sweep_point(BITMAP *, int x, int y, int)
{
    // getpixel gives -1 outside the bitmap; colour 0 means no mark, so the terrain shows instead.
    int c = getpixel(minimap_marks, x, y);
    if (c < 0)
        return;
    if (c == 0)
        c = getpixel(minimap_terrain, x, y);
    putpixel(minimap_radar, x, y, c);
    putpixel(minimap_radar, x + 1, y, c);
}

static void create_pulses()
{
    free_pulses();
    MainBase *home = player.home_base;
    if (home)
        pulse_add(0, 4000, 80, 24, home->tile_x + 2, home->tile_y + 2, nullptr);
    for (MiniBase *b = bases; b; b = b->next)
        if (b->owner == player.id)
            pulse_add(0, 4000, 100, 14, b->tile_x + 1, b->tile_y + 1, nullptr);
}

static void pulse_step(RadarPulse *p, bool can_sweep)
{
    uint32_t now = game_time;
    if (!p->active) {
        if (now - p->start > p->period_ms) {
            p->active = 1;
            p->start = p->ring_time = now;
            p->ring = 0;
        }
        return;
    }
    int cx = p->follow ? p->follow->tile_x : p->tile_x;
    int cy = p->follow ? p->follow->tile_y : p->tile_y;
    // ring_time moves by whole steps, not to now, so a late call catches up without drift. The
    // last two rings are not drawn: of 24, radius 21 is the last one swept, and at 24 the pulse
    // rests until more than period_ms after its start.
    while (now - p->ring_time > p->step_ms) {
        p->ring++;
        p->ring_time += p->step_ms;
        if (p->ring >= p->rings - 2)
            break;
        if (can_sweep)
            do_circle(minimap_radar, cx, cy, p->ring, 0, sweep_point);
    }
    if (p->ring >= p->rings)
        p->active = 0;
}

void pulses_update()
{
    if (pulses_pending) {
        pulses_pending = 0;
        create_pulses();
    }
    bool can_sweep = minimap_marks && minimap_terrain && minimap_radar;
    for (RadarPulse *p = pulses; p; p = p->next)
        pulse_step(p, can_sweep);
}

void forget_pulse_unit(const Unit *u)
{
    // Pulses with a fixed centre have a null follow, so without the test of u a null u would match
    // them and be dereferenced.
    for (RadarPulse *p = pulses; p; p = p->next)
        if (u && p->follow == u) {
            p->tile_x = u->tile_x;     // the pulse stays where the unit was last
            p->tile_y = u->tile_y;
            p->follow = nullptr;
        }
}

void free_pulses()
{
    while (pulses) {
        RadarPulse *p = pulses;
        pulses = p->next;
        alloc_tally -= RADAR_PULSE_SIZE;
        free(p);
    }
}
