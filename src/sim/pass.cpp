// pass.cpp -- one pass of the world, in the one order every host keeps.
#include "sim/pass.h"
#include "frame/clocks.h"
#include "frame/messages.h"
#include "sim/bases.h"
#include "sim/bots.h"
#include "sim/craft.h"
#include "sim/effects.h"
#include "sim/match.h"
#include "sim/pilot.h"
#include "sim/projectiles.h"
#include "sim/units.h"
#include "world/animations.h"

void (*pass_stage)(int stage) = nullptr;

static void reached(int stage)
{
    if (pass_stage)
        pass_stage(stage);
}

// Under the result screen the world stands still and drops its steps, so
// that a new game does not begin with a burst of catch-up steps.
static void hold_steps()
{
    base_clock = projectile_clock = craft_clock = speed_clock = turn_clock = repair_clock = 0;
}

// A parked craft flies no steps of its own, but its 20 ms steps still
// dead-reckon the other craft, spending its clocks as a craft that holds
// no controls would.
static void parked_tick()
{
    while (craft_clock > 20) {
        craft_clock -= 20;
        remote_craft_step();
        drop_steps(turn_clock, 20);
        drop_steps(speed_clock, 40);
    }
    drop_steps(repair_clock, 100);
}

static void pilots_tick(const WorldPass &pass, const PassPilots &pilots)
{
    if (pilots.stand) {
        player_stand();
        return;
    }
    if (pass.parked || local_out())     // a dedicated server's craft, or one out of the match
        parked_tick();
    else
        player_tick(pilots.local);
    reached(STAGE_BOTS);
    bots_tick();
}

static void rest_of_world_tick()
{
    units_step();
    production_tick(local_pilot);
    projectiles_step();
    frills_advance();
    check_dead_bases();
    match_tick();
    animate_cycles();
    expire_messages();
}

// The health the next CRAFT packet carries, and the HUD shows, is never below 0.
static void clamp_health()
{
    if (player.health < 0)
        player.health = 0;
}

void world_pass(const WorldPass &pass)
{
    move_clocks(pass.ms, pass.ticks);
    bool result_up = match_over;
    PassPilots pilots = {true, no_input(), false};
    if (pass.commands)
        pass.commands(pilots);
    if (result_up && pilots.world_runs) {
        hold_steps();
        expire_messages();
    } else if (pilots.world_runs) {
        pilots_tick(pass, pilots);
        reached(STAGE_WORLD);
        rest_of_world_tick();
    }
    clamp_health();
    reached(STAGE_END);
}

uint32_t timer_ticks(uint32_t ms, uint32_t &share)
{
    share += ms * 182;
    uint32_t ticks = share / 10000;
    share %= 10000;
    return ticks;
}
