// effects.cpp -- explosions, animation cycles and radar pulses.
//
// Animation cycles turn a run of datafile objects like a carousel: object k
// takes the picture of object k + 1 and the last takes the first's. Whole
// object entries (type, data, size) move together and names stay in place,
// so every object keeps a picture of a matching type and unloading the
// datafile releases exactly what was loaded. A line of an ".ani" file whose
// objects do not all exist, or whose run holds a palette, is refused.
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

Frill frills[FRILL_SLOTS];
int frill_count = 0;
AnimCycle anim_cycles[ANIM_SLOTS];
int anim_count = 0;
RadarPulse *pulses = nullptr;
uint8_t anim_reload = 1;
uint8_t pulses_pending = 1;

enum { RADAR_PULSE_SIZE = 48, ANI_LINE_MAX = 255 };

void clear_frills()
{
    for (auto &f : frills)
        f.kind = FRILL_FREE;
    frill_count = 0;
}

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
        if (f.kind == FRILL_FREE || f.tick == now)
            continue;
        f.frame++;
        if (f.frame < f.frames)
            f.tick = now;
        else
            f.kind = FRILL_FREE;
    }
}

// objects of d before its end marker
static int object_count(const DATAFILE *d)
{
    int n = 0;
    if (d)
        while (d[n].type != DAT_END)
            n++;
    return n;
}

// why a cycle of objects first .. first + count - 1 cannot run on d; null when it can
static const char *cycle_fault(const DATAFILE *d, int first, int count)
{
    if (count <= 1)
        return nullptr;
    int n = object_count(d);
    if (first < 0 || first >= n || count > n - first)
        return "objects %lld to %lld are not all in the datafile";
    for (int i = first; i < first + count; i++)
        if (d[i].type == DAT_PALETTE)
            return "objects %lld to %lld would move the palette";
    return nullptr;
}

static bool comment_or_short(const char *line)
{
    return line[0] == '#' || line[0] == '/' || line[0] == ';' || strlen(line) < 3;
}

// one line of at most 255 characters; the rest of a longer line is dropped
static bool read_line(FILE *f, char *buf, size_t cap)
{
    if (!fgets(buf, (int)cap, f))
        return false;
    if (!strchr(buf, '\n') && !feof(f)) {
        int c;
        while ((c = fgetc(f)) != EOF && c != '\n')
            ;
    }
    return true;
}

static int free_cycle_slot()
{
    for (int i = 0; i < ANIM_SLOTS; i++)
        if (!anim_cycles[i].in_use)
            return i;
    return -1;
}

// takes one definition line into a free slot; 1 when the table is full
static int take_cycle_line(const char *path, int line_no, const char *line, DATAFILE *d, int &taken)
{
    int slot = free_cycle_slot();
    if (slot < 0) {
        msg_printf(MSG_INFO, "Warning: Max # of animations (%d) exceeded in %s", ANIM_SLOTS, path);
        return 1;
    }
    AnimCycle &a = anim_cycles[slot];
    int first = a.first, count = a.count, delay = a.delay;     // fields not read stay as they were
    sscanf(line, "%d %d %d", &first, &count, &delay);
    const char *fault = cycle_fault(d, first, count);
    if (fault) {
        char why[96];
        snprintf(why, sizeof why, fault, (long long)first, (long long)first + count - 1);
        msg_printf(MSG_INFO, "Warning: Animation refused in %s, line %d: %s", path, line_no, why);
        return 0;
    }
    if (slot >= anim_count)
        anim_count = slot + 1;
    a.in_use = 1;
    a.datafile = d;
    a.first = first;
    a.count = count;
    a.delay = delay;
    a.last = game_time;
    taken++;
    return 0;
}

int read_animations(const char *path, DATAFILE *d)
{
    if (d != frill_gfx)
        for (auto &a : anim_cycles)
            if (a.in_use && a.datafile != frill_gfx)
                a.in_use = 0;
    if (!path)
        return 1;
    FILE *f = fopen(path, "r");
    if (!f) {
        msg_printf(MSG_INFO, "Warning: No animation definitions for %s", path);
        return 1;
    }
    char line[ANI_LINE_MAX + 1];
    int line_no = 0, taken = 0;
    while (read_line(f, line, sizeof line)) {
        line_no++;
        if (comment_or_short(line))
            continue;
        if (take_cycle_line(path, line_no, line, d, taken))
            break;
    }
    fclose(f);
    if (diagnostics)
        msg_printf(MSG_INFO, "%d animations read from %s", taken, path);
    return 0;
}

// object k takes what object k + 1 held, the last takes the first's; names stay
static void rotate_objects(DATAFILE *d, int first, int count)
{
    DATAFILE head = d[first];
    for (int k = first; k < first + count - 1; k++) {
        d[k].type = d[k + 1].type;
        d[k].dat = d[k + 1].dat;
        d[k].size = d[k + 1].size;
    }
    DATAFILE &last = d[first + count - 1];
    last.type = head.type;
    last.dat = head.dat;
    last.size = head.size;
}

void animate_cycles()
{
    if (anim_reload) {
        anim_reload = 0;
        read_animations("frill.ani", frill_gfx);
        return;
    }
    uint32_t now = game_time;
    for (int i = 0; i < anim_count; i++) {
        AnimCycle &a = anim_cycles[i];
        if (!a.in_use || (int64_t)(uint32_t)(now - a.last) <= (int64_t)a.delay)
            continue;
        if (a.count > 1 && a.datafile && !cycle_fault(a.datafile, a.first, a.count))
            rotate_objects(a.datafile, a.first, a.count);
        a.last = now;
    }
}

void drop_cycles_of(DATAFILE *d)
{
    for (auto &a : anim_cycles)
        if (a.in_use && a.datafile == d)
            a.in_use = 0;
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
    alloc_tally += RADAR_PULSE_SIZE;
    return p;
}

// one point of a ring: what the marks show there, else the terrain, onto the radar
static void sweep_point(BITMAP *, int x, int y, int)
{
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
