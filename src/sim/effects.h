// effects.h -- explosions (frills) and radar pulses.
#pragma once
#include "world/animations.h"   // the picture cycles, once a part of the effects
#include <allegro.h>
#include <cstdint>

struct Unit;

enum { FRILL_SLOTS = 50, FRILL_SMALL = 0, FRILL_BIG = 1, FRILL_FREE = 255 };

struct Frill {
    uint32_t tick;          // tick_count when the current frame began
    uint8_t frame;          // current frame
    uint8_t frames;         // 7 small, 9 big
    uint8_t kind;           // FRILL_*; FRILL_FREE marks a free slot
    int32_t tile_x, tile_y, pix_x, pix_y;   // position
};

struct RadarPulse {
    uint8_t kind;           // always 0
    uint32_t period_ms;     // start of one pulse to the next
    uint32_t step_ms;       // time per ring
    int32_t rings;          // rings in a pulse
    int32_t tile_x, tile_y; // centre cell
    Unit *follow;           // a unit whose cell is the centre instead, or null
    uint32_t start;         // game_time the pulse (or the waiting) began
    int32_t active;         // rings are expanding
    uint32_t ring_time;     // game_time of the last ring
    int32_t ring;           // current radius in cells
    RadarPulse *next;
};

extern Frill frills[FRILL_SLOTS];
extern int frill_count;             // high-water mark of frill slots
extern RadarPulse *pulses;          // radar pulses, newest first
extern uint8_t pulses_pending;      // the first mini-map frame creates the pulses

void clear_frills();                // every frill slot free
void frill_start(int kind, int tx, int ty, int px, int py);    // an explosion
void frills_advance();              // steps explosion frames
RadarPulse *pulse_add(int kind, int period, int step, int rings, int tx, int ty, Unit *follow);
void pulses_update();               // advances the pulses and sweeps marks into minimap_radar
void forget_pulse_unit(const Unit *u);  // pulses following u follow nothing
void free_pulses();                 // releases every pulse
