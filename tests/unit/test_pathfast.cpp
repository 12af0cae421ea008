// test_pathfast.cpp -- the indexed path finder gives the same answers as the
// plain one it replaced: linear lists, scanned from the head, kept here as
// the reference.
#include <gtest/gtest.h>
#include <cstdlib>
#include <vector>
#include "fixture.h"
#include "frame/clocks.h"
#include "sim/pathfast.h"
#include "sim/pathfind.h"
#include "world/grid.h"

namespace {

// ---- the reference: the game's path finder with linear lists ----

PathNode *ref_open, *ref_closed;

PathNode *ref_node(int x, int y, int g, int gx, int gy, PathNode *parent)
{
    PathNode *n = new PathNode{};
    n->x = x;
    n->y = y;
    n->cell = cell_index(x, y);
    n->g = g;
    n->h = (x - gx) * (x - gx) + (y - gy) * (y - gy);
    n->f = g + n->h;
    n->parent = parent;
    return n;
}

PathNode *ref_find(PathNode *head, int cell)
{
    for (PathNode *n = head->next; n; n = n->next)
        if (n->cell == cell)
            return n;
    return nullptr;
}

void ref_insert(PathNode *n)
{
    PathNode *p = ref_open;
    while (p->next && p->next->f < n->f)
        p = p->next;
    n->next = p->next;
    p->next = n;
}

void ref_child(PathNode *best, PathNode *c)
{
    for (PathNode *&slot : best->children)
        if (!slot) {
            slot = c;
            return;
        }
}

void ref_propagate(PathNode *n)
{
    std::vector<PathNode *> stack;
    auto visit = [&](PathNode *from) {
        for (PathNode *k : from->children) {
            if (!k)
                break;
            if (from->g + 1 < k->g) {
                k->g = from->g + 1;
                k->f = k->h + k->g;
                k->parent = from;
                stack.push_back(k);
            }
        }
    };
    visit(n);
    while (!stack.empty()) {
        PathNode *f = stack.back();
        stack.pop_back();
        visit(f);
    }
}

void ref_free(PathNode *head)
{
    while (head) {
        PathNode *next = head->next;
        delete head;
        head = next;
    }
}

PathNode *ref_path_find(int sx, int sy, int gx, int gy)
{
    static const int nx[8] = {-1, 0, 1, 1, 1, 0, -1, -1};
    static const int ny[8] = {-1, -1, -1, 0, 1, 1, 1, 0};
    int goal = cell_index(gx, gy);
    ref_open = new PathNode{};
    ref_closed = new PathNode{};
    ref_open->next = ref_node(sx, sy, 0, gx, gy, nullptr);
    for (;;) {
        PathNode *best = ref_open->next;
        if (!best)
            return nullptr;
        ref_open->next = best->next;
        best->next = ref_closed->next;
        ref_closed->next = best;
        if (best->cell == goal)
            return best;
        for (int i = 0; i < 8; i++) {
            int x = best->x + nx[i], y = best->y + ny[i];
            if (!cell_inside(x, y) || !cell_is_free(x, y))
                continue;
            int g = best->g + 1, c = cell_index(x, y);
            if (PathNode *o = ref_find(ref_open, c)) {
                ref_child(best, o);
                if (g < o->g) {
                    o->parent = best;
                    o->g = g;
                    o->f = g + o->h;
                }
            } else if (PathNode *o = ref_find(ref_closed, c)) {
                ref_child(best, o);
                if (g < o->g) {
                    o->parent = best;
                    o->g = g;
                    o->f = g + o->h;
                    ref_propagate(o);
                }
            } else {
                PathNode *n = ref_node(x, y, g, gx, gy, best);
                ref_insert(n);
                ref_child(best, n);
            }
        }
    }
}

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
        if (!Stack)
            ASSERT_EQ(start_path_finder(), 0);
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
        if (path_goal_unreachable(sx, sy, gx, gy))
            EXPECT_FALSE(reachable) << "seed " << seed;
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
