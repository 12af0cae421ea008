// animations.cpp -- picture animation cycles of datafiles.
//
// Animation cycles turn a run of datafile objects like a carousel: object k
// takes the picture of object k + 1 and the last takes the first's. Whole
// object entries (type, data, size) move together and names stay in place,
// so every object keeps a picture of a matching type and unloading the
// datafile releases exactly what was loaded. A line of an ".ani" file whose
// objects do not all exist, or whose run holds a palette, is refused.
#include "world/animations.h"
#include "frame/clocks.h"
#include "frame/game.h"
#include "frame/messages.h"
#include "frame/openfile.h"
#include "world/tiles.h"
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

AnimCycle anim_cycles[ANIM_SLOTS];
int anim_count = 0;
uint8_t anim_reload = 1;

enum { ANI_LINE_MAX = 255 };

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

// a line without its end: under two characters it cannot hold a definition
static bool comment_or_short(const char *line)
{
    return line[0] == '#' || line[0] == '/' || line[0] == ';' || strlen(line) < 2;
}

// one line of at most ANI_LINE_MAX characters; the rest of a longer line is
// dropped with a word, and a line with no end in sight ends the file
static bool read_line(FILE *f, char *buf, size_t cap, const char *path, int line_no)
{
    LineRead got = read_text_line(f, buf, cap);
    if (got == LINE_CUT)
        msg_printf(MSG_INFO, "Warning: Line %d of %s is longer than %d characters: the rest is left out", line_no,
                   path, (int)cap - 1);
    if (got == LINE_RUNAWAY)
        msg_printf(MSG_INFO, "Warning: Line %d of %s has no end: the rest of %s is left out", line_no, path, path);
    return got == LINE_WHOLE || got == LINE_CUT;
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
    char why[80];
    FILE *f = open_regular(path, "r", why, sizeof why);
    if (!f) {
        if (refused_as_not_regular(errno))
            msg_printf(MSG_INFO, "Warning: No animation definitions for %s: %s", path, why);
        else
            msg_printf(MSG_INFO, "Warning: No animation definitions for %s", path);
        return 1;
    }
    char line[ANI_LINE_MAX + 1];
    int line_no = 0, taken = 0;
    while (read_line(f, line, sizeof line, path, line_no + 1)) {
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
