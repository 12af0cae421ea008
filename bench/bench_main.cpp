// bench_main.cpp -- runs every benchmark, then prints the ratios that say
// how the game stands against its floors and references, measured in the
// same run on the same machine.
#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

// The console table as usual; each benchmark's CPU seconds per iteration
// noted for the ratios at the end.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> seconds;

    void ReportRuns(const std::vector<Run> &runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &r : runs)
            if (!r.error_occurred && r.run_type == Run::RT_Iteration && r.iterations > 0)
                seconds[r.benchmark_name()] = r.cpu_accumulated_time / static_cast<double>(r.iterations);
    }
};

struct Ratio {
    const char *what;
    const char *top, *bottom;
    double top_per, bottom_per;     // divide each time by these (units in the step)
    const char *goal;
    double limit;                   // the ratio must be <= limit (> 0), or >= -limit (< 0)
};

const Ratio ratios[] = {
    {"frame (draw_frame + draw_hud) / one full-page blit", "BM_Frame", "BM_FullPageBlit", 1, 1, "<= 4", 4},
    {"frame / one blit of the whole virtual page (704 x 544)", "BM_Frame", "BM_VirtualPageBlit", 1, 1, "(none)", 0},
    {"map layer alone (draw_map_view) / one full-page blit", "BM_MapView", "BM_FullPageBlit", 1, 1, "(none)", 0},
    {"unit step per unit, 2000 units / 50 units", "BM_UnitStep/2000", "BM_UnitStep/50", 2000, 50, "<= 2", 2},
    {"unit step per unit, 500 units / 50 units", "BM_UnitStep/500", "BM_UnitStep/50", 500, 50, "<= 2", 2},
    {"path_find / Boost A*, 100 x 100", "BM_PathFind/100", "BM_BoostAstar/100", 1, 1, "(none)", 0},
    {"path_find / Boost A*, 256 x 256", "BM_PathFind/256", "BM_BoostAstar/256", 1, 1, "<= 2", 2},
    {"path_find / Boost A*, 512 x 512", "BM_PathFind/512", "BM_BoostAstar/512", 1, 1, "<= 2", 2},
    {"linear lists / path_find, 100 x 100 (speed-up)", "BM_PathFindLinear/100", "BM_PathFind/100", 1, 1, "(none)", 0},
    {"linear lists / path_find, 256 x 256 (speed-up)", "BM_PathFindLinear/256", "BM_PathFind/256", 1, 1, ">= 20", -20},
    {"unreachable goal, full search / region check (speed-up)", "BM_Unreachable/0", "BM_Unreachable/1", 1, 1, "(none)", 0},
};

void print_ratios(const std::map<std::string, double> &s)
{
    printf("\nRatios (CPU time per iteration, this run):\n");
    for (const Ratio &r : ratios) {
        auto a = s.find(r.top), b = s.find(r.bottom);
        if (a == s.end() || b == s.end() || b->second <= 0) {
            printf("  %-58s   not measured in this run\n", r.what);
            continue;
        }
        double v = (a->second / r.top_per) / (b->second / r.bottom_per);
        const char *verdict = r.limit == 0 ? "" : (r.limit > 0 ? v <= r.limit : v >= -r.limit) ? "met" : "NOT met";
        printf("  %-58s %10.2f   goal %-6s %s\n", r.what, v, r.goal, verdict);
    }
}

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    print_ratios(reporter.seconds);
    benchmark::Shutdown();
    return 0;
}
