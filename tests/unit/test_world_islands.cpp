// test_world_islands.cpp -- the default map as built: size, room for the bases, channels, coasts.
#include "fixture.h"
#include "world/grid.h"
#include "world/mapfile.h"
#include "world/tiles.h"
#include <cstdio>
#include <cstring>
#include <algorithm>
#include <vector>

// Loads the built islands.map into the global grids before each test and skips the test when the
// file has not been made. The tests then inspect terrain and tiles directly, with place() trying
// out base sites and flood() measuring connected areas. SetUp records the load result without
// judging it, so each test asserts it first.
class WorldIslands : public GameTest {
protected:
    void SetUp() override
    {
        GameTest::SetUp();
        ASSERT_EQ(resize_map_grids(100, 100), 0);
        char name[MAP_NAME_CAP];
        snprintf(name, sizeof name, "%s/islands.map", ZARVEL_DATA_DIR);
        FILE *f = fopen(name, "rb");
        // A skip raised in SetUp also keeps the test body from running.
        if (!f)
            GTEST_SKIP() << name << " is made by the data build (ZARVEL_DATA on)";
        fclose(f);
        testing::internal::CaptureStdout();
        loaded = load_map(name);
        testing::internal::GetCapturedStdout();
    }
    void TearDown() override
    {
        unload_tile_datafile();
        free_map_grids();
    }
    // Starts as a failure, so a SetUp that ends early cannot look like a good load.
    int loaded = 1;
    int code(int x, int y) { return terrain[cell_index(x, y)]; }

    // the placement rule of a base: an n x n block of plain land at (x - 1, y - 1)
    bool land_block(int x, int y, int n)
    {
        // The offsets run from -1 to n - 2: with n = 8, a base at x = 7 needs columns 6 to 13. The
        // bounds test comes before code(), which does no check of its own.
        for (int j = -1; j < n - 1; j++)
            for (int i = -1; i < n - 1; i++)
                if (!cell_inside(x + i, y + j) || code(x + i, y + j) != TERRAIN_LAND)
                    return false;
        return true;
    }
    // places a base the first place it fits, scanning rows; its footprint is blocked
    bool place(int n, int margin, int footprint)
    {
        for (int y = margin; y <= map_height - margin; y++)
            for (int x = margin; x <= map_width - margin; x++)
                if (land_block(x, y, n)) {
                    // Blocks the footprint so the next call has to find other land. A main base at
                    // (7, 7) checks cells 6 to 13 but blocks 7 to 11, so clear strips of two
                    // neighbours may overlap.
                    for (int j = 0; j < footprint; j++)
                        for (int i = 0; i < footprint; i++)
                            set_terrain(x + i, y + j, TERRAIN_BLOCKED);
                    return true;
                }
        return false;
    }
    // cells of one terrain kind reachable from (x, y) through edges
    int flood(std::vector<int> &label, int x, int y, int id, bool water)
    {
        // An explicit stack, as a sea of thousands of cells would make a recursive fill very deep.
        std::vector<int> stack = {cell_index(x, y)};
        // The label serves as the visited mark too, so id must not be 0.
        label[stack[0]] = id;
        int n = 0;
        while (!stack.empty()) {
            int c = stack.back();
            stack.pop_back();
            n++;
            // Turns the index back into a cell: at width 100, 604 is x 4, y 6.
            int cx = c % map_width, cy = c / map_width;
            const int d[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
            for (auto &s : d) {
                int nx = cx + s[0], ny = cy + s[1];
                if (!cell_inside(nx, ny) || label[cell_index(nx, ny)])
                    continue;
                int t = code(nx, ny);
                // Land and shore count as one kind here, everything that is not water. Blocked
                // cells stop both kinds of fill.
                if ((t == TERRAIN_WATER) != water || t == TERRAIN_BLOCKED)
                    continue;
                // Labelled when pushed, not when popped, so a cell enters the stack once and is
                // counted once.
                label[cell_index(nx, ny)] = id;
                stack.push_back(cell_index(nx, ny));
            }
        }
        return n;
    }
};

TEST_F(WorldIslands, SizeFitsTheNetworkPositions)
{
    ASSERT_EQ(loaded, 0);
    EXPECT_GE(map_width, 100);
    EXPECT_LE(map_width, 128);
    EXPECT_GE(map_height, 100);
    EXPECT_LE(map_height, 128);
    EXPECT_STREQ(map_header.tileset, "tiles.dat");
}

TEST_F(WorldIslands, RoomForFourMainBasesAndEightMiniBases)
{
    ASSERT_EQ(loaded, 0);
    // The larger bases go first, since each one placed takes land from those after it. A main base
    // needs 8 x 8 clear cells and blocks 5 x 5; a mini base needs 6 x 6 and blocks 3 x 3.
    for (int i = 0; i < 4; i++)
        ASSERT_TRUE(place(8, 7, 5)) << "main-base " << i + 1;
    for (int i = 0; i < 8; i++)
        ASSERT_TRUE(place(6, 5, 3)) << "mini-base " << i + 1;
}

TEST_F(WorldIslands, OneSeaJoinsSeveralIslands)
{
    ASSERT_EQ(loaded, 0);
    std::vector<int> label(map_width * map_height, 0);
    // Ids start at 1 because 0 means a cell not yet reached.
    int seas = 0, islands = 0, id = 1;
    for (int y = 1; y < map_height - 1; y++)
        for (int x = 1; x < map_width - 1; x++) {
            if (label[cell_index(x, y)] || code(x, y) == TERRAIN_BLOCKED)
                continue;
            bool water = code(x, y) == TERRAIN_WATER;
            // Small pieces of land are filled and labelled as well, but fewer than 100 cells do
            // not make an island.
            int n = flood(label, x, y, id++, water);
            if (water)
                seas++;
            else if (n >= 100)
                islands++;
        }
    EXPECT_EQ(seas, 1);         // boats reach every coast
    EXPECT_GE(islands, 4);
}

TEST_F(WorldIslands, CoastsAreShoreAndTilesMatchTheirTerrain)
{
    ASSERT_EQ(loaded, 0);
    const std::vector<int> shore = {12, 13, 14, 15, 16, 17, 18, 19, 22, 23, 24, 25};
    int shores = 0;
    for (int y = 1; y < map_height - 1; y++)
        for (int x = 1; x < map_width - 1; x++) {
            // Blocked cells match none of the branches below and pass with any tile.
            int t = code(x, y), tile = map[cell_index(x, y)];
            if (t == TERRAIN_WATER) {
                ASSERT_TRUE(tile == 0 || tile == 1) << x << "," << y;
            }
            if (t == TERRAIN_SHORE) {
                ASSERT_NE(std::find(shore.begin(), shore.end(), tile), shore.end()) << x << "," << y;
                shores++;
            }
            if (t != TERRAIN_LAND)
                continue;
            ASSERT_EQ(tile, 26) << x << "," << y;
            // The outer loops leave out the border, so the eight neighbours are on the map.
            for (int dy = -1; dy <= 1; dy++)
                for (int dx = -1; dx <= 1; dx++)
                    ASSERT_NE(code(x + dx, y + dy), TERRAIN_WATER) << "plain land by the water at " << x << "," << y;
        }
    // Without this, a map with no shore cells at all could pass the loop above.
    EXPECT_GT(shores, 100);
}
