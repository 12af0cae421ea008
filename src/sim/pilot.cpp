// pilot.cpp -- the pilots' records.
#include "sim/pilot.h"
#include "frame/clocks.h"
#include "sim/events.h"
#include <initializer_list>

// The local pilot as the program starts: on the pass's step clocks, the
// twin cannon on, nothing ordered, the path tool's mark at (10, 10).
static Pilot starting_pilot()
{
    // Value-initialised, so fields not set here or in reset_pilot start at zero, false or null.
    Pilot p = Pilot();
    p.craft = &player;
    p.entry = -1;
    p.local = true;
    reset_pilot(p);
    p.mark_x = p.mark_y = 10;
    p.weapon_on[0] = 1;
    p.craft_clock = &craft_clock;
    p.speed_clock = &speed_clock;
    p.turn_clock = &turn_clock;
    p.repair_clock = &repair_clock;
    return p;
}

Pilot local_pilot = starting_pilot();
Pilot pilots[PEER_MAX];

// craft_target reads 0 to PEER_MAX - 1 as peer entries, so the local craft needs the first number
// past them.
static_assert(static_cast<int>(TARGET_LOCAL) == static_cast<int>(PEER_MAX), "the local craft is numbered after the peer entries");

enum { STEP_CLOCKS = 4 };
// Pilot holds only pointers to its clocks; these rows outlast any reassignment of the record.
static std::atomic<uint32_t> computer_clocks[PEER_MAX][STEP_CLOCKS];

void reset_pilot(Pilot &p)
{
    p.spawn_first = 1;
    p.heading = -1;
    p.death_tick = p.death_frill_tick = 0;
    p.death_reported = 0;
    p.respawn_time = p.last_nuke_time = p.last_income_time = 0;
    p.pending_type = -1;
    p.order_ready = 0;
}

void restart_local_pilot() { local_pilot = starting_pilot(); }

Pilot &seat_computer_pilot(int entry)
{
    Pilot &p = pilots[entry];
    // Wipes the previous occupant's state, so it must come before every other assignment.
    p = Pilot();
    p.craft = &peer_table[entry];
    p.entry = entry;
    p.local = false;
    p.screen_h = local_pilot.screen_h;
    reset_pilot(p);
    p.weapon_on[0] = 1;
    std::atomic<uint32_t> *c = computer_clocks[entry];
    for (int i = 0; i < STEP_CLOCKS; i++)
        c[i] = 0;
    p.craft_clock = &c[0];
    p.speed_clock = &c[1];
    p.turn_clock = &c[2];
    p.repair_clock = &c[3];
    // Without this, the first bring_clocks_on would add all the game time since zero.
    p.clock_seen = game_time;
    return p;
}

void bring_clocks_on(Pilot &p)
{
    uint32_t now = game_time;
    // Unsigned, so a wrap is harmless: from 0xFFFFFFF0 to 0x10 gives 32.
    uint32_t gone = now - p.clock_seen;
    p.clock_seen = now;
    // Load and store are separate steps: a write by another thread between them would be lost.
    for (std::atomic<uint32_t> *c : {p.craft_clock, p.speed_clock, p.turn_clock, p.repair_clock})
        c->store(c->load(std::memory_order_relaxed) + gone, std::memory_order_relaxed);
}

Player &craft_seen(const Pilot &p, int entry)
{
    // For the pilot in entry 2, index 2 gives `player`; the local pilot's -1 matches no index.
    return entry == p.entry ? player : peer_table[entry];
}

void pilots_see_screen(int h)
{
    local_pilot.screen_h = h;
    for (Pilot &p : pilots)
        p.screen_h = h;
}

// Arguments are evaluated before the test, so fire_weapons draws its rand() for silent pilots too.
void pilot_sound(const Pilot &p, int object, int vol, int pan, int freq)
{
    if (!p.local)
        return;     // what a computer pilot hears is not the player's
    emit_sound(object, vol, pan, freq);
}

void pilot_sound_at(const Pilot &p, int object, int tx, int ty, int vol, int freq)
{
    if (p.local)
        emit_sound_at(object, tx, ty, vol, freq);
}
