// pass.h -- one pass of the world: its clocks, its pilots, its units, shots
// and bases, and its match, in one order on every host.
//
// The main loop, the dedicated server, the headless benchmarks and the tests
// all advance the world through world_pass; none of them moves a clock or
// steps a subsystem by itself, so a server nobody sits at plays the same game
// as a player's machine.
#pragma once
#include "sim/input.h"
#include <cstdint>

// What the program tells a pass once its clocks have moved.
struct PassPilots {
    bool world_runs;        // false: no world this pass (a client still connecting, a game that ends): only the clocks moved
    CraftInput local;       // what the local pilot asks this pass
    bool stand;             // the local pilot and the computer players stand (the help screen is up); the rest of the world runs
};

struct WorldPass {
    uint32_t ms;            // game time the pass adds: from the timers, a recording or a dedicated server's own clock
    uint32_t ticks;         // 18.2 Hz ticks the pass adds, taken alike (never worked out from ms where timers count them)
    bool parked;            // the local craft is parked (a dedicated server): its steps only dead-reckon the other craft
    void (*commands)(PassPilots &pilots);   // the program's part once the clocks moved (devices, keys, the console line); fills pilots; may be null
};

// The whole pass: the clocks, the program's commands, then (unless a match's
// result is up, when the world stands still) the local pilot, the computer
// players, units, production, shots, effects, bases and the match rules.
void world_pass(const WorldPass &pass);

// Where a pass has got to, for a benchmark that times its parts: the
// computer players' turns begin, the rest of the world's step begins, the pass ends.
enum PassStage { STAGE_BOTS, STAGE_WORLD, STAGE_END };
extern void (*pass_stage)(int stage);   // told each stage when set; null as the game runs
uint32_t timer_ticks(uint32_t ms, uint32_t &share);    // the 18.2 Hz ticks a timer counts in ms more (a host with no timers); share keeps the part of a tick
