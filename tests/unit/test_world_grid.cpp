// test_world_grid.cpp -- the map grids, the free-cell search and the start-up map.
#include "fixture.h"
#include "test_world_helpers.h"
#include "frame/game.h"
#include "frame/settings.h"
#include "sim/craft.h"
#include "sim/bases.h"
#include "world/grid.h"
#include "world/mapfile.h"
#include <cstring>

// Starts each test on a 100 x 100 map of terrain 0 and tile 0 and frees the grids afterwards. The
// tests read and write the global grids directly, and several replace the world with make_world or
// resize_map_grids.
class WorldGrid : public GameTest {
protected:
    void SetUp() override
    {
        GameTest::SetUp();
        make_world(100, 100);
    }
    void TearDown() override { free_map_grids(); }
};

TEST_F(WorldGrid, ResizeGivesZeroedGridsAndBitmapsOfTheNewSize)
{
    // Marks a cell in two grids, so the loop below can tell zeroed grids from old contents.
    map[5] = 7;
    terrain[5] = 1;
    long before = alloc_tally;
    ASSERT_EQ(resize_map_grids(30, 20), 0);
    EXPECT_EQ(map_width, 30);
    EXPECT_EQ(map_height, 20);
    // The tally counts six bytes a cell over all the grids: 60000 go and 3600 come, so it falls by
    // 56400.
    EXPECT_EQ(alloc_tally, before - 100 * 100 * 6 + 30 * 20 * 6);
    for (int i = 0; i < 30 * 20; i++)
        ASSERT_TRUE(map[i] == 0 && terrain[i] == 0 && overlay[i] == 0 && unit_at[i] == 0) << i;
    for (BITMAP *b : {minimap_terrain, minimap_marks, minimap_radar}) {
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->w, 30);
        EXPECT_EQ(b->h, 20);
    }
    EXPECT_EQ(map_dirty, 1);
}

TEST_F(WorldGrid, UnusableSizesAreRefusedAndTheOldWorldStays)
{
    // The limits are 5 and 4096 for either side. 4 and 4097 lie just outside, and the accepted
    // sizes at the end of the test lie just inside.
    const int sizes[][2] = {{4, 100}, {100, 4}, {0, 0}, {-5, 10}, {10, -1}, {4097, 10}, {10, 4097}};
    terrain[cell_index(3, 4)] = 2;
    // The pointers are kept as well as a cell value, to show that a refused resize neither
    // replaces the grids nor clears them.
    uint16_t *old_map = map;
    BITMAP *old_bitmap = minimap_terrain;
    for (auto &s : sizes) {
        EXPECT_FALSE(map_size_ok(s[0], s[1])) << s[0] << "x" << s[1];
        EXPECT_EQ(resize_map_grids(s[0], s[1]), 1) << s[0] << "x" << s[1];
        EXPECT_EQ(map_width, 100);
        EXPECT_EQ(map_height, 100);
        EXPECT_EQ(map, old_map);
        EXPECT_EQ(minimap_terrain, old_bitmap);
        EXPECT_EQ(terrain[cell_index(3, 4)], 2);
    }
    EXPECT_TRUE(map_size_ok(5, 5));
    EXPECT_TRUE(map_size_ok(4096, 4096));
}

TEST_F(WorldGrid, SetTerrainCountsTheChange)
{
    uint32_t before = terrain_changes;
    set_terrain(4, 6, TERRAIN_SHORE);
    // The index is written out by hand, row by row: 4 + 6 * 100 = 604.
    EXPECT_EQ(terrain[4 + 6 * 100], TERRAIN_SHORE);
    EXPECT_EQ(terrain_changes, before + 1);
}

// Free-cell search: a 20 x 20 water map, some land cells, a start and the answer.
struct FreeCase {
    // land lists the cells turned to land, x and y are the start. When nothing is found or the
    // start is off the map, the wanted answer is the start itself.
    const char *what;
    std::vector<std::pair<int, int>> land;
    int x, y;
    int want_x, want_y;
};

TEST_F(WorldGrid, FreeCellSearchFollowsTheRingOrder)
{
    // The answers fit square rings from start - r to start + r - 1. Around 10, ring 1 spans 9 to
    // 10 and ring 2 spans 8 to 11, so the left neighbour (9, 10) comes before the right one (11,
    // 10). Within a ring, rows go from the top and cells from the left.
    const FreeCase cases[] = {
        {"start cell free", {{10, 10}, {9, 10}}, 10, 10, 10, 10},
        {"left neighbour in ring 1 beats the right one", {{9, 10}, {11, 10}}, 10, 10, 9, 10},
        {"right neighbour waits for ring 2", {{11, 10}}, 10, 10, 11, 10},
        {"upper row first within a ring", {{8, 11}, {11, 9}}, 10, 10, 11, 9},
        {"left column first within a row", {{11, 8}, {8, 8}}, 10, 10, 8, 8},
        {"ring 1 is the square up and left", {{9, 9}, {8, 8}}, 10, 10, 9, 9},
        {"below-right diagonal is ring 2", {{11, 11}, {12, 12}}, 10, 10, 11, 11},
        {"at the corner, clipped rings", {{1, 1}}, 0, 0, 1, 1},
        {"far away", {{19, 19}}, 0, 0, 19, 19},
        {"nothing anywhere", {}, 5, 5, 5, 5},
        {"start outside, left", {{0, 0}}, -1, 3, -1, 3},
        {"start outside, below", {{0, 0}}, 3, 20, 3, 20},
    };
    for (const FreeCase &c : cases) {
        make_world(20, 20, TERRAIN_WATER);
        for (auto &l : c.land)
            terrain[cell_index(l.first, l.second)] = TERRAIN_LAND;
        // The wanted terrain is a global, not an argument, so it must be set before the search is
        // called.
        search_terrain = TERRAIN_LAND;
        // The search takes the start in x and y and writes its answer back into them, so it gets
        // copies of the case's values.
        int x = c.x, y = c.y;
        find_free_cell(x, y);
        EXPECT_EQ(x, c.want_x) << c.what;
        EXPECT_EQ(y, c.want_y) << c.what;
    }
}

TEST_F(WorldGrid, FreeCellSearchSkipsOccupiedCells)
{
    make_world(20, 20, TERRAIN_WATER);
    terrain[cell_index(10, 10)] = TERRAIN_LAND;
    terrain[cell_index(9, 9)] = TERRAIN_LAND;
    terrain[cell_index(13, 13)] = TERRAIN_LAND;
    // The start and its ring 1 neighbour have the right terrain but are taken. That leaves (13,
    // 13), first reached in ring 4, which spans 6 to 13.
    unit_at[cell_index(10, 10)] = 1;
    unit_at[cell_index(9, 9)] = 1;
    search_terrain = TERRAIN_LAND;
    int x = 10, y = 10;
    find_free_cell(x, y);
    EXPECT_EQ(x, 13);
    EXPECT_EQ(y, 13);
}

TEST_F(WorldGrid, FreeCellSearchReachesTheFarEndOfATallNarrowMap)
{
    make_world(5, 60, TERRAIN_LAND);
    // The one water cell is 48 rows below the start on a map 5 cells wide, so a search limited by
    // the width would stop short of it.
    terrain[cell_index(2, 50)] = TERRAIN_WATER;
    search_terrain = TERRAIN_WATER;
    int x = 2, y = 2;
    find_free_cell(x, y);
    EXPECT_EQ(x, 2);
    EXPECT_EQ(y, 50);
}

TEST_F(WorldGrid, DefaultMapBlocksTheBorderOnly)
{
    ScratchDir dir;
    make_world(120, 80, TERRAIN_LAND, 26);
    char name[MAP_NAME_CAP] = "wide.map";
    ASSERT_EQ(save_map(name), 0);
    // Changes size, terrain and tile after the save, so what is checked below must have come from
    // the file.
    make_world(100, 100, TERRAIN_WATER);
    // With no bases asked for, placement leaves the terrain alone and each cell can be compared.
    settings.num_mainbases = 0;
    settings.num_minibases = 0;
    snprintf(settings.map_name, sizeof settings.map_name, "wide.map");
    load_default_map();
    ASSERT_EQ(map_width, 120);
    ASSERT_EQ(map_height, 80);
    for (int y = 0; y < 80; y++)
        for (int x = 0; x < 120; x++) {
            bool edge = x == 0 || x == 119 || y == 0 || y == 79;
            ASSERT_EQ(terrain[cell_index(x, y)], edge ? TERRAIN_BLOCKED : TERRAIN_LAND) << x << "," << y;
            ASSERT_EQ(map[cell_index(x, y)], 26);
        }
}

TEST_F(WorldGrid, MissingDefaultMapLeavesAZeroedMapWithItsBorder)
{
    ScratchDir dir;
    // The new scratch folder has no map in it, so the load fails on this land map with tile 5.
    make_world(100, 100, TERRAIN_LAND, 5);
    overlay[cell_index(50, 50)] = 3;
    settings.num_mainbases = 0;
    settings.num_minibases = 0;
    testing::internal::CaptureStdout();
    load_default_map();
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("Unable to open islands.map for reading!"), std::string::npos) << out;
    EXPECT_EQ(map_width, 100);
    EXPECT_EQ(terrain[cell_index(50, 50)], TERRAIN_WATER);
    EXPECT_EQ(overlay[cell_index(50, 50)], 0);
    EXPECT_EQ(map[cell_index(50, 50)], 5);      // the tiles are kept
    EXPECT_EQ(terrain[cell_index(0, 50)], TERRAIN_BLOCKED);
    EXPECT_EQ(terrain[cell_index(50, 99)], TERRAIN_BLOCKED);
}

TEST_F(WorldGrid, ClientForgetsTheHomeBasePlacementGaveIt)
{
    ScratchDir dir;
    settings.num_mainbases = 0;
    settings.num_minibases = 0;
    MainBase *fake = reinterpret_cast<MainBase *>(&dir);   // only compared, never read
    for (int role : {0, 1, 2}) {
        settings.net_role = (uint8_t)role;
        // Set again on each pass, because the load with role 1 clears it.
        player.home_base = fake;
        testing::internal::CaptureStdout();
        load_default_map();
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(player.home_base == nullptr, role == 1) << "role " << role;
    }
    // Puts the globals back; the pointer would otherwise outlive the local object it was made
    // from.
    player.home_base = nullptr;
    settings.net_role = 0;
}
