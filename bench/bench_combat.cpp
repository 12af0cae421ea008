// bench_combat.cpp -- what the combat simulation costs: one 20 ms projectile
// step with a full table against 50, 500 and 2000 units (each hit test looks
// at the units of the cells around the shot), placing the default bases at random, placing one main-base
// where there is no room (10000 failed attempts), and a Mini-Map frame's
// radar pulses.
#include <benchmark/benchmark.h>
#include <allegro.h>
#include "bench_world.h"
#include "frame/clocks.h"
#include "frame/settings.h"
#include "sim/bases.h"
#include "sim/craft.h"
#include "sim/effects.h"
#include "sim/projectiles.h"
#include "sim/units.h"
#include "world/grid.h"

namespace {

// a full table of slow shots spread over the land half, far from burning out
void fill_table(int side)
{
    clear_projectiles();
    game_time = 0;
    for (int i = 0; i < PROJECTILE_SLOTS; i++)
        fire_projectile(0.5f, KIND_SHELL, 255, TARGET_NONE, nullptr, 2 + i % (side / 2 - 4), 2 + i / 2 % (side - 4),
                        i % 32, i % 32, i * 7 % 256);
}

void BM_ProjectileStep(benchmark::State &state)
{
    int n = static_cast<int>(state.range(0));
    bench_open_map(256, n);
    fill_table(256);
    for (auto _ : state) {
        state.PauseTiming();
        for (int i = 0; i < PROJECTILE_SLOTS; i++)
            projectiles[i].expires = 1u << 30;     // nothing burns out
        for (Unit *u = units; u; u = u->next)
            u->health = 1 << 30;                   // nobody dies of it
        state.ResumeTiming();
        projectile_clock = 21;
        projectiles_step();
    }
    bench_clear_units();
    clear_projectiles();
}

void BM_RandomBasesDefault(benchmark::State &state)
{
    bench_open_map(120, 0);
    settings.num_mainbases = 4;
    settings.num_minibases = 8;
    for (auto _ : state) {
        state.PauseTiming();
        free_all_bases();
        for (int i = 0; i < map_width * map_height; i++)
            terrain[i] = TERRAIN_LAND;
        state.ResumeTiming();
        random_bases();
    }
    free_all_bases();
}

void BM_RandomBasesNoRoom(benchmark::State &state)
{
    bench_open_map(64, 0);
    for (int i = 0; i < map_width * map_height; i++)
        terrain[i] = TERRAIN_WATER;
    settings.num_mainbases = 1;
    settings.num_minibases = 0;
    for (auto _ : state)
        random_bases();         // each pass also tells of the failure
}

void BM_RadarPulses(benchmark::State &state)
{
    bench_open_map(120, 0);
    free_pulses();
    pulses_pending = 0;
    for (int i = 0; i < 9; i++)
        pulse_add(0, 4000, 80, 24, 10 + i * 10, 10 + i * 10, nullptr);
    uint32_t t = 0;
    for (auto _ : state) {
        t += 17;
        game_time = t;
        pulses_update();
    }
    free_pulses();
}

} // namespace

BENCHMARK(BM_ProjectileStep)->Arg(50)->Arg(500)->Arg(2000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RandomBasesDefault)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RandomBasesNoRoom)->Iterations(20)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RadarPulses)->Unit(benchmark::kMicrosecond);
