// effects.cpp -- explosions, animation cycles and radar pulses.
#include "sim/effects.h"

Frill frills[FRILL_SLOTS];
int frill_count = 0;
AnimCycle anim_cycles[ANIM_SLOTS];
int anim_count = 0;
RadarPulse *pulses = nullptr;
uint8_t anim_reload = 1;
uint8_t pulses_pending = 1;

void clear_frills()
{
    for (auto &f : frills)
        f.kind = FRILL_FREE;
    frill_count = 0;
}
void frill_start(int, int, int, int, int) {}
void frills_advance() {}
int read_animations(const char *, DATAFILE *) { return 1; }
void animate_cycles() {}
void drop_cycles_of(DATAFILE *) {}
RadarPulse *pulse_add(int, int, int, int, int, int, Unit *) { return nullptr; }
void pulses_update() {}
void forget_pulse_unit(const Unit *u)
{
    for (RadarPulse *p = pulses; p; p = p->next)
        if (p->follow == u)
            p->follow = nullptr;
}
void free_pulses() {}
