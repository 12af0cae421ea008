// bench_report.h -- running the benchmarks of a binary with repetitions and
// judging its goals: each figure's median, spread and verdict.
#pragma once

// One side of a goal: a benchmark's CPU time per iteration, divided by one of
// its counters (the work an iteration did) when `per` is given.
struct BenchSide {
    const char *bench;      // "BM_Name/arg" as the benchmark is registered
    const char *per;        // a counter of that benchmark, or null
};

// A figure and its goal. With a bottom side the figure is top / bottom;
// without one it is the top side itself in `scale` units a second (1e3: ms).
// `op` is '<' (at most limit), '>' (at least limit) or 0 (shown, no goal).
struct BenchGoal {
    const char *what;
    BenchSide top, bottom;
    char op;
    double limit;
    double scale;
};

// Runs every benchmark of this binary (nine repetitions each, interleaved at
// random, unless the command line says otherwise), prints the console table
// with each benchmark's median and spread, then the goals; appends the goal
// lines to the file named by ZARVEL_BENCH_SUMMARY when that is set. Returns
// the exit status for main.
int run_benchmarks(int argc, char **argv, const BenchGoal *goals, int count);
