// animations.h -- picture animation cycles: runs of datafile objects that take turns.
#pragma once
#include <allegro.h>
#include <cstdint>

enum { ANIM_SLOTS = 50 };

struct AnimCycle {
    uint8_t in_use;
    int first, count;       // consecutive datafile objects that take turns
    int delay;              // ms between steps
    uint32_t last;          // game_time of the last step
    DATAFILE *datafile;     // whose objects cycle
};

extern AnimCycle anim_cycles[ANIM_SLOTS];
extern int anim_count;              // high-water mark of cycles
extern uint8_t anim_reload;         // the first pass reads "frill.ani"

int  read_animations(const char *path, DATAFILE *d);    // the cycles of a datafile; 0 when read
void animate_cycles();              // rotates the cycling pictures
void drop_cycles_of(DATAFILE *d);   // stops the cycles bound to d (before it is unloaded)
