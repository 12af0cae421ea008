// test_pathfast.cpp -- the indexed path finder gives the same answers as the
// plain one it replaced: linear lists, scanned from the head, kept here as
// the reference.
#include <gtest/gtest.h>
#include <cstdlib>
#include <vector>
#include "fixture.h"
#include "path_linear.h"
#include "frame/clocks.h"
#include "sim/pathfast.h"
#include "sim/pathfind.h"
#include "world/grid.h"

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
