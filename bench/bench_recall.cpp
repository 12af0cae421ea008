// bench_recall.cpp -- a recall (C) of 700 guards on "islands.map": every
// guard of ours on the ground given its way to the craft in one pass.
#include <benchmark/benchmark.h>
#include "bench_world.h"
#include "sim/bases.h"
#include "sim/craft.h"
#include "sim/events.h"
#include "sim/units.h"
#include "world/grid.h"
#include "world/random.h"

namespace {

const int GUARDS = 700;

// Guards of ours on free cells of their terrain anywhere on the map.
void scatter_guards(int n)
{
    for (int tries = 0; n > 0 && tries < 1000000; tries++) {
        int type = sim_rand() % 4, x = sim_rand() % map_width, y = sim_rand() % map_height;
        int c = cell_index(x, y);
        if (terrain[c] != unit_types[type].terrain || unit_at[c])
            continue;
        if (unit_create(type, x, y, 0, player.id)) {
            unit_at[c] = 1;
            n--;
        }
    }
}

void BM_Recall(benchmark::State &state)
{
    bench_default_map(0);
    sim_seed(7);
    scatter_guards(GUARDS);
    int guards = 0;
    for (auto _ : state) {
        state.PauseTiming();
        guards = 0;
        for (Unit *u = units; u; u = u->next) {
            set_order(u, ORDER_GUARD);
            guards++;
        }
        clear_outbox();
        state.ResumeTiming();
        summon_units(player);
    }
    int sent = 0;
    for (Unit *u = units; u; u = u->next)
        sent += u->order == ORDER_TRAVEL;
    state.counters["guards"] = guards;
    state.counters["sent"] = sent;
    clear_outbox();
    bench_clear_units();
}

} // namespace

BENCHMARK(BM_Recall)->Unit(benchmark::kMicrosecond);
