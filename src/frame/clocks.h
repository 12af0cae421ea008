// clocks.h -- the timer-driven counters and the millisecond clocks.
//
// The timer callbacks only increment pending counters (and pace_clock, and
// on_second copies and resets the frame latch); once a pass the game thread
// moves what is pending into the clocks (take_time), so time within a pass
// stands still and a pass is described by how far it moved the clocks. The
// game thread subtracts whole steps from the accumulators.
#pragma once
#include <atomic>
#include <cstdint>

// The most game time one pass takes, on every host: a machine that stood
// still (stopped, swapped out, a debugger) or a recording that says so does
// not run minutes of steps at once to catch up; the rest is dropped.
enum { PASS_MS_MAX = 500, PASS_TICKS_MAX = PASS_MS_MAX * 182 / 10000 + 1 };

extern std::atomic<uint32_t> tick_count;       // 18.2 Hz ticks: animation phases, blinking, reload
extern std::atomic<uint32_t> game_time;        // the game clock in ms; every expiry time is one of these
extern std::atomic<uint32_t> base_clock;       // 50 ms unit and production steps
extern std::atomic<uint32_t> projectile_clock; // 20 ms projectile steps
extern std::atomic<uint32_t> craft_clock;      // 20 ms craft movement steps
extern std::atomic<uint32_t> speed_clock;      // 40 ms craft speed control steps
extern std::atomic<uint32_t> turn_clock;       // craft turning; zeroed by the space bar
extern std::atomic<uint32_t> repair_clock;     // 100 ms repair steps
extern std::atomic<uint32_t> send_clock;       // network send interval
extern std::atomic<uint32_t> fps_frames;       // frames shown in the current second
extern std::atomic<uint32_t> fps;              // frames shown during the last whole second
extern std::atomic<uint32_t> frame_count;      // frames shown since start
extern std::atomic<uint32_t> pace_clock;       // ms for frame pacing; never held, so a pause cannot confuse it

extern std::atomic<uint32_t> pending_ms;       // ms the timer counted that no pass has taken yet
extern std::atomic<uint32_t> pending_ticks;    // slow ticks likewise

void on_slow_tick();        // timer: pending_ticks + 1
void on_second();           // timer: fps = fps_frames, fps_frames = 0
void on_millisecond();      // timer: pending_ms + 1 and pace_clock + 1
int  install_game_timers(); // installs the three callbacks with install_int_ex; 0 on success
void take_time(uint32_t &ms, uint32_t &ticks);  // empties the pending counters into ms and ticks, at most PASS_MS_MAX and PASS_TICKS_MAX
uint32_t clock_now();       // game_time and the ms the timer counted since the pass took them: the time a long search has run
void move_clocks(uint32_t ms, uint32_t ticks);  // the game's ms clocks on by ms and tick_count by ticks (not pace_clock)
void clock_hold();          // first call puts the ms clocks aside, the next restores them
void advance_clocks(uint32_t ms);   // every ms clock and pace_clock on by ms: a clock of the game's own, without timers
void reset_clocks();        // every counter to 0 and no hold pending (tests and start-up)
