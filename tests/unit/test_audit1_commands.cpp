// test_audit1_commands.cpp -- the map commands of the console (render, savemap,
// loadmap, loadgfx, toss, random) with a right and a wrong word count, each
// checked by what it leaves on disk and in the world.
#include "test_frame_fixture.h"
#include "test_world_helpers.h"
#include "frame/commands.h"
#include "frame/messages.h"
#include "sim/craft.h"
#include "sim/units.h"
#include "world/grid.h"
#include "world/mapfile.h"
#include "world/stamps.h"
#include "world/tiles.h"
#include "world/random.h"
#include <allegro.h>
#include <cstring>
#include <functional>
#include <string>

class MapCommands : public FrameTest {
protected:
    void SetUp() override
    {
        FrameTest::SetUp();
        ASSERT_EQ(resize_map_grids(20, 12), 0);
        for (int i = 0; i < 20 * 12; i++) {
            map[i] = (uint16_t)(i % 5);
            terrain[i] = (uint8_t)(i % 3);
        }
        stamp_w = stamp_h = 1;
        stamp_tiles[0][0] = 9;
        stamp_terrain[0][0] = TERRAIN_BLOCKED;
        open_messages();
    }
    void TearDown() override
    {
        destroy_all_units();
        unload_tile_datafile();
        tileset_name[0] = 0;
        free_map_grids();
        FrameTest::TearDown();
    }

public:
    int cells_of_tile(int t)
    {
        int n = 0;
        for (int i = 0; i < map_width * map_height; i++)
            n += map[i] == t;
        return n;
    }
    bool exists(const char *name) { return file_exists(name, FA_ALL, nullptr) != 0; }
};

struct MapCase {
    const char *line;
    const char *wrong;                  // same command, wrong word count: no effect
    std::function<void(MapCommands &)> check;
};

TEST_F(MapCommands, EachWithItsRightAndAWrongWordCount)
{
    const MapCase cases[] = {
        {"render", "render world", [](MapCommands &t) {
             ASSERT_TRUE(t.exists("world.pcx"));
             PALETTE pal;
             BITMAP *b = load_bitmap("world.pcx", pal);
             ASSERT_NE(b, nullptr);
             EXPECT_EQ(b->w, 20 * 32);
             EXPECT_EQ(b->h, 12 * 32);
             destroy_bitmap(b);
         }},
        {"savemap test", "savemap", [](MapCommands &t) {
             EXPECT_TRUE(t.exists("test.map")) << "the name rule adds .map";
         }},
        {"SaveMap Other.x", "savemap a b", [](MapCommands &t) { EXPECT_TRUE(t.exists("Other.x")); }},
        {"toss 3", "toss", [](MapCommands &t) { EXPECT_EQ(t.cells_of_tile(9), 3); }},
        {"random 2", "random 2 3", [](MapCommands &t) { EXPECT_EQ(t.cells_of_tile(9), 2); }},
        {"toss -4", nullptr, [](MapCommands &t) { EXPECT_EQ(t.cells_of_tile(9), 0); }},
        {"loadgfx set", "loadgfx", [](MapCommands &) {
             EXPECT_STREQ(tileset_name, "set.dat");
             EXPECT_EQ(tile_count, 6);
         }},
        {"loadgfx missing", nullptr, [](MapCommands &) {
             EXPECT_EQ(tile_datafile, nullptr);
             EXPECT_EQ(tile_count, 0);
         }},
    };
    ASSERT_EQ(make_tile_datafile("set.dat", 6, true), 0);
    for (const MapCase &c : cases) {
        SCOPED_TRACE(c.line);
        testing::internal::CaptureStdout();
        if (c.wrong) {
            run_command(c.wrong);
            EXPECT_FALSE(exists("world.pcx") || exists("test.map") || exists("Other.x"));
            EXPECT_EQ(cells_of_tile(9), 0);
            EXPECT_EQ(tile_datafile, nullptr);
        }
        sim_seed(2);     // tosses that miss the map's edge row and column, which a stamp leaves alone
        run_command(c.line);
        testing::internal::GetCapturedStdout();
        c.check(*this);
        remove("world.pcx");
        remove("test.map");
        remove("Other.x");
        unload_tile_datafile();
        tileset_name[0] = 0;
        TearDown();
        SetUp();
        ASSERT_EQ(make_tile_datafile("set.dat", 6, true), 0);
    }
}

// "/savemap test" then "/loadmap test" brings back the saved world, whatever
// was done to it between the two.
TEST_F(MapCommands, SavemapThenLoadmapRoundTrips)
{
    map[cell_index(7, 3)] = 44;
    terrain[cell_index(7, 3)] = TERRAIN_BLOCKED;
    testing::internal::CaptureStdout();
    run_command("savemap test");
    std::vector<uint16_t> tiles(map, map + 20 * 12);
    std::vector<uint8_t> codes(terrain, terrain + 20 * 12);
    ASSERT_EQ(resize_map_grids(30, 30), 0);
    player.carried = unit_create(UNIT_TANK, 2, 2, 0, 0);
    run_command("loadmap test");
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(player.carried, nullptr);
    EXPECT_EQ(units, nullptr);
    ASSERT_EQ(map_width, 20);
    ASSERT_EQ(map_height, 12);
    EXPECT_EQ(std::vector<uint16_t>(map, map + 20 * 12), tiles);
    EXPECT_EQ(std::vector<uint8_t>(terrain, terrain + 20 * 12), codes);
    EXPECT_STREQ(map_path, "test.map");
}

// A map file whose header is broken, loaded from the console, leaves the
// running world as it was.
TEST_F(MapCommands, BrokenMapFromTheConsoleLeavesTheWorld)
{
    const char *bodies[] = {"not a map at all", ""};
    for (const char *body : bodies) {
        SCOPED_TRACE(body);
        PACKFILE *f = pack_fopen("bad.map", "wp");
        ASSERT_NE(f, nullptr);
        pack_fwrite(body, (long)strlen(body), f);
        pack_fclose(f);
        std::vector<uint16_t> tiles(map, map + 20 * 12);
        testing::internal::CaptureStdout();
        run_command("loadmap bad");
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(map_width, 20);
        EXPECT_EQ(map_height, 12);
        EXPECT_EQ(std::vector<uint16_t>(map, map + 20 * 12), tiles);
    }
}

// "/loadpic" on a tile set loaded from disk: the old picture is freed, the new
// one is a compiled sprite that the view draws, and unloading the set frees it
// once (the sanitizer build checks both).
TEST_F(MapCommands, LoadpicOnALoadedTileSetIsFreedOnce)
{
    ASSERT_EQ(make_tile_datafile("set.dat", 4, true), 0);
    testing::internal::CaptureStdout();
    load_tile_datafile("set");
    testing::internal::GetCapturedStdout();
    ASSERT_EQ(tile_count, 4);
    BITMAP *pic = create_bitmap(32, 32);
    clear_to_color(pic, 7);
    PALETTE pal;
    get_palette(pal);
    save_bitmap("tile.pcx", pic, pal);
    destroy_bitmap(pic);
    player.tile_x = 3;
    player.tile_y = 4;
    map[cell_index(3, 4)] = 6;          // 6 mod 4: tile 2
    run_command("loadpic tile.pcx");
    run_command("loadpic tile.pcx");    // replaces its own compiled sprite
    EXPECT_TRUE(tile_datafile[2].type == DAT_C_SPRITE || tile_datafile[2].type == DAT_XC_SPRITE);
    EXPECT_EQ(tile_datafile[1].type, DAT_BITMAP);
    BITMAP *page = create_bitmap(64, 64);
    clear_to_color(page, 0);
    draw_tile(page, 6, 16, 16);
    EXPECT_NE(getpixel(page, 20, 20), 0) << "the new picture is drawn";
    destroy_bitmap(page);
    unload_tile_datafile();
    EXPECT_EQ(tile_datafile, nullptr);
}
