// bench_import.cpp -- "/lv" smoothing at the most a picture may ask: passes
// times pixels at IMPORT_SMOOTH_WORK, on a square picture of 1024, 2048 and
// 4096 pixels a side (64, 16 and 4 passes). The game waits while it runs, so
// the goal is that the most it may ask takes under a second.
#include <benchmark/benchmark.h>
#include <allegro.h>
#include "bench_world.h"
#include "world/stamps.h"

namespace {

void BM_ImportSmoothing(benchmark::State &state)
{
    bench_game();
    int side = static_cast<int>(state.range(0));
    int passes = IMPORT_SMOOTH_WORK / (side * side);
    BITMAP *pic = create_bitmap_ex(8, side, side);
    for (int y = 0; y < side; y++)
        for (int x = 0; x < side; x++)
            putpixel(pic, x, y, (x * 7 + y * 13) % 251);    // a ragged picture, as a scanned one is
    for (auto _ : state)
        smooth_picture(pic, passes);
    state.counters["passes"] = passes;
    destroy_bitmap(pic);
}

} // namespace

BENCHMARK(BM_ImportSmoothing)->Arg(1024)->Arg(2048)->Arg(4096)->Unit(benchmark::kMillisecond)->Iterations(1);
