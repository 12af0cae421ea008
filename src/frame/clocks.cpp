// clocks.cpp -- timer callbacks and clock_hold.
#include "frame/clocks.h"
#include <allegro.h>
#include <algorithm>

std::atomic<uint32_t> tick_count{0};
std::atomic<uint32_t> game_time{0};
std::atomic<uint32_t> base_clock{0};
std::atomic<uint32_t> projectile_clock{0};
std::atomic<uint32_t> craft_clock{0};
std::atomic<uint32_t> speed_clock{0};
std::atomic<uint32_t> turn_clock{0};
std::atomic<uint32_t> repair_clock{0};
std::atomic<uint32_t> send_clock{0};
std::atomic<uint32_t> fps_frames{0};
std::atomic<uint32_t> fps{0};
std::atomic<uint32_t> frame_count{0};
std::atomic<uint32_t> pace_clock{0};
std::atomic<uint32_t> pending_ms{0};
std::atomic<uint32_t> pending_ticks{0};

// tick_count and pace_clock are not in this list, so clock_hold neither saves nor restores them.
static std::atomic<uint32_t> *const ms_clocks[8] = {
    &game_time, &base_clock, &projectile_clock, &craft_clock,
    &speed_clock, &turn_clock, &repair_clock, &send_clock};
static uint32_t held[8];
static bool holding = false;

void on_slow_tick() { pending_ticks.fetch_add(1); }
END_OF_FUNCTION(on_slow_tick)

void on_second() { fps.store(fps_frames.exchange(0)); }
END_OF_FUNCTION(on_second)

void on_millisecond()
{
    pending_ms.fetch_add(1);
    pace_clock.fetch_add(1);
}
END_OF_FUNCTION(on_millisecond)

int install_game_timers()
{
    LOCK_FUNCTION(on_slow_tick);
    LOCK_FUNCTION(on_second);
    LOCK_FUNCTION(on_millisecond);
    // The speeds are in units of 1193181 a second: 65559 gives about 18.2 calls a second and 1193
    // about 1000. The first failure skips the remaining installs.
    if (install_int_ex(on_slow_tick, 65559) || install_int_ex(on_second, 1193181) ||
        install_int_ex(on_millisecond, 1193))
        return 1;
    return 0;
}

void advance_clocks(uint32_t ms)
{
    for (auto *c : ms_clocks)
        c->fetch_add(ms);
    pace_clock.fetch_add(ms);
}

void take_time(uint32_t &ms, uint32_t &ticks)
{
    // exchange reads and empties in one step, so a count arriving in between is not lost. After a
    // 700 ms stall, ms is 500 and 200 are dropped.
    ms = std::min<uint32_t>(pending_ms.exchange(0), PASS_MS_MAX);
    ticks = std::min<uint32_t>(pending_ticks.exchange(0), PASS_TICKS_MAX);
}

uint32_t clock_now()
{
    // The pending count is not capped here, so this can run ahead of what take_time will hand
    // over.
    return game_time + pending_ms;
}

void move_clocks(uint32_t ms, uint32_t ticks)
{
    for (auto *c : ms_clocks)
        c->fetch_add(ms);
    tick_count.fetch_add(ticks);
}

// The clocks are not stopped during a hold; whatever they gained is overwritten on release.
void clock_hold()
{
    for (int i = 0; i < 8; i++) {
        if (!holding)
            held[i] = ms_clocks[i]->load();
        else
            ms_clocks[i]->store(held[i]);
    }
    if (holding)
        pending_ms = 0;     // the time the game stood still is not the game's
    holding = !holding;
}

void reset_clocks()
{
    for (auto *c : ms_clocks)
        c->store(0);
    tick_count = 0;
    fps_frames = 0;
    fps = 0;
    frame_count = 0;
    pace_clock = 0;
    pending_ms = 0;
    pending_ticks = 0;
    // Otherwise the next clock_hold would write the old saved values over the zeros.
    holding = false;
}
