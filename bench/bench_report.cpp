// bench_report.cpp -- repetitions, medians, spreads and verdicts.
//
// Every repetition of a benchmark gives one sample: its CPU time per
// iteration (divided by a counter when the goal says so). A ratio's samples
// are the ratios of every top sample to every bottom sample, so that neither
// side's noise is hidden; the figure is their median and its spread half
// their interquartile range. A goal is met when the median clears the limit
// by more than the spread, close when the limit lies within the spread, and
// NOT met otherwise. A benchmark that skipped with an error (its check of the
// work found the two sides differ) fails every goal it is on.
#include "bench_report.h"
#include <benchmark/benchmark.h>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace {

struct Sample {
    double seconds;                         // CPU time per iteration
    std::map<std::string, double> counters;
};

struct Measured {
    std::vector<Sample> samples;
    std::string error;                      // why the benchmark skipped, if it did
};

// The console table shows each benchmark's aggregates (mean, median, spread);
// every repetition is kept here for the goals.
class GoalReporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, Measured> measured;

    void ReportRuns(const std::vector<Run> &runs) override
    {
        std::vector<Run> shown;
        for (const Run &r : runs) {
            if (r.run_type == Run::RT_Aggregate || r.error_occurred || runs.size() == 1)
                shown.push_back(r);
            if (r.run_type != Run::RT_Iteration)
                continue;
            Measured &m = measured[name_of(r)];
            if (r.error_occurred) {
                m.error = r.error_message;
                continue;
            }
            if (r.iterations <= 0)
                continue;
            Sample s{r.cpu_accumulated_time / static_cast<double>(r.iterations), {}};
            for (const auto &c : r.counters)
                s.counters[c.first] = c.second.value;
            m.samples.push_back(s);
        }
        ConsoleReporter::ReportRuns(shown);
    }

    static std::string name_of(const Run &r)
    {
        std::string n = r.run_name.function_name;
        if (!r.run_name.args.empty())
            n += "/" + r.run_name.args;
        return n;
    }
};

double quantile(std::vector<double> v, double q)
{
    std::sort(v.begin(), v.end());
    double at = q * static_cast<double>(v.size() - 1);
    size_t i = static_cast<size_t>(at);
    if (i + 1 >= v.size())
        return v.back();
    return v[i] + (v[i + 1] - v[i]) * (at - static_cast<double>(i));
}

// The side's samples, or an empty list and the reason why there are none.
std::vector<double> side_values(const GoalReporter &rep, const BenchSide &side, std::string &why)
{
    std::vector<double> out;
    auto it = rep.measured.find(side.bench);
    if (it == rep.measured.end()) {
        why = "not measured in this run";
        return out;
    }
    if (!it->second.error.empty()) {
        why = "check failed: " + it->second.error;
        return out;
    }
    for (const Sample &s : it->second.samples) {
        double v = s.seconds;
        if (side.per) {
            auto c = s.counters.find(side.per);
            if (c == s.counters.end() || c->second <= 0) {
                why = std::string("no work counted (") + side.per + ")";
                return {};
            }
            v /= c->second;
        }
        out.push_back(v);
    }
    if (out.empty())
        why = "no repetitions";
    return out;
}

struct Verdict {
    double median = 0, spread = 0;
    int reps = 0;
    std::string note;       // set when there is no figure
};

Verdict judge(const GoalReporter &rep, const BenchGoal &g)
{
    Verdict v;
    std::vector<double> top = side_values(rep, g.top, v.note), values;
    if (top.empty())
        return v;
    if (!g.bottom.bench) {
        for (double t : top)
            values.push_back(t * g.scale);
        v.reps = static_cast<int>(top.size());
    } else {
        std::vector<double> bottom = side_values(rep, g.bottom, v.note);
        if (bottom.empty())
            return v;
        for (double t : top)
            for (double b : bottom)
                values.push_back(t / b);
        v.reps = static_cast<int>(std::min(top.size(), bottom.size()));
    }
    v.median = quantile(values, 0.5);
    v.spread = (quantile(values, 0.75) - quantile(values, 0.25)) / 2;
    return v;
}

const char *verdict_word(const BenchGoal &g, const Verdict &v)
{
    if (!v.note.empty())
        return g.op ? "FAILED" : "-";
    if (!g.op)
        return "(no goal)";
    double margin = g.op == '<' ? g.limit - v.median : v.median - g.limit;
    if (margin > v.spread)
        return "met";
    if (margin >= -v.spread)
        return "close";
    return "NOT met";
}

void print_goal(FILE *out, const BenchGoal &g, const Verdict &v)
{
    char goal[32] = "";
    if (g.op)
        snprintf(goal, sizeof goal, "%s %g", g.op == '<' ? "<=" : ">=", g.limit);
    if (!v.note.empty()) {
        fprintf(out, "  %-62s %-29s %-8s %-9s  %s\n", g.what, "", goal, verdict_word(g, v), v.note.c_str());
        return;
    }
    fprintf(out, "  %-62s %12.4g  +-%-12.2g  %-8s %-9s  %d\n", g.what, v.median, v.spread, goal,
            verdict_word(g, v), v.reps);
}

// Nine repetitions at random interleaving unless the caller chose: a load on
// the machine then falls on both sides of a ratio alike.
std::vector<char *> with_defaults(int argc, char **argv)
{
    static char reps[] = "--benchmark_repetitions=9";
    static char mix[] = "--benchmark_enable_random_interleaving=true";
    static char time[] = "--benchmark_min_time=0.1";
    std::vector<char *> args{argv[0], reps, mix, time};
    for (int i = 1; i < argc; i++)
        args.push_back(argv[i]);
    args.push_back(nullptr);
    return args;
}

} // namespace

int run_benchmarks(int argc, char **argv, const BenchGoal *goals, int count)
{
    std::vector<char *> args = with_defaults(argc, argv);
    int n = static_cast<int>(args.size()) - 1;
    benchmark::Initialize(&n, args.data());
    if (benchmark::ReportUnrecognizedArguments(n, args.data()))
        return 1;
    GoalReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const char *summary = getenv("ZARVEL_BENCH_SUMMARY");
    FILE *file = summary && *summary ? fopen(summary, "a") : nullptr;
    if (summary && *summary && !file)
        perror(summary);
    printf("\nGoals (median over repetitions; spread = half the interquartile range):\n");
    printf("  %-62s %12s  %-14s  %-8s %-9s  %s\n", "figure", "median", "spread", "goal", "verdict", "reps");
    for (int i = 0; i < count; i++) {
        Verdict v = judge(reporter, goals[i]);
        if (v.note == "not measured in this run")
            continue;       // filtered out on the command line
        print_goal(stdout, goals[i], v);
        if (file)
            print_goal(file, goals[i], v);
    }
    if (file)
        fclose(file);
    benchmark::Shutdown();
    return 0;
}
