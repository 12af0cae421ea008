// bench_pathfind.cpp -- the path finder on random maps with 30 % of the cells
// blocked, corner to corner: ours, the linear-list version it replaced, and
// an A* built on Boost's astar_search over the same grid, neighbours and
// estimate. Also a goal on another island, with and without the region
// check, the terrain changed before each query; and the regions' labelling.
#include <benchmark/benchmark.h>
#include <allegro.h>
#include <boost/graph/adjacency_list.hpp>
#include <boost/graph/astar_search.hpp>
#include <cerrno>
#include <cstdlib>
#include <vector>
#include "frame/clocks.h"
#include "frame/platform.h"
#include "frame/settings.h"
#include "path_linear.h"
#include "sim/pathfast.h"
#include "sim/pathfind.h"
#include "sim/regions.h"
#include "world/grid.h"

namespace {

void quiet_game()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    install_allegro(SYSTEM_NONE, &errno, atexit);
    set_color_depth(8);
    platform_headless(640, 480);
    settings_defaults();
    reset_clocks();         // game_time stays 0: the 200 ms budget never cuts a search short
    start_path_finder();
}

// A random map with its corners and a ring around them clear, so that the
// corner-to-corner search is long and (for these seeds) succeeds.
void random_map(int side, unsigned seed)
{
    quiet_game();
    resize_map_grids(side, side);
    srand(seed);
    for (int i = 0; i < side * side; i++)
        terrain[i] = rand() % 100 < 30 ? TERRAIN_BLOCKED : TERRAIN_LAND;
    for (int d = 0; d < 3; d++)
        for (int k = 0; k < 3; k++) {
            terrain[cell_index(d, k)] = TERRAIN_LAND;
            terrain[cell_index(side - 1 - d, side - 1 - k)] = TERRAIN_LAND;
        }
    terrain_changes++;
    search_terrain = TERRAIN_LAND;
}

int count_list(PathNode *head)
{
    int n = 0;
    for (PathNode *p = head ? head->next : nullptr; p; p = p->next)
        n++;
    return n;
}

void report(benchmark::State &state, int64_t expanded)
{
    state.counters["expanded"] = static_cast<double>(expanded) / state.iterations();
    state.counters["nodes/s"] = benchmark::Counter(static_cast<double>(expanded), benchmark::Counter::kIsRate);
}

void BM_PathFind(benchmark::State &state)
{
    int side = static_cast<int>(state.range(0));
    random_map(side, 7);
    int64_t expanded = 0;
    for (auto _ : state) {
        PathNode *n = path_find(side - 1, side - 1, 0, 0);
        benchmark::DoNotOptimize(n);
        expanded += count_list(closed_head);
        state.counters["open left"] = count_list(open_head);
        if (n) {
            free_node_list(open_head);
            free_node_list(closed_head);
            open_head = closed_head = nullptr;
        }
    }
    report(state, expanded);
}

void BM_PathFindLinear(benchmark::State &state)
{
    int side = static_cast<int>(state.range(0));
    random_map(side, 7);
    int64_t expanded = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(ref_path_find(side - 1, side - 1, 0, 0));
        expanded += count_list(ref_closed);
        ref_free(ref_open);
        ref_free(ref_closed);
    }
    report(state, expanded);
}

// The same search on Boost: an explicit graph of the free cells with the
// eight neighbours, unit edge weights and the squared-distance estimate.
typedef boost::adjacency_list<boost::vecS, boost::vecS, boost::directedS, boost::no_property,
                              boost::property<boost::edge_weight_t, int>> Graph;

struct SquaredDistance : boost::astar_heuristic<Graph, int> {
    int side, goal;
    SquaredDistance(int s, int g) : side(s), goal(g) {}
    int operator()(Graph::vertex_descriptor v) const
    {
        int dx = static_cast<int>(v) % side - goal % side, dy = static_cast<int>(v) / side - goal / side;
        return dx * dx + dy * dy;
    }
};

struct FoundGoal {};
struct GoalVisitor : boost::default_astar_visitor {
    int goal;
    int64_t *expanded;
    GoalVisitor(int g, int64_t *e) : goal(g), expanded(e) {}
    void examine_vertex(Graph::vertex_descriptor v, const Graph &)
    {
        ++*expanded;
        if (static_cast<int>(v) == goal)
            throw FoundGoal();
    }
};

void BM_BoostAstar(benchmark::State &state)
{
    int side = static_cast<int>(state.range(0));
    random_map(side, 7);
    static const int nx[8] = {-1, 0, 1, 1, 1, 0, -1, -1};
    static const int ny[8] = {-1, -1, -1, 0, 1, 1, 1, 0};
    Graph g(side * side);
    for (int y = 0; y < side; y++)
        for (int x = 0; x < side; x++)
            for (int i = 0; i < 8; i++) {
                int tx = x + nx[i], ty = y + ny[i];
                if (cell_inside(tx, ty) && cell_is_free(tx, ty))
                    boost::add_edge(cell_index(x, y), cell_index(tx, ty), 1, g);
            }
    int start = cell_index(side - 1, side - 1), goal = 0;
    std::vector<int> dist(side * side), cost(side * side);
    std::vector<Graph::vertex_descriptor> pred(side * side);
    int64_t expanded = 0;
    for (auto _ : state) {
        try {
            boost::astar_search(g, start, SquaredDistance(side, goal),
                                boost::predecessor_map(pred.data()).distance_map(dist.data())
                                    .rank_map(cost.data()).visitor(GoalVisitor(goal, &expanded)));
        } catch (FoundGoal &) {
        }
        benchmark::DoNotOptimize(pred.data());
    }
    report(state, expanded);
}

// A goal on another island: a wall splits the map, and the search floods the
// start's half before it gives up -- unless the region check answers first.
void split_map(int side)
{
    random_map(side, 7);
    for (int y = 0; y < side; y++)
        for (int x = side / 2 - 1; x <= side / 2 + 1; x++)
            terrain[cell_index(x, y)] = TERRAIN_WATER;
    terrain_changes++;
}

// One cell in the start's half turned from land to rock or back before each
// query, far from the wall: the goal stays out of reach, and the regions
// must follow the change.
void change_terrain(int side, int64_t query)
{
    int x = 10 + static_cast<int>(query % 7), y = 10 + static_cast<int>(query / 7 % (side - 20));
    int c = cell_index(x, y);
    set_terrain(x, y, terrain[c] == TERRAIN_LAND ? TERRAIN_BLOCKED : TERRAIN_LAND);
}

// Both sides must answer "no path" on the changing terrain first.
bool unreachable_checked(benchmark::State &state, int side)
{
    for (int64_t q = 0; q < 20; q++) {
        change_terrain(side, q);
        if (path_find(side - 1, side - 1, 0, 0) || path_find_indexed(side - 1, side - 1, 0, 0)) {
            state.SkipWithError("a path across the wall: the two sides would answer differently");
            return false;
        }
    }
    return true;
}

void BM_Unreachable(benchmark::State &state)
{
    int side = 256;
    split_map(side);
    if (!unreachable_checked(state, side))
        return;
    bool region_check = state.range(0) != 0;
    int64_t query = 0;
    for (auto _ : state) {
        change_terrain(side, query++);
        PathNode *n = region_check ? path_find(side - 1, side - 1, 0, 0)
                                   : path_find_indexed(side - 1, side - 1, 0, 0);
        benchmark::DoNotOptimize(n);
    }
}

// The regions of a whole map labelled afresh, as a new map needs.
void BM_RegionLabelling(benchmark::State &state)
{
    int side = static_cast<int>(state.range(0));
    split_map(side);
    for (auto _ : state) {
        regions_relabel();
        benchmark::ClobberMemory();
    }
}

// The regions following a change of one cell.
void BM_RegionUpdate(benchmark::State &state)
{
    int side = static_cast<int>(state.range(0));
    split_map(side);
    regions_update();
    uint32_t fresh = region_full_labellings;
    int64_t query = 0;
    for (auto _ : state) {
        change_terrain(side, query++);
        regions_update();
        benchmark::ClobberMemory();
    }
    state.counters["afresh/update"] = static_cast<double>(region_full_labellings - fresh) / state.iterations();
}

} // namespace

BENCHMARK(BM_PathFind)->Arg(100)->Arg(256)->Arg(512)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PathFindLinear)->Arg(100)->Arg(256)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BoostAstar)->Arg(100)->Arg(256)->Arg(512)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Unreachable)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RegionLabelling)->Arg(256)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RegionUpdate)->Arg(256)->Unit(benchmark::kMicrosecond);
