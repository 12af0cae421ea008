// test_pathfast.cpp -- the indexed path finder gives the same answers as the
// plain one it replaced: linear lists, scanned from the head, kept here as
// the reference.
#include <gtest/gtest.h>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>
#include "fixture.h"
#include "path_linear.h"
#include "frame/clocks.h"
#include "frame/commands.h"
#include "frame/game.h"
#include "sim/pathfast.h"
#include "sim/pathfind.h"
#include "sim/regions.h"
#include "world/grid.h"
#include "world/stamps.h"

namespace {

std::vector<int> cells_of(PathNode *n)
{
    std::vector<int> out;
    for (; n; n = n->parent)
        out.push_back(n->cell);
    return out;
}

std::vector<int> list_cells(PathNode *head)
{
    std::vector<int> out;
    for (PathNode *n = head->next; n; n = n->next)
        out.push_back(n->cell);
    return out;
}

class PathFast : public GameTest {
protected:
    void SetUp() override
    {
        GameTest::SetUp();
        if (!Stack) {
            ASSERT_EQ(start_path_finder(), 0);
        }
        show_path = false;
    }
    void random_map(int w, int h, int blocked_percent, unsigned seed)
    {
        ASSERT_EQ(resize_map_grids(w, h), 0);
        srand(seed);
        for (int i = 0; i < w * h; i++)
            terrain[i] = rand() % 100 < blocked_percent ? TERRAIN_BLOCKED : TERRAIN_LAND;
        terrain_changes++;
        search_terrain = TERRAIN_LAND;
    }
};

} // namespace

TEST_F(PathFast, SameAnswersAsTheLinearListsOnRandomMaps)
{
    int compared = 0, found = 0;
    for (unsigned seed = 1; seed <= 300; seed++) {
        int w = 8 + seed % 40, h = 8 + (seed * 7) % 40;
        random_map(w, h, static_cast<int>(seed % 45), seed);
        int sx = rand() % w, sy = rand() % h, gx = rand() % w, gy = rand() % h;
        PathNode *want = ref_path_find(sx, sy, gx, gy);
        std::vector<int> want_open = list_cells(ref_open), want_closed = list_cells(ref_closed);
        std::vector<int> want_path = cells_of(want);
        ref_free(ref_open);
        ref_free(ref_closed);
        PathNode *got = path_find_indexed(sx, sy, gx, gy);
        ASSERT_EQ(cells_of(got), want_path) << "seed " << seed;
        if (got) {
            EXPECT_EQ(list_cells(open_head), want_open) << "seed " << seed;
            EXPECT_EQ(list_cells(closed_head), want_closed) << "seed " << seed;
            free_node_list(open_head);
            free_node_list(closed_head);
            open_head = closed_head = nullptr;
            found++;
        }
        compared++;
    }
    EXPECT_EQ(compared, 300);
    EXPECT_GT(found, 50);           // the sample holds reachable and unreachable goals
    EXPECT_LT(found, 300);
}

TEST_F(PathFast, RegionCheckAgreesWithTheFullSearch)
{
    for (unsigned seed = 1; seed <= 200; seed++) {
        random_map(30, 30, 35, seed);
        int sx = rand() % 30, sy = rand() % 30, gx = rand() % 30, gy = rand() % 30;
        if (sx == gx && sy == gy)
            continue;
        PathNode *full = ref_path_find(sx, sy, gx, gy);
        bool reachable = full != nullptr;
        ref_free(ref_open);
        ref_free(ref_closed);
        if (path_goal_unreachable(sx, sy, gx, gy)) {
            EXPECT_FALSE(reachable) << "seed " << seed;
        }
    }
}

TEST_F(PathFast, RegionLabelsFollowTerrainChanges)
{
    random_map(10, 10, 0, 1);
    for (int y = 0; y < 10; y++)
        terrain[cell_index(5, y)] = TERRAIN_BLOCKED;   // a wall down the middle
    terrain_changes++;
    EXPECT_TRUE(path_goal_unreachable(1, 1, 8, 8));
    set_terrain(5, 4, TERRAIN_LAND);                    // a gap in the wall
    EXPECT_FALSE(path_goal_unreachable(1, 1, 8, 8));
}

// the regions of the terrain by a plain flood fill, one number per cell
std::vector<int> flooded_regions()
{
    std::vector<int> out(map_width * map_height, -1), queue;
    int next = 0;
    for (int s = 0; s < map_width * map_height; s++) {
        if (out[s] >= 0)
            continue;
        out[s] = next;
        queue.assign(1, s);
        for (size_t q = 0; q < queue.size(); q++) {
            int cx = queue[q] % map_width, cy = queue[q] / map_width;
            for (int dy = -1; dy <= 1; dy++)
                for (int dx = -1; dx <= 1; dx++) {
                    int x = cx + dx, y = cy + dy, k = x + y * map_width;
                    if (cell_inside(x, y) && out[k] < 0 && terrain[k] == terrain[s]) {
                        out[k] = next;
                        queue.push_back(k);
                    }
                }
        }
        next++;
    }
    return out;
}

// "" when region_of splits the map as the flood fill does, else the first cell that differs
std::string regions_differ()
{
    std::vector<int> want = flooded_regions();
    std::map<int, int32_t> as_label;
    std::map<int32_t, int> as_region;
    for (int c = 0; c < map_width * map_height; c++) {
        int32_t got = region_of(c);
        auto a = as_label.emplace(want[c], got).first;
        auto b = as_region.emplace(got, want[c]).first;
        if (a->second != got || b->second != want[c])
            return "cell " + std::to_string(c % map_width) + "," + std::to_string(c / map_width);
    }
    return "";
}

// Edits of one cell, of a few and of many, that join regions, split them,
// make islands and fill them: after each the regions are those of the map
// as it now is, and most edits did not label the map afresh.
TEST_F(PathFast, RegionsFollowEveryEditAsAFreshLabellingDoes)
{
    for (unsigned seed = 1; seed <= 6; seed++) {
        random_map(41, 29, 0, seed);
        for (int i = 0; i < 41 * 29; i++)
            terrain[i] = static_cast<uint8_t>(rand() % 100 < 45 ? TERRAIN_WATER : rand() % 10 ? TERRAIN_LAND : TERRAIN_BLOCKED);
        terrain_changes++;
        regions_update();
        ASSERT_EQ(regions_differ(), "") << "seed " << seed;
        uint32_t fresh_before = region_full_labellings;
        const int edits = 200;
        for (int e = 0; e < edits; e++) {
            int cells = e % 50 == 49 ? 100 : e % 5 == 4 ? 1 + rand() % 6 : 1;
            int x = rand() % 41, y = rand() % 29;
            for (int k = 0; k < cells; k++)
                terrain[cell_index((x + k % 10) % 41, (y + k / 10) % 29)] = static_cast<uint8_t>(rand() % 3);
            terrain_changes++;
            regions_update();
            ASSERT_EQ(regions_differ(), "") << "seed " << seed << " edit " << e;
        }
        EXPECT_LT(region_full_labellings - fresh_before, static_cast<uint32_t>(edits / 10)) << "seed " << seed;
    }
}

// The game's entry: start on the goal first, the region check, then the
// indexed search; every answer the linear lists' answer, every failure with
// its lists released and nothing left counted in alloc_tally.
TEST_F(PathFast, TheGamesSearchAnswersAsTheLinearLists)
{
    int unreachable = 0;
    for (unsigned seed = 1; seed <= 300; seed++) {
        int w = 10 + seed % 30, h = 10 + (seed * 3) % 30;
        random_map(w, h, 20 + static_cast<int>(seed % 30), seed);
        if (seed % 3 == 0)
            for (int y = 0; y < h; y++)
                terrain[cell_index(w / 2, y)] = TERRAIN_WATER;     // two islands
        terrain_changes++;
        if (seed % 5 == 0)
            unit_at[cell_index(rand() % w, rand() % h)] = 1;
        int sx = rand() % w, sy = rand() % h, gx = rand() % w, gy = rand() % h;
        PathNode *want = ref_path_find(sx, sy, gx, gy);
        std::vector<int> want_path = cells_of(want);
        std::vector<int> want_open = want ? list_cells(ref_open) : std::vector<int>();
        ref_free(ref_open);
        ref_free(ref_closed);
        long tally = alloc_tally;
        PathNode *got = path_find(sx, sy, gx, gy);
        ASSERT_EQ(cells_of(got), want_path) << "seed " << seed;
        if (!got) {
            EXPECT_EQ(open_head, nullptr);
            EXPECT_EQ(closed_head, nullptr);
            EXPECT_EQ(alloc_tally, tally) << "seed " << seed;
            unreachable++;
            continue;
        }
        EXPECT_EQ(list_cells(open_head), want_open) << "seed " << seed;
        free_node_list(open_head);
        free_node_list(closed_head);
        open_head = closed_head = nullptr;
        EXPECT_EQ(alloc_tally, tally) << "seed " << seed;
        memset(unit_at, 0, static_cast<size_t>(w) * h);
    }
    EXPECT_GT(unreachable, 30);
}

TEST_F(PathFast, StartOnTheGoalIsTheStartNodeEvenOnBlockedGround)
{
    random_map(12, 12, 0, 1);
    set_terrain(4, 4, TERRAIN_BLOCKED);
    for (int y = 3; y <= 5; y++)
        for (int x = 3; x <= 5; x++)
            set_terrain(x, y, TERRAIN_BLOCKED);     // walled in as well
    PathNode *n = path_find(4, 4, 4, 4);
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(n->parent, nullptr);
    EXPECT_EQ(n->cell, cell_index(4, 4));
    EXPECT_EQ(list_cells(closed_head), std::vector<int>{cell_index(4, 4)});
    EXPECT_TRUE(list_cells(open_head).empty());
    free_node_list(open_head);
    free_node_list(closed_head);
    open_head = closed_head = nullptr;
}

// The start cell is never tested: a start on water next to land reaches land.
TEST_F(PathFast, TheStartsRegionsAreThoseOfItsNeighbours)
{
    random_map(12, 12, 0, 1);
    for (int y = 0; y < 12; y++)
        for (int x = 0; x < 6; x++)
            set_terrain(x, y, TERRAIN_WATER);
    EXPECT_FALSE(path_goal_unreachable(5, 5, 10, 10));      // water start beside the land
    EXPECT_TRUE(path_goal_unreachable(2, 5, 10, 10));       // water start far from it
    EXPECT_TRUE(path_goal_unreachable(8, 5, 3, 3));         // a goal of another terrain
    PathNode *n = path_find(5, 5, 10, 10);
    ASSERT_NE(n, nullptr);
    free_node_list(open_head);
    free_node_list(closed_head);
    open_head = closed_head = nullptr;
    EXPECT_EQ(path_find(2, 5, 10, 10), nullptr);
}

// A gap opened in a strait after the regions were labelled: a stale label
// would answer "no path" where a path now exists.
TEST_F(PathFast, AGapOpenedLaterIsFound)
{
    struct Case {
        const char *what;
        void (*open_gap)();
    };
    const Case cases[] = {
        {"set_terrain", [] { set_terrain(5, 4, TERRAIN_LAND); }},
        {"a land stamp", [] {
             stamp_w = stamp_h = 1;
             stamp_terrain[0][0] = TERRAIN_LAND;
             stamp_tiles[0][0] = 26;
             stamp_at(5, 6);
         }},
    };
    for (const Case &c : cases) {
        random_map(10, 10, 0, 1);
        for (int y = 0; y < 10; y++)
            terrain[cell_index(5, y)] = TERRAIN_WATER;  // a strait down the middle
        terrain_changes++;
        EXPECT_TRUE(path_goal_unreachable(2, 2, 8, 8)) << c.what;
        EXPECT_EQ(path_find(2, 2, 8, 8), nullptr) << c.what;
        c.open_gap();
        PathNode *want = ref_path_find(2, 2, 8, 8);
        std::vector<int> want_path = cells_of(want);
        ref_free(ref_open);
        ref_free(ref_closed);
        ASSERT_FALSE(want_path.empty()) << c.what;
        PathNode *got = path_find(2, 2, 8, 8);
        EXPECT_EQ(cells_of(got), want_path) << c.what;
        if (got) {
            free_node_list(open_head);
            free_node_list(closed_head);
            open_head = closed_head = nullptr;
        }
    }
}

// Every writer of terrain in the game moves the change counter.
TEST_F(PathFast, EveryTerrainWriterBumpsTheCounter)
{
    struct Case {
        const char *what;
        void (*write)();
    };
    const Case cases[] = {
        {"set_terrain", [] { set_terrain(3, 3, TERRAIN_SHORE); }},
        {"stamp_at", [] { stamp_w = stamp_h = 2; stamp_at(2, 2); }},
        {"fill_map", [] { stamp_w = stamp_h = 3; fill_map(); }},
        {"fit_coast", [] { fit_coast(); }},
        {"invert_terrain", [] { invert_terrain(); }},
        {"block_border", [] { block_border(); }},
        {"resize_map_grids", [] { resize_map_grids(12, 12); }},
    };
    for (const Case &c : cases) {
        random_map(10, 10, 10, 2);
        uint32_t before = terrain_changes;
        c.write();
        EXPECT_NE(terrain_changes, before) << c.what;
    }
}

// A closed node improved later pushes the improvement down its children:
// the work stack is empty again afterwards and its cells are not counted.
TEST_F(PathFast, TheWorkStackIsEmptyAndUncountedAfterEverySearch)
{
    int searches = 0;
    for (unsigned seed = 1; seed <= 60; seed++) {
        random_map(40, 40, 25, seed);
        long tally = alloc_tally;
        PathNode *n = path_find(39, 39, 0, 0);
        EXPECT_EQ(Stack->top, nullptr);
        if (n) {
            free_node_list(open_head);
            free_node_list(closed_head);
            open_head = closed_head = nullptr;
            searches++;
        }
        EXPECT_EQ(alloc_tally, tally) << "seed " << seed;
    }
    EXPECT_GT(searches, 0);
}

// Long searches with open lists of hundreds of nodes, where the ordered list
// does most of its work: corner to corner and back on larger maps.
TEST_F(PathFast, LongSearchesKeepTheListsOrder)
{
    for (unsigned seed = 1; seed <= 12; seed++) {
        int side = 60 + static_cast<int>(seed) * 5;
        random_map(side, side, 30, seed);
        int sx = seed % 2 ? side - 1 : 0, gx = side - 1 - sx;
        PathNode *want = ref_path_find(sx, sx, gx, gx);
        std::vector<int> want_path = cells_of(want);
        std::vector<int> want_open = list_cells(ref_open), want_closed = list_cells(ref_closed);
        ref_free(ref_open);
        ref_free(ref_closed);
        PathNode *got = path_find_indexed(sx, sx, gx, gx);
        ASSERT_EQ(cells_of(got), want_path) << "seed " << seed;
        if (!got)
            continue;
        EXPECT_EQ(list_cells(open_head), want_open) << "seed " << seed;
        EXPECT_EQ(list_cells(closed_head), want_closed) << "seed " << seed;
        free_node_list(open_head);
        free_node_list(closed_head);
        open_head = closed_head = nullptr;
    }
}
