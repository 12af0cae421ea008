// bench_pathfind.cpp -- the path finder on random maps with 30 % of the cells
// blocked, corner to corner: ours, the linear-list version it replaced, and
// Boost's A* over the same grid, neighbours and estimate, each side's path
// checked before it is timed. Also a goal on another island, with and without the region
// check, the terrain changed before each query; and the regions' labelling.
#include <benchmark/benchmark.h>
#include <allegro.h>
#include <boost/graph/adjacency_list.hpp>
#include <boost/graph/astar_search.hpp>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <vector>
#include "bench_world.h"
#include "path_linear.h"
#include "sim/pathfast.h"
#include "sim/pathfind.h"
#include "sim/regions.h"
#include "world/grid.h"

namespace {

// A random map with its corners and a ring around them clear, so that the
// corner-to-corner search is long and (for these seeds) succeeds.
void random_map(int side, unsigned seed)
{
    bench_game();           // game_time stands still: the 200 ms budget never cuts a search short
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

std::vector<int> list_cells(PathNode *head)
{
    std::vector<int> out;
    for (PathNode *p = head ? head->next : nullptr; p; p = p->next)
        out.push_back(p->cell);
    return out;
}

std::vector<int> path_cells(PathNode *n)
{
    std::vector<int> out;
    for (; n; n = n->parent)
        out.push_back(n->cell);
    return out;
}

// What a search found: the path from the goal back to the start, and its
// lists (what it expanded and what it left open).
struct Found {
    std::vector<int> path, closed, open;
};

void release_lists()
{
    free_node_list(open_head);
    free_node_list(closed_head);
    open_head = closed_head = nullptr;
}

Found ours(int side)
{
    Found f;
    PathNode *n = path_find(side - 1, side - 1, 0, 0);
    f.path = path_cells(n);
    f.closed = list_cells(closed_head);
    f.open = list_cells(open_head);
    if (n)
        release_lists();
    return f;
}

// A path walks from free cell to free cell, one of the eight neighbours at a
// time, from the start to the goal.
bool valid_path(const std::vector<int> &cells, int side, int from, int to)
{
    if (cells.empty() || cells.front() != from || cells.back() != to)
        return false;
    for (size_t i = 0; i < cells.size(); i++) {
        int x = cells[i] % side, y = cells[i] / side;
        if (!cell_is_free(x, y) && cells[i] != cells.back() && cells[i] != cells.front())
            return false;
        if (i && (abs(x - cells[i - 1] % side) > 1 || abs(y - cells[i - 1] / side) > 1))
            return false;
    }
    return true;
}

void report(benchmark::State &state, const Found &f)
{
    state.counters["expanded"] = static_cast<double>(f.closed.size());
    state.counters["steps"] = static_cast<double>(f.path.size()) - 1;
}

void BM_PathFind(benchmark::State &state)
{
    int side = static_cast<int>(state.range(0));
    random_map(side, 7);
    Found f = ours(side);
    if (!valid_path(f.path, side, 0, cell_index(side - 1, side - 1))) {
        state.SkipWithError("no valid path on this map");
        return;
    }
    for (auto _ : state) {
        PathNode *n = path_find(side - 1, side - 1, 0, 0);
        benchmark::DoNotOptimize(n);
        if (n)
            release_lists();
    }
    report(state, f);
}

// The version with linear lists must find the very path and lists first.
void BM_PathFindLinear(benchmark::State &state)
{
    int side = static_cast<int>(state.range(0));
    random_map(side, 7);
    Found f = ours(side), ref;
    ref.path = path_cells(ref_path_find(side - 1, side - 1, 0, 0));
    ref.closed = list_cells(ref_closed);
    ref.open = list_cells(ref_open);
    ref_free(ref_open);
    ref_free(ref_closed);
    if (ref.path != f.path || ref.closed != f.closed || ref.open != f.open) {
        state.SkipWithError("the linear lists found another path or other lists");
        return;
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(ref_path_find(side - 1, side - 1, 0, 0));
        ref_free(ref_open);
        ref_free(ref_closed);
    }
    report(state, ref);
}

// The same search on Boost: an explicit graph of the free cells with the
// eight neighbours in our order, unit edge weights and the squared-distance
// estimate. Boost's astar_search initialises every vertex on each call; a
// game would keep its maps, so the search here is Boost's own A* (its
// visitor, breadth_first_visit and d-ary heap, as astar_search_no_init puts
// them together) on maps made once and reset after each call only where the
// search touched them, which is also what our stamps do.
typedef boost::adjacency_list<boost::vecS, boost::vecS, boost::directedS, boost::no_property,
                              boost::property<boost::edge_weight_t, long long>> Graph;
typedef Graph::vertex_descriptor Vertex;

// Costs carry the order of their making below the estimate: f first, and
// among equal f the newest first, as our open list has it (Boost's heap
// would otherwise break ties its own way and, on these estimates, find paths
// of other lengths). Edge weights are one step in those units.
typedef long long Cost;
const int ORDER_BITS = 24;
const Cost STEP = Cost(1) << ORDER_BITS;

struct SquaredDistance : boost::astar_heuristic<Graph, Cost> {
    int side, goal;
    Cost *made;     // costs made so far
    SquaredDistance(int s, int g, Cost *m) : side(s), goal(g), made(m) {}
    Cost operator()(Vertex v) const
    {
        int dx = static_cast<int>(v) % side - goal % side, dy = static_cast<int>(v) / side - goal / side;
        Cost order = (*made)++ & (STEP - 1);
        return Cost(dx * dx + dy * dy) * STEP + (STEP - 1 - order);
    }
};

struct FoundGoal {};

// The maps Boost's search works on, kept between calls.
struct BoostMaps {
    std::vector<Cost> dist, cost;
    Cost made = 0;
    std::vector<Vertex> pred;
    std::vector<boost::default_color_type> color;
    std::vector<size_t> in_heap;
    std::vector<Vertex> touched;
    int64_t expanded = 0;

    explicit BoostMaps(size_t n)
        : dist(n, LLONG_MAX), cost(n, LLONG_MAX), pred(n), color(n, boost::white_color), in_heap(n, size_t(-1))
    {
        for (size_t v = 0; v < n; v++)
            pred[v] = v;
    }

    void reset_touched()
    {
        for (Vertex v : touched) {
            dist[v] = cost[v] = LLONG_MAX;
            pred[v] = v;
            color[v] = boost::white_color;
            in_heap[v] = size_t(-1);
        }
        touched.clear();
    }
};

struct GoalVisitor : boost::default_astar_visitor {
    int goal;
    BoostMaps *maps;
    GoalVisitor(int g, BoostMaps *m) : goal(g), maps(m) {}
    void discover_vertex(Vertex v, const Graph &) { maps->touched.push_back(v); }
    void examine_vertex(Vertex v, const Graph &)
    {
        maps->expanded++;
        if (static_cast<int>(v) == goal)
            throw FoundGoal();
    }
};

void make_graph(Graph &g, int side)
{
    static const int nx[8] = {-1, 0, 1, 1, 1, 0, -1, -1};
    static const int ny[8] = {-1, -1, -1, 0, 1, 1, 1, 0};
    for (int y = 0; y < side; y++)
        for (int x = 0; x < side; x++)
            for (int i = 0; i < 8; i++) {
                int tx = x + nx[i], ty = y + ny[i];
                if (cell_inside(tx, ty) && cell_is_free(tx, ty))
                    boost::add_edge(cell_index(x, y), cell_index(tx, ty), STEP, g);
            }
}

void boost_search(const Graph &g, int side, Vertex start, int goal, BoostMaps &m)
{
    typedef boost::iterator_property_map<size_t *, boost::identity_property_map> InHeap;
    typedef boost::d_ary_heap_indirect<Vertex, 4, InHeap, Cost *, std::less<Cost>> Queue;
    SquaredDistance h(side, goal, &m.made);
    m.dist[start] = 0;
    m.cost[start] = h(start);
    m.touched.push_back(start);
    InHeap in_heap(m.in_heap.data(), boost::identity_property_map());
    Queue q(m.cost.data(), in_heap, std::less<Cost>());
    boost::detail::astar_bfs_visitor<SquaredDistance, GoalVisitor, Queue, Vertex *, Cost *, Cost *,
                                     boost::property_map<Graph, boost::edge_weight_t>::const_type,
                                     boost::default_color_type *, boost::closed_plus<Cost>, std::less<Cost>>
        vis(h, GoalVisitor(goal, &m), q, m.pred.data(), m.cost.data(), m.dist.data(),
            boost::get(boost::edge_weight, g), m.color.data(), boost::closed_plus<Cost>(), std::less<Cost>(), 0);
    try {
        boost::breadth_first_visit(g, start, q, vis, m.color.data());
    } catch (FoundGoal &) {
    }
}

void BM_BoostAstar(benchmark::State &state)
{
    int side = static_cast<int>(state.range(0));
    random_map(side, 7);
    Graph g(side * side);
    make_graph(g, side);
    Vertex start = cell_index(side - 1, side - 1);
    int goal = 0;
    BoostMaps m(static_cast<size_t>(side) * side);
    boost_search(g, side, start, goal, m);
    std::vector<int> path;
    for (Vertex v = goal; path.size() <= static_cast<size_t>(side) * side; v = m.pred[v]) {
        path.push_back(static_cast<int>(v));
        if (v == start)
            break;
    }
    Found f = ours(side);
    if (!valid_path(path, side, goal, static_cast<int>(start)) || path.size() != f.path.size()) {
        char why[120];
        snprintf(why, sizeof why, "Boost's path is %s with %zu steps, ours %zu",
                 valid_path(path, side, goal, static_cast<int>(start)) ? "valid" : "broken", path.size() - 1,
                 f.path.size() - 1);
        state.SkipWithError(why);
        return;
    }
    int64_t once = m.expanded;
    m.reset_touched();
    for (auto _ : state) {
        boost_search(g, side, start, goal, m);
        m.reset_touched();
    }
    state.counters["expanded"] = static_cast<double>(once);
    state.counters["steps"] = static_cast<double>(path.size()) - 1;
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
