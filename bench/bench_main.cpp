// bench_main.cpp -- the goals of the benchmarks that run without a screen:
// each figure measured in the same run on the same machine, and what it must
// reach.
#include "bench_report.h"

namespace {

const BenchGoal goals[] = {
    {"frame (draw_frame + draw_hud) / memory-to-memory page blit", {"BM_Frame", nullptr},
     {"BM_FullPageBlit", nullptr}, 0, 0, 1},
    {"world, 50 ms per unit: 500 units / 50", {"BM_World/500", "units"}, {"BM_World/50", "units"}, 0, 0, 1},
    {"world, 50 ms per unit: 2000 units / 50", {"BM_World/2000", "units"}, {"BM_World/50", "units"}, 0, 0, 1},
    {"world, 50 ms per unit: 5000 units / 50", {"BM_World/5000", "units"}, {"BM_World/50", "units"}, '<', 2, 1},
    {"unreachable goal, a cell changed first: full search / region check", {"BM_Unreachable/0", nullptr},
     {"BM_Unreachable/1", nullptr}, 0, 0, 1},
    {"regions of a 256 x 256 map labelled afresh (ms)", {"BM_RegionLabelling/256", nullptr}, {nullptr, nullptr},
     '<', 1, 1e3},
    {"regions after a one-cell change (us)", {"BM_RegionUpdate/256", nullptr}, {nullptr, nullptr}, 0, 0, 1e6},
    {"world, 50 ms of 5000 units (us)", {"BM_World/5000", nullptr}, {nullptr, nullptr}, 0, 0, 1e6},
};

} // namespace

int main(int argc, char **argv)
{
    return run_benchmarks(argc, argv, goals, static_cast<int>(sizeof goals / sizeof goals[0]));
}
