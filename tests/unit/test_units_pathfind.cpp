// test_units_pathfind.cpp -- the path finder: list order, improvements, the step mode.
#include "test_units_world.h"
#include "frame/platform.h"
#include "frame/record.h"
#include "frame/replay.h"
#include "net/session.h"
#include "net/transport.h"
#include <unistd.h>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

class PathFinder : public UnitWorld {
protected:
    // rows of '.' land and '#' blocked
    void lay(const std::vector<std::string> &rows)
    {
        make_map((int)rows[0].size(), (int)rows.size(), TERRAIN_LAND);
        for (int y = 0; y < map_height; y++)
            for (int x = 0; x < map_width; x++)
                set_cell(x, y, rows[y][x] == '#' ? TERRAIN_BLOCKED : TERRAIN_LAND);
        search_terrain = TERRAIN_LAND;
    }

    void release()
    {
        free_node_list(open_head);
        free_node_list(closed_head);
        open_head = closed_head = nullptr;
    }

    static std::string cells(const PathNode *n, bool by_parent)
    {
        std::string s;
        for (; n; n = by_parent ? n->parent : n->next)
            s += "(" + std::to_string(n->x) + "," + std::to_string(n->y) + ")";
        return s;
    }

    static const PathNode *find(PathNode *head, int x, int y)
    {
        for (PathNode *n = head->next; n; n = n->next)
            if (n->x == x && n->y == y)
                return n;
        return nullptr;
    }
};

// The search of this map is worked out by hand: (3,2) is expanded at g 3 and
// later reached from (4,1) at g 2 while closed, which carries the gain on to
// its children (2,3), (2,2) and (2,1); the open ones keep their places.
static const std::vector<std::string> detour = {
    ".....S",
    "#.....",
    ".....#",
    "...###",
    ".....G",
};

TEST_F(PathFinder, DetourIsFoundExactlyAsTheListsOrderIt)
{
    lay(detour);
    PathNode *n = path_find(5, 0, 5, 4);
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(cells(n, true), "(5,4)(4,4)(3,4)(2,3)(3,2)(4,1)(5,0)");
    int g[] = {6, 5, 4, 3, 2, 1, 0};
    int i = 0;
    for (const PathNode *p = n; p; p = p->parent)
        EXPECT_EQ(p->g, g[i++]);
    EXPECT_EQ(cells(closed_head->next, false), "(5,4)(4,4)(3,4)(2,3)(4,1)(3,2)(4,2)(5,1)(5,0)");
    EXPECT_EQ(cells(open_head->next, false), "(2,4)(3,1)(2,2)(4,0)(1,4)(1,3)(3,0)(2,1)(1,2)");
    std::vector<int> f;
    for (PathNode *o = open_head->next; o; o = o->next)
        f.push_back(o->f);
    EXPECT_EQ(f, (std::vector<int>{13, 15, 16, 18, 20, 21, 22, 21, 24}))
        << "improved open nodes keep their old places";
    EXPECT_EQ(Stack->top, nullptr);
    release();
}

TEST_F(PathFinder, ClosedNodeReachedMoreCheaplyPassesItOnToItsChildren)
{
    lay(detour);
    PathNode *n = path_find(5, 0, 5, 4);
    ASSERT_NE(n, nullptr);
    const PathNode *k = find(closed_head, 3, 2);
    ASSERT_NE(k, nullptr);
    EXPECT_EQ(k->g, 2);
    EXPECT_EQ(k->f, 2 + 8);
    EXPECT_EQ(k->parent, find(closed_head, 4, 1));
    EXPECT_EQ(k->children[0], find(open_head, 2, 1));
    EXPECT_EQ(k->children[6], nullptr) << "six successors, then the end of the list";
    struct Child { int x, y, g; bool open; } kids[] = {{2, 1, 3, true}, {2, 3, 3, false}, {2, 2, 3, true}, {3, 1, 2, true}};
    for (const Child &c : kids) {
        const PathNode *m = find(c.open ? open_head : closed_head, c.x, c.y);
        ASSERT_NE(m, nullptr) << c.x << "," << c.y;
        EXPECT_EQ(m->g, c.g) << c.x << "," << c.y;
        EXPECT_EQ(m->f, m->g + m->h) << c.x << "," << c.y;
    }
    EXPECT_EQ(find(open_head, 2, 1)->parent, k);
    EXPECT_EQ(find(open_head, 3, 1)->parent, find(closed_head, 4, 1)) << "reached more cheaply while open";
    release();
}

// With the right arm blocked, (3,1) and (3,3) tie at f 3; the newer (3,3) wins.
TEST_F(PathFinder, AmongEqualCostsTheNewestIsExpandedFirst)
{
    lay({
        ".......",
        ".......",
        "...#...",
        ".......",
        ".......",
    });
    PathNode *n = path_find(2, 2, 4, 2);
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(cells(n, true), "(4,2)(3,3)(2,2)");
    release();
    lay({
        ".......",
        ".......",
        "...#...",
        ".......",
        ".......",
    });
    n = path_find(4, 2, 2, 2);          // the mirror: (3,3) is again the newer
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(cells(n, true), "(2,2)(3,3)(4,2)");
    release();
}

TEST_F(PathFinder, StartOnTheGoalIsTheWholePath)
{
    lay({"....", "....", "...."});
    occupied(1, 1) = 1;                 // the start itself is not tested
    PathNode *n = path_find(1, 1, 1, 1);
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(n->parent, nullptr);
    EXPECT_EQ(n->g, 0);
    EXPECT_EQ(n->h, 0);
    EXPECT_EQ(n->x, 1);
    EXPECT_EQ(closed_head->next, n);
    EXPECT_EQ(open_head->next, nullptr);
    EXPECT_EQ(alloc_tally - tally_at_start, 3 * 68);
    EXPECT_EQ(free_node_list(open_head) + free_node_list(closed_head), 3);
    open_head = closed_head = nullptr;
    EXPECT_EQ(alloc_tally, tally_at_start);
}

TEST_F(PathFinder, GoalThatIsNotFreeIsNeverReached)
{
    struct Case { const char *what; int terrain; int taken; } cases[] = {
        {"water under a land search", TERRAIN_WATER, 0},
        {"blocked ground", TERRAIN_BLOCKED, 0},
        {"a unit standing there", TERRAIN_LAND, 1},
    };
    for (const Case &c : cases) {
        lay({"......", "......", "......"});
        set_cell(4, 1, c.terrain);
        occupied(4, 1) = c.taken;
        EXPECT_EQ(path_find(0, 1, 4, 1), nullptr) << c.what;
        EXPECT_EQ(open_head, nullptr) << c.what;
        EXPECT_EQ(closed_head, nullptr) << c.what;
        EXPECT_EQ(alloc_tally, tally_at_start) << c.what << ": the lists are released";
    }
}

TEST_F(PathFinder, WalledOffGoalEmptiesTheOpenList)
{
    lay({
        "......",
        "...###",
        "...#..",
        "...#..",
    });
    EXPECT_EQ(path_find(0, 0, 5, 3), nullptr);
    EXPECT_EQ(alloc_tally, tally_at_start);
    EXPECT_EQ(path_step_limit, 0);
}

TEST_F(PathFinder, OtherTerrainSearchesItsOwnCells)
{
    lay({"......", "......", "......"});
    for (int x = 0; x < 6; x++)
        set_cell(x, 1, TERRAIN_WATER);
    search_terrain = TERRAIN_WATER;
    PathNode *n = path_find(0, 1, 5, 1);
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(cells(n, true), "(5,1)(4,1)(3,1)(2,1)(1,1)(0,1)");
    release();
}

// Every node of a search agrees with its parent and its estimate, on many
// maps: g is the parent's g + 1, f = g + h, h the squared distance, and the
// path steps one cell at a time onto free cells.
TEST_F(PathFinder, EveryNodeAgreesWithItsParentOnRandomMaps)
{
    int found = 0;
    for (int seed = 1; seed <= 300; seed++) {
        srand(seed);
        make_map(12, 9, TERRAIN_LAND);
        search_terrain = TERRAIN_LAND;
        for (int i = 0; i < 12 * 9; i++)
            if (rand() % 100 < 28)
                terrain[i] = TERRAIN_BLOCKED;
        int sx = rand() % 12, sy = rand() % 9, gx = rand() % 12, gy = rand() % 9;
        set_cell(sx, sy, TERRAIN_LAND);
        set_cell(gx, gy, TERRAIN_LAND);
        PathNode *n = path_find(sx, sy, gx, gy);
        if (!n)
            continue;
        found++;
        for (PathNode *head : {open_head, closed_head})
            for (PathNode *k = head->next; k; k = k->next) {
                ASSERT_EQ(k->h, (k->x - gx) * (k->x - gx) + (k->y - gy) * (k->y - gy)) << "seed " << seed;
                ASSERT_EQ(k->f, k->g + k->h) << "seed " << seed;
                ASSERT_EQ(k->cell, cell_index(k->x, k->y));
                if (k->parent)
                    ASSERT_EQ(k->g, k->parent->g + 1) << "seed " << seed << " at " << k->x << "," << k->y;
                else
                    ASSERT_TRUE(k->x == sx && k->y == sy && k->g == 0);
            }
        ASSERT_EQ(n->x, gx);
        ASSERT_EQ(n->y, gy);
        const PathNode *p = n;
        for (; p->parent; p = p->parent) {
            ASSERT_LE(abs(p->x - p->parent->x), 1);
            ASSERT_LE(abs(p->y - p->parent->y), 1);
            ASSERT_TRUE(cell_is_free(p->x, p->y));
        }
        ASSERT_EQ(p->x, sx);
        ASSERT_EQ(p->y, sy);
        release();
        ASSERT_EQ(alloc_tally, tally_at_start);
    }
    EXPECT_GT(found, 100);
}

// Step mode: each call goes one node further, marks it with tile 2 and puts
// the craft there, until a call completes and the count starts again.
TEST_F(PathFinder, StepModeExpandsOneNodeMoreEachCall)
{
    lay(detour);
    show_path = true;
    const int order[][2] = {{5, 0}, {5, 1}, {4, 2}, {3, 2}, {4, 1}, {2, 3}, {3, 4}, {4, 4}};
    for (int call = 0; call < 8; call++) {
        EXPECT_EQ(path_find(5, 0, 5, 4), nullptr) << "call " << call + 1;
        EXPECT_EQ(path_step_limit, call + 1);
        EXPECT_EQ(player.tile_x, order[call][0]) << "call " << call + 1;
        EXPECT_EQ(player.tile_y, order[call][1]) << "call " << call + 1;
        EXPECT_EQ(map[cell_index(order[call][0], order[call][1])], 2);
        EXPECT_EQ(alloc_tally, tally_at_start);
    }
    int marked = 0;
    for (int i = 0; i < map_width * map_height; i++)
        marked += map[i] == 2;
    EXPECT_EQ(marked, 8) << "the trail is the nodes expanded";
    PathNode *n = path_find(5, 0, 5, 4);
    ASSERT_NE(n, nullptr) << "the ninth call reaches the goal";
    EXPECT_EQ(path_step_limit, 0);
    EXPECT_EQ(cells(n, true), "(5,4)(4,4)(3,4)(2,3)(3,2)(4,1)(5,0)");
    release();
    EXPECT_EQ(path_find(5, 0, 5, 4), nullptr) << "and the count starts again";
    EXPECT_EQ(path_step_limit, 1);
    show_path = false;
    path_step_limit = 0;
}

TEST_F(PathFinder, StackIsMadeOnceAndFreed)
{
    stop_path_finder();
    EXPECT_EQ(Stack, nullptr);
    long before = alloc_tally;
    EXPECT_EQ(start_path_finder(), 0);
    ASSERT_NE(Stack, nullptr);
    EXPECT_EQ(Stack->top, nullptr);
    EXPECT_EQ(alloc_tally - before, 8);
    EXPECT_EQ(start_path_finder(), 0);
    EXPECT_EQ(alloc_tally - before, 8);
    stop_path_finder();
    EXPECT_EQ(Stack, nullptr);
    EXPECT_EQ(alloc_tally, before);
    stop_path_finder();
    start_path_finder();
}

// A unit plans from its destination: the node it gets is on its own cell.
TEST_F(PathFinder, PlanPathGivesTheUnitANodeOnItsCell)
{
    lay({
        "..........",
        "..........",
        "....#.....",
        "....#.....",
        "..........",
    });
    Unit *u = unit_create(UNIT_TRUCK, 1, 2, 0, 0);
    occupied(1, 2) = 1;
    ASSERT_EQ(plan_path(u, 8, 2), 0);
    EXPECT_EQ(u->path->x, 1);
    EXPECT_EQ(u->path->y, 2);
    EXPECT_EQ(u->dest_x, 8);
    EXPECT_EQ(u->dest_y, 2);
    EXPECT_EQ(occupied(1, 2), 1) << "its cell is taken again after the search";
    EXPECT_NE(u->open_nodes, nullptr);
    EXPECT_NE(u->closed_nodes, nullptr);
    const PathNode *p = u->path;
    while (p->parent)
        p = p->parent;
    EXPECT_EQ(p->x, 8);
    EXPECT_EQ(p->y, 2);
    EXPECT_EQ(plan_path(u, -1, 2), 1) << "no cell off the map";
    EXPECT_EQ(plan_path(u, 3, 99), 1);
    EXPECT_NE(u->path, nullptr) << "a refused plan keeps the path it had";
    free_path(u);
    EXPECT_EQ(u->path, nullptr);
    EXPECT_EQ(alloc_tally - tally_at_start, 92);
}

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

TEST_F(PathFinder, StepModeTellsHowTheSearchWent)
{
    lay({"....", "....", "...."});
    show_path = true;
    CaptureStdout();
    PathNode *n = path_find(0, 0, 0, 0);
    EXPECT_EQ(GetCapturedStdout(), "Pathfind (0,0) -> (0,0) took 0 loops, 0ms\n") << "the goal is seen before any expansion";
    ASSERT_NE(n, nullptr);
    release();
    set_cell(3, 2, TERRAIN_BLOCKED);
    path_step_limit = 100;
    CaptureStdout();
    EXPECT_EQ(path_find(0, 0, 3, 2), nullptr);
    EXPECT_EQ(GetCapturedStdout(), "Pathfind (0,0) -> (3,2) took 11 loops, 0ms\nBestNode == NULL!\n");
    EXPECT_EQ(path_step_limit, 0);
    show_path = false;
    CaptureStdout();
    EXPECT_EQ(path_find(0, 0, 3, 2), nullptr);
    EXPECT_EQ(GetCapturedStdout(), "") << "quiet without the step mode";
}

// A walled yard open only on its far side: the search floods the near side first.
static void lay_yard(int side)
{
    int lo = side * 3 / 10, hi = side * 7 / 10, mid = side / 2;
    for (int i = lo; i <= hi; i++) {
        set_terrain(lo, i, TERRAIN_BLOCKED);
        set_terrain(i, lo, TERRAIN_BLOCKED);
        set_terrain(i, hi, TERRAIN_BLOCKED);
        if (i != mid)
            set_terrain(hi, i, TERRAIN_BLOCKED);
    }
    search_terrain = TERRAIN_LAND;
}

// The budget is game time, which the millisecond timer moves on while the
// search runs: the timer counts pending milliseconds that the pass has not
// taken yet, and a clock set directly moves game_time. Here a second thread,
// already running, plays the one or the other. The yard is large enough that
// the whole search outlasts any pause a loaded machine gives that thread.
class PathFinderBudget : public PathFinder {
protected:
    void expect_search_gives_up(std::atomic<uint32_t> &clock);
};

void PathFinderBudget::expect_search_gives_up(std::atomic<uint32_t> &clock)
{
    make_map(1000, 1000, TERRAIN_LAND);
    lay_yard(1000);
    show_path = true;
    path_step_limit = 1 << 30;          // the step mode never stops this search
    std::atomic<bool> stop{false}, running{false};
    std::thread timer([&] {
        running = true;
        while (!stop)
            clock += 1000;
    });
    while (!running)
        std::this_thread::yield();
    CaptureStdout();
    PathNode *n = path_find(50, 500, 500, 500);
    stop = true;
    timer.join();
    std::string out = GetCapturedStdout();
    EXPECT_EQ(n, nullptr);
    EXPECT_NE(out.find("Gave up on pathfinding after "), std::string::npos) << out;
    EXPECT_EQ(open_head, nullptr);
    EXPECT_EQ(alloc_tally, tally_at_start);
    EXPECT_EQ(path_step_limit, 0);
    show_path = false;
}

TEST_F(PathFinderBudget, SearchGivesUpOnce200msOfGameTimeHavePassed)
{
    expect_search_gives_up(game_time);
}

TEST_F(PathFinderBudget, SearchGivesUpOnTheTimersMillisecondsNotYetTaken)
{
    expect_search_gives_up(pending_ms);
}

// A recording keeps the step at which a search's budget ran out, and the
// replay gives it back: the same search with no clock moving at all gives up
// at that step (it would find the way through the gate otherwise).
TEST_F(PathFinderBudget, AReplayedSearchGivesUpWhereTheRecordedOneDid)
{
    Platform platform_was = platform;
    Transport transport_was = transport;
    Seams seams_was = current_seams();  // the name lookup too, which tests without a fixture use
    bool (*console_was)() = console_key_waiting;
    char name[] = "/tmp/zarvel-budget.XXXXXX";
    int fd = mkstemp(name);
    ASSERT_GE(fd, 0);
    close(fd);
    ASSERT_EQ(record_option(name), 0);
    char arg0[] = "zarvel2";
    char *argv[] = {arg0};
    ASSERT_EQ(start_recording(1, argv), 0);
    expect_search_gives_up(game_time);
    stop_recording();

    game_time = 0;
    ASSERT_EQ(open_replay(name), 0);
    replay_seams(true);
    show_path = true;
    path_step_limit = 1 << 30;
    testing::internal::CaptureStdout();
    PathNode *n = path_find(50, 500, 500, 500);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(n, nullptr);
    EXPECT_NE(out.find("Gave up on pathfinding after "), std::string::npos) << out;
    const Record *next;
    ASSERT_EQ(peek_record(&next), RECORD_WHOLE);
    EXPECT_EQ(next->tag, 'E') << "the verdict was taken";
    show_path = false;
    close_replay();
    forget_recording();
    set_seams(seams_was);
    platform = platform_was;
    transport = transport_was;
    console_key_waiting = console_was;
    remove(name);
}

TEST_F(PathFinder, WalledYardIsReachedWhenTimeStandsStill)
{
    make_map(300, 300, TERRAIN_LAND);
    lay_yard(300);
    PathNode *n = path_find(15, 150, 150, 150);
    ASSERT_NE(n, nullptr);
    int steps = 0;
    bool through_gate = false;
    for (const PathNode *p = n; p; p = p->parent) {
        steps++;
        through_gate |= p->x == 210 && p->y == 150;
    }
    EXPECT_TRUE(through_gate);
    EXPECT_GT(steps, 200);
    release();
}
