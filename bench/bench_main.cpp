// bench_main.cpp -- the goals of the benchmarks that run without a screen:
// each figure measured in the same run on the same machine, and what it must
// reach.
#include "bench_report.h"

namespace {

// Each row is matched by text: the bench string must equal the function name plus "/" and its
// arguments as the reporter builds it, and a counter name must equal a key the benchmark sets in
// state.counters. A row whose top or bottom name matches nothing that ran is dropped from the
// printed goals without a message, so rename both places together. Samples are in seconds whatever
// unit a benchmark is registered with, hence the scale: 0.004 s times 1e3 gives 4, which meets '<'
// 5 if the spread is below 1. Rows with a bottom side ignore scale, and rows with op 0 ignore
// limit.
const BenchGoal goals[] = {
    {"frame (draw_frame + draw_hud) / memory-to-memory page blit", {"BM_Frame", nullptr},
     {"BM_FullPageBlit", nullptr}, 0, 0, 1},
    {"world, 50 ms per unit: 500 units / 50", {"BM_World/500", "units"}, {"BM_World/50", "units"}, 0, 0, 1},
    {"world, 50 ms per unit: 2000 units / 50", {"BM_World/2000", "units"}, {"BM_World/50", "units"}, 0, 0, 1},
    {"world, 50 ms per unit: 5000 units / 50", {"BM_World/5000", "units"}, {"BM_World/50", "units"}, '<', 2, 1},
    {"path_find / Boost A* (maps kept), per expanded node, 100 x 100", {"BM_PathFind/100", "expanded"},
     {"BM_BoostAstar/100", "expanded"}, '<', 1.5, 1},
    {"path_find / Boost A* (maps kept), per expanded node, 256 x 256", {"BM_PathFind/256", "expanded"},
     {"BM_BoostAstar/256", "expanded"}, '<', 1.5, 1},
    {"path_find / Boost A* (maps kept), per expanded node, 512 x 512", {"BM_PathFind/512", "expanded"},
     {"BM_BoostAstar/512", "expanded"}, '<', 1.5, 1},
    {"linear lists / path_find, same path and lists, 100 x 100", {"BM_PathFindLinear/100", nullptr},
     {"BM_PathFind/100", nullptr}, 0, 0, 1},
    {"linear lists / path_find, same path and lists, 256 x 256", {"BM_PathFindLinear/256", nullptr},
     {"BM_PathFind/256", nullptr}, '>', 20, 1},
    {"unreachable goal, cell changed: full search / region check", {"BM_Unreachable/0", nullptr},
     {"BM_Unreachable/1", nullptr}, 0, 0, 1},
    {"regions of a 256 x 256 map labelled afresh (ms)", {"BM_RegionLabelling/256", nullptr}, {nullptr, nullptr},
     '<', 1, 1e3},
    {"regions after a one-cell change (us)", {"BM_RegionUpdate/256", nullptr}, {nullptr, nullptr}, 0, 0, 1e6},
    {"world, 50 ms of 5000 units (us)", {"BM_World/5000", nullptr}, {nullptr, nullptr}, 0, 0, 1e6},
    {"dedicated server, 63 clients, 2000 units: one 5 ms pass (ms)", {"BM_DedicatedServer", nullptr},
     {nullptr, nullptr}, '<', 5, 1e3},
    {"a recall of 700 guards on islands.map (ms)", {"BM_Recall", nullptr}, {nullptr, nullptr}, '<', 1, 1e3},
    {"/lv smoothing at its most, 64 passes of 1024 x 1024 (ms)", {"BM_ImportSmoothing/1024", nullptr},
     {nullptr, nullptr}, '<', 1000, 1e3},
    {"/lv smoothing at its most, 16 passes of 2048 x 2048 (ms)", {"BM_ImportSmoothing/2048", nullptr},
     {nullptr, nullptr}, '<', 1000, 1e3},
    {"/lv smoothing at its most, 4 passes of 4096 x 4096 (ms)", {"BM_ImportSmoothing/4096", nullptr},
     {nullptr, nullptr}, '<', 1000, 1e3},
};

} // namespace

// The exit status is 1 only for unrecognized arguments; a goal that is NOT met still ends in 0, so
// scripts have to read the verdict lines.
int main(int argc, char **argv)
{
    // The count is taken here, where goals is still an array; inside run_benchmarks it is a plain
    // pointer.
    return run_benchmarks(argc, argv, goals, static_cast<int>(sizeof goals / sizeof goals[0]));
}
