// bench_frame.cpp -- what a frame costs without a screen: the frame (map
// view, sprites, craft, explosions, windows, messages and the HUD) at 640 x
// 480 x 8 on the default map with 50 units and the Mini-Map, against one
// full-page blit from memory to memory; the map layer alone; the overview.
// The frame as shown on an X display is measured by zarvel_bench_screen.
#include <benchmark/benchmark.h>
#include <allegro.h>
#include <cstring>
#include "bench_world.h"
#include "frame/clocks.h"
#include "frame/game.h"
#include "frame/mainloop.h"
#include "frame/messages.h"
#include "frame/settings.h"
#include "view/hud.h"
#include "view/mapview.h"

namespace {

void BM_FullPageBlit(benchmark::State &state)
{
    bench_game();
    BITMAP *screen_like = create_bitmap(settings.screen_w, settings.screen_h);
    for (auto _ : state) {
        blit(draw_page, screen_like, 32, 32, 0, 0, settings.screen_w, settings.screen_h);
        benchmark::ClobberMemory();
    }
    destroy_bitmap(screen_like);
}

void BM_Frame(benchmark::State &state)
{
    bench_default_map(50);
    for (auto _ : state) {
        draw_frame();
        draw_hud();
        benchmark::ClobberMemory();
    }
    state.counters["messages"] = message_count;
    int chars = 0;
    for (ScreenMessage *m = messages; m; m = m->next)
        chars += static_cast<int>(strlen(m->text));
    state.counters["characters"] = chars;
}

// the map layer alone (tiles and overlays over the whole virtual page), the
// part of the frame that the page's size bounds
void BM_MapView(benchmark::State &state)
{
    bench_default_map(50);
    for (auto _ : state) {
        draw_map_view();
        benchmark::ClobberMemory();
    }
}

void BM_BuildOverview(benchmark::State &state)
{
    bench_default_map(50);
    for (auto _ : state) {
        build_overview();
        benchmark::ClobberMemory();
    }
}

} // namespace

BENCHMARK(BM_FullPageBlit)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Frame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MapView)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BuildOverview)->Unit(benchmark::kMicrosecond);
