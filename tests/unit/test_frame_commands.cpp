// test_frame_commands.cpp -- every console command with a right and a wrong word count.
#include "test_frame_fixture.h"
#include "frame/clocks.h"
#include "frame/commands.h"
#include "frame/game.h"
#include "frame/messages.h"
#include "frame/settings.h"
#include "frame/startup.h"
#include "gui/windows.h"
#include "net/packets.h"
#include "sim/bases.h"
#include "sim/craft.h"
#include "sim/pathfind.h"
#include "sim/units.h"
#include "view/mapview.h"
#include "world/grid.h"
#include "world/mapfile.h"
#include "world/tiles.h"
#include "world/random.h"
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>

// One row of the command table. An empty before means that the fresh world needs no preparation,
// and a null wrong means that there is no wrong form to try.
struct CommandCase {
    const char *line;                   // as typed after "/"
    std::function<void()> before;
    std::function<void()> check;        // the effect of the right word count
    const char *wrong;                  // the same command with a wrong word count
};

// A small world with the message list open. EveryCommand calls SetUp and TearDown by hand between
// its rows, so both must stay repeatable and leave nothing behind in the globals.
class CommandsTest : public FrameTest {
protected:
    void SetUp() override
    {
        FrameTest::SetUp();
        make_world(20, 20, TERRAIN_LAND, 26);
        player.tile_x = 5;
        player.tile_y = 6;
        // These switches are globals that outlive a test; starting from false lets a single toggle
        // be checked as true.
        show_grid = show_terrain = show_path = false;
        open_messages();
    }
    void TearDown() override
    {
        // Units and bases go before the base fixture cleans up, in the reverse order of SetUp.
        destroy_all_units();
        free_all_bases();
        FrameTest::TearDown();
    }
    // The newest message, or an empty string when there is none, so that a missing message fails a
    // comparison instead of calling back() on an empty list.
    std::string last() { return listed().empty() ? "" : listed().back(); }
    // Puts a unit on the player's tile and makes it the carried one. player.carried is then a
    // second pointer to a unit that destroy_all_units frees, so commands that destroy units must
    // clear it too.
    Unit *carry(int type, int owner)
    {
        Unit *u = unit_create(type, player.tile_x, player.tile_y, 0, owner);
        player.carried = u;
        return u;
    }
    // Runs the wrong form first, on a fresh game, and checks that nothing changed.
    void wrong_form_does_nothing(const CommandCase &c)
    {
        if (!c.wrong)
            return;
        // The state is copied first because the commands act on globals. map[0] stands for the
        // whole map, since inverting the terrain would change that cell, and an equal message
        // count shows that the refusal is silent.
        bool grid = show_grid, terr = show_terrain, path = show_path;
        int count = message_count, peers = peer_count;
        int32_t health = player.health;
        uint16_t tile = map[0];
        run_command(c.wrong);
        EXPECT_EQ(message_count, count) << c.wrong;
        EXPECT_EQ(show_grid, grid) << c.wrong;
        EXPECT_EQ(show_terrain, terr) << c.wrong;
        EXPECT_EQ(show_path, path) << c.wrong;
        EXPECT_EQ(peer_count, peers) << c.wrong;
        EXPECT_EQ(player.health, health) << c.wrong;
        EXPECT_EQ(map[0], tile) << c.wrong;
    }
};

TEST_F(CommandsTest, EveryCommand)
{
    // The lambdas capture the fixture and run later, inside the loop below. Rows do not depend on
    // their order, since the world is rebuilt around them.
    const CommandCase cases[] = {
        {"grid", nullptr, [&] {
             EXPECT_TRUE(show_grid);
             EXPECT_EQ(last(), "Toggled display of tile grid.");
         }, "grid on"},
        {"GRID", nullptr, [&] { EXPECT_TRUE(show_grid); }, "GRID on off"},
        {"tt", nullptr, [&] {
             EXPECT_TRUE(show_terrain);
             EXPECT_EQ(last(), "Toggled display of terrain types.");
         }, "tt 1"},
        {"terraintype", nullptr, [&] { EXPECT_TRUE(show_terrain); }, "terraintype x"},
        {"showpath", nullptr, [&] {
             EXPECT_TRUE(show_path);
             EXPECT_EQ(last(), "Toggled display of path debug info.");
             show_path = false;
         }, "showpath 1"},
        {"clone", [&] { player.health = 42; carry(2, 0); }, [&] {
             // The number is the clone's slot in peer_table, counted from 0.
             EXPECT_EQ(last(), "Created clone #0");
             EXPECT_EQ(peer_count, 1);
             EXPECT_EQ(peer_table[0].active, 1);
             EXPECT_EQ(peer_table[0].health, 42);
             EXPECT_EQ(peer_table[0].carried, nullptr) << "no pointer into our own units";
         }, "clone 2"},
        {"clone", [] { peer_count = PEER_MAX; }, [&] {
             EXPECT_EQ(peer_count, PEER_MAX);
             EXPECT_EQ(message_count, 0) << "a full table takes no clone";
         }, nullptr},
        {"la", [] { player.lastattacker = 7; }, [&] { EXPECT_EQ(last(), "Last attacker had ID #: 7"); }, "la 1"},
        {"lastattacker", [] { player.lastattacker = 255; }, [&] { EXPECT_EQ(last(), "Last attacker had ID #: 255"); }, nullptr},
        {"numunits", [&] { unit_create(0, 1, 1, 0, 0); unit_create(2, 2, 2, 0, 1); },
         [&] { EXPECT_EQ(last(), "Number of units in existence: 2"); }, "numunits all"},
        {"selfdestruct", [] { player.health = 100; }, [] { EXPECT_EQ(player.health, 0); }, "selfdestruct now"},
        {"baseregen", [] { player.home_base = place_mainbase(2, 2, 0); player.home_base->health = 10; },
         [] { EXPECT_EQ(player.home_base->health, 10000); player.home_base = nullptr; }, "baseregen 5"},
        {"baseregen", [] { player.home_base = nullptr; }, [&] { EXPECT_EQ(message_count, 0); }, nullptr},
        {"killunits", [&] { unit_create(0, 1, 1, 0, 0); carry(2, 0); }, [] {
             // Both must be cleared: the carried unit is in the same list, and a pointer left
             // behind would lead to freed memory.
             EXPECT_EQ(units, nullptr);
             EXPECT_EQ(player.carried, nullptr);
         }, "killunits 3"},
        {"killemall", [&] { unit_create(0, 1, 1, 0, 0); }, [] { EXPECT_EQ(units, nullptr); }, nullptr},
        {"killwindows", [] { open_window(10, 10, 50, 50, 0, "w", nullptr, nullptr, nullptr); },
         [] { EXPECT_EQ(window_list, nullptr); }, "killwindows now"},
        {"gfx_mode", nullptr, [&] { EXPECT_EQ(last(), "640x480 (virtual 640x480) using double buffering"); }, "gfx_mode 1"},
        {"gfx_mode", [] { settings.double_buffering = false; },
         [&] { EXPECT_EQ(last(), "640x480 (virtual 640x480) using page flipping"); }, nullptr},
        {"goto", [&] { Unit *u = carry(2, 0); u->order = ORDER_WAIT; u->prev_order = ORDER_GUARD; }, [] {
             // The unit started with ORDER_WAIT. Had the old order been saved on the way,
             // prev_order would now hold that instead of ORDER_GUARD.
             EXPECT_EQ(player.carried->order, ORDER_TRAVEL);
             EXPECT_EQ(player.carried->prev_order, ORDER_GUARD) << "set directly";
         }, "goto 5 5"},
        {"ping", nullptr, [&] { EXPECT_EQ(message_count, 0) << "single player"; }, nullptr},
        {"ping", [] { settings.net_role = 1; snprintf(peer_table[0].name, 16, "Server"); peer_count = 1; game_time = 777; },
         [&] {
             // In this role the command needs no name and goes to entry 0. ping_sent takes the
             // game time, set to 777 above.
             EXPECT_EQ(last(), "Pinging Server...");
             EXPECT_EQ(peer_table[0].ping_sent, 777u);
         }, nullptr},
        {"ping bob", [] {
             // Entries 1 and 2 both match "bob" when case is ignored, so this row shows which of
             // them gets the ping.
             settings.net_role = 2;
             peer_count = 3;
             snprintf(peer_table[1].name, 16, "Bob");
             snprintf(peer_table[2].name, 16, "BOB");
         }, [&] {
             EXPECT_EQ(last(), "Pinging BOB...") << "the last match wins";
             EXPECT_EQ(peer_table[1].ping_sent, 0u);
         }, "ping bob x"},
        {"ping nobody", [] { settings.net_role = 2; peer_count = 1; }, [&] { EXPECT_EQ(message_count, 0); }, nullptr},
        {"ss", nullptr, [&] {
             EXPECT_EQ(last(), "Screen shot taken.");
             EXPECT_NE(file_text("dump.pcx"), "");
         }, "ss 2"},
        {"screenshot", nullptr, [&] { EXPECT_NE(file_text("dump.pcx"), ""); }, nullptr},
        {"invert", [&] { carry(2, 0); }, [&] {
             // front() is the first message listed, so the check holds whatever is reported after
             // it.
             EXPECT_EQ(listed().front(), "Terrain inverted.");
             EXPECT_EQ(terrain[0], TERRAIN_WATER);
             // Land tile 26 turns into water tile 0 or 1 at random, so both are accepted.
             EXPECT_LE(map[0], 1);
             EXPECT_EQ(units, nullptr);
             EXPECT_EQ(player.carried, nullptr);
             EXPECT_EQ(map_dirty, 1);
         }, "invert all"},
        {"fill", [] { map_dirty = 0; }, [] { EXPECT_EQ(map_dirty, 1); }, "fill 2"},
        {"attack 0", [&] { carry(2, 0); place_mainbase(10, 10, 3); }, [] {
             // The carried unit belongs to owner 0, the very number given, so its owner becomes 1.
             // The one base on the map belongs to owner 3, so there is no target.
             EXPECT_EQ(player.carried->owner, 1) << "its own owner number raises it by one";
             EXPECT_EQ(player.carried->order, ORDER_GUARD) << "no base of owner 0";
         }, "attack"},
        {"attack 3", [&] { carry(2, 0); place_mainbase(10, 10, 3); }, [] {
             // 3 is not the unit's own number, so its owner stays 0, and the base at (10, 10)
             // gives it somewhere to go.
             EXPECT_EQ(player.carried->owner, 0);
             EXPECT_EQ(player.carried->order, ORDER_TRAVEL);
             EXPECT_NE(player.carried->path, nullptr) << "a path towards the base";
         }, nullptr},
        {"attack 3", nullptr, [&] { EXPECT_EQ(message_count, 0); }, nullptr},
        {"loadpal nothing.pcx", nullptr, [&] { EXPECT_EQ(last(), "Couldn't load that file."); }, "loadpal"},
        {"loadpic nothing.pcx", nullptr, [&] { EXPECT_EQ(message_count, 0) << "no tile datafile"; }, "loadpic"},
        {"loadmap nothere", [&] { carry(2, 0); }, [&] {
             EXPECT_EQ(listed().front(), "Unable to open nothere.map for reading!");
             EXPECT_NE(units, nullptr) << "a load that fails keeps the units";
             EXPECT_NE(player.carried, nullptr);
         }, "loadmap"},
        {"lv nothere.pcx", [&] { carry(1, 0); }, [&] {
             EXPECT_EQ(listed().front(), "Refused the picture nothere.pcx: it cannot be opened.");
             EXPECT_NE(player.carried, nullptr) << "a picture that is not there keeps the units";
         }, "lv"},
        {"loadvista nothere.pcx 3 2", nullptr, [&] {
             // The picture's name may stand alone, as in the row above, or be followed by two
             // numbers; the wrong form has three numbers.
             EXPECT_EQ(listed().front(), "Refused the picture nothere.pcx: it cannot be opened.");
         }, "loadvista a 1 2 3"},
        {"unknown", nullptr, [&] { EXPECT_EQ(message_count, 0); }, "unknown 1"},
    };
    for (const CommandCase &c : cases) {
        // All rows share the same few lines of code, so a failure report needs the command to tell
        // them apart.
        SCOPED_TRACE(c.line);
        wrong_form_does_nothing(c);
        // The world is rebuilt after the wrong form, so nothing it did can help the right form
        // pass.
        TearDown();
        SetUp();
        // Calling an empty std::function throws, so rows without preparation must be skipped here.
        if (c.before)
            c.before();
        run_command(c.line);
        c.check();
        // Ending on SetUp gives the next row a fresh world and, after the last row, leaves a live
        // one for the TearDown that gtest itself calls.
        TearDown();
        SetUp();
    }
}

TEST_F(CommandsTest, GridToggledTwiceThroughTheConsole)
{
    // This goes through the typed line with its slash, not straight to run_command. The two
    // spellings are one command, so the second toggle undoes the first, and both report.
    type_line("/grid");
    type_line("/GRID");
    EXPECT_FALSE(show_grid);
    EXPECT_EQ(message_count, 2);
}

TEST_F(CommandsTest, EmptyWordsCount)
{
    run_command("grid ");     // two words: "grid" and ""
    EXPECT_FALSE(show_grid);
    run_command("");
    EXPECT_EQ(message_count, 0);
}

TEST_F(CommandsTest, OverlongLinesAreRefusedWithAMessage)
{
    std::string many = "lv";
    // "lv" and 40 more words make 41, one over the limit.
    for (int i = 0; i < 40; i++)
        many += " x";
    run_command(many.c_str());
    EXPECT_EQ(last(), "That command is too long: at most 40 words of 79 characters.");
    clear_messages();
    std::string longword = "loadmap " + std::string(80, 'm');
    run_command(longword.c_str());
    EXPECT_EQ(last(), "That command is too long: at most 40 words of 79 characters.");
    clear_messages();
    // 79 characters is the longest word allowed. The loader's own error shows that the line got
    // past the length check.
    std::string fits = "loadmap " + std::string(79, 'm');
    run_command(fits.c_str());
    std::string said;
    for (const std::string &part : listed())
        said += part;   // the long line is split for the screen
    // rfind with position 0 looks for the text at the very start, so this is a prefix test.
    EXPECT_EQ(said.rfind("Unable to open " + std::string(79, 'm') + ".map for reading!", 0), 0u) << said;
}

TEST_F(CommandsTest, InvertedTileTable)
{
    // The two arrays are read in pairs. The table is not its own inverse: 1 becomes 26, but 26 may
    // become 0, and 11, 27 and 28 all become 21. Tiles 3, 42 and 59 stay as they are.
    const int before[] = {0, 1, 2, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 27, 28, 3, 42, 59};
    const int after[] = {26, 26, 20, 21, 18, 19, 17, 16, 15, 14, 12, 13, 2, 11, 23, 22, 25, 24, 21, 21, 3, 42, 59};
    for (size_t i = 0; i < sizeof before / sizeof before[0]; i++)
        EXPECT_EQ(inverted_tile(before[i]), after[i]) << before[i];
    // Seeding twice with the same value lets the test draw the number that inverted_tile is about
    // to draw: an even one gives tile 1, an odd one tile 0.
    sim_seed(3);
    int r = sim_rand();
    sim_seed(3);
    EXPECT_EQ(inverted_tile(26), r % 2 == 0 ? 1 : 0);
}

TEST_F(CommandsTest, InvertSwapsWaterAndLandOnly)
{
    terrain[0] = TERRAIN_WATER;
    map[0] = 0;
    terrain[1] = TERRAIN_SHORE;
    map[1] = 12;
    terrain[2] = TERRAIN_BLOCKED;
    map[2] = 42;
    invert_terrain();
    EXPECT_EQ(terrain[0], TERRAIN_LAND);
    EXPECT_EQ(map[0], 26);
    // A shore cell stays shore, but its picture is swapped, 12 for 18, so that water and land
    // change sides. Blocked cells keep both.
    EXPECT_EQ(terrain[1], TERRAIN_SHORE);
    EXPECT_EQ(map[1], 18);
    EXPECT_EQ(terrain[2], TERRAIN_BLOCKED);
    EXPECT_EQ(map[2], 42);
    // Cell 3 was not touched above, so it shows plain land from SetUp turning into water.
    EXPECT_EQ(terrain[3], TERRAIN_WATER);
}

TEST_F(CommandsTest, LoadpalMakesThePicturesPaletteCurrent)
{
    PALETTE pal;
    // A grey ramp from 0 to 63. Entry 1 would be black in it, so the red given to it below can be
    // recognised once the file is loaded.
    for (int i = 0; i < 256; i++)
        pal[i].r = pal[i].g = pal[i].b = i / 4;
    pal[1].r = 63;
    pal[1].g = 0;
    pal[1].b = 0;
    BITMAP *b = create_bitmap(4, 4);
    // create_bitmap leaves the pixels undefined, so they are cleared before they are saved.
    clear_bitmap(b);
    save_bitmap("pal.pcx", b, pal);
    destroy_bitmap(b);
    run_command("loadpal pal.pcx");
    PALETTE now;
    get_palette(now);
    EXPECT_EQ(now[1].r, 63);
    EXPECT_EQ(now[1].g, 0);
    EXPECT_EQ(message_count, 0);
}

// A tile datafile in memory: two 32 x 32 bitmaps and the end marker.
class LoadpicTest : public CommandsTest {
protected:
    // The fixture owns this array and the pictures in it; tile_datafile merely points here during
    // a test.
    DATAFILE tiles[3];
    void SetUp() override
    {
        CommandsTest::SetUp();
        memset(tiles, 0, sizeof tiles);
        for (int i = 0; i < 2; i++) {
            tiles[i].type = DAT_BITMAP;
            tiles[i].dat = create_bitmap(32, 32);
        }
        tiles[2].type = DAT_END;
        tile_datafile = tiles;
        tile_count = 2;
    }
    void TearDown() override
    {
        for (int i = 0; i < 2; i++) {
            // loadpic may have changed a slot's type, and a compiled sprite needs its own destroy
            // function, so the current type decides.
            if (tiles[i].type == DAT_BITMAP)
                destroy_bitmap(static_cast<BITMAP *>(tiles[i].dat));
            else if (tiles[i].type == DAT_C_SPRITE)
                destroy_compiled_sprite(static_cast<COMPILED_SPRITE *>(tiles[i].dat));
        }
        // The array dies with the fixture, so the global pointer is cleared before anything else
        // can follow it.
        tile_datafile = nullptr;
        tile_count = 0;
        CommandsTest::TearDown();
    }
    // Writes a picture of one solid colour to disk, for loadpic to read back by name.
    void picture(const char *name, int w, int h)
    {
        BITMAP *b = create_bitmap(w, h);
        clear_to_color(b, 5);
        PALETTE pal;
        get_palette(pal);
        save_bitmap(name, b, pal);
        destroy_bitmap(b);
    }
};

TEST_F(LoadpicTest, ReplacesTheTileUnderTheCraftWithACompiledSprite)
{
    picture("tile.pcx", 32, 32);
    map[cell_index(5, 6)] = 3;  // 3 mod 2: tile 1
    run_command("loadpic tile.pcx");
    EXPECT_EQ(tiles[1].type, DAT_C_SPRITE);
    EXPECT_NE(tiles[1].dat, nullptr);
    EXPECT_EQ(tiles[0].type, DAT_BITMAP);
    run_command("loadpic tile.pcx");    // a compiled sprite replaced in turn
    EXPECT_EQ(tiles[1].type, DAT_C_SPRITE);
}

TEST_F(LoadpicTest, WrongSizeOrMissingPictureChangesNothing)
{
    picture("big.pcx", 40, 32);
    map[cell_index(5, 6)] = 0;
    // Comparing the pointer as well as the type shows that the old picture was kept, not replaced
    // by another bitmap.
    void *before = tiles[0].dat;
    run_command("loadpic big.pcx");
    EXPECT_EQ(tiles[0].dat, before);
    EXPECT_EQ(tiles[0].type, DAT_BITMAP);
    EXPECT_EQ(last(), "A tile picture must be 32 x 32 pixels.");
    run_command("loadpic none.pcx");
    EXPECT_EQ(last(), "Couldn't load that file.");
    EXPECT_EQ(tiles[0].dat, before);
}

// Lines of random words and bytes, as a careless or hostile typist might
// enter them: nothing may crash, read or write out of bounds (the sanitizers
// watch), or leave the message list over its size.
TEST_F(CommandsTest, RandomCommandLinesAreHandledSafely)
{
    // The draw below uses rand() % 15, so that number must change with this list.
    static const char *const names[] = {"grid", "tt", "la", "numunits", "attack", "ping", "goto", "clone",
                                        "toss", "lv", "loadpal", "loadpic", "gfx_mode", "baseregen", "x"};
    srand(12345);
    for (int n = 0; n < 3000; n++) {
        std::string line = names[rand() % 15];
        // A line gets 0 to 5 further words of 0 to 11 characters, so empty words and doubled
        // spaces occur too.
        int words = rand() % 6;
        for (int w = 0; w < words; w++) {
            line += ' ';
            int len = rand() % 12;
            // One character in four is a digit, so that some words read as numbers. The others run
            // from 1 to 255, leaving out 0, which would end the line early at c_str().
            for (int i = 0; i < len; i++)
                line += (char)(rand() % 4 == 0 ? '0' + rand() % 10 : 1 + rand() % 255);
        }
        // About one line in fifty gets a run of up to 199 letters, enough to pass the limit of 79
        // characters a word.
        if (rand() % 50 == 0)
            line += std::string(rand() % 200, 'w');
        if (line.rfind("toss", 0) == 0 || line.rfind("lv", 0) == 0)
            continue;   // they build new maps: covered by their own tests
        run_command(line.c_str());
        ASSERT_LE(message_count, 20) << n;
    }
    EXPECT_GT(message_count, 0);
}

TEST_F(CommandsTest, RandomMessagesKeepTheListInShape)
{
    srand(777);
    // 640 - 128 = 512 pixels, the widest a message may be on the 640-pixel screen before it has to
    // be split.
    int limit = 640 - 640 / 5;
    for (int n = 0; n < 2000; n++) {
        std::string text;
        int len = rand() % 300;
        for (int i = 0; i < len; i++)
            text += rand() % 6 == 0 ? ' ' : (char)('a' + rand() % 26);
        // The clock moves 50 ms a message, so the list is tested while time passes and not at one
        // frozen moment.
        game_time = n * 50;
        msg_printf(rand() % 5, "%s", text.c_str());
        ASSERT_LE(message_count, 20) << n;
        int level4 = 0;
        for (ScreenMessage *m = messages; m; m = m->next) {
            level4 += m->level == 4;
            // The text is copied so that a space left at the end can be dropped before measuring,
            // without changing the message in the list.
            std::string s = m->text;
            if (!s.empty() && s.back() == ' ')
                s.pop_back();
            ASSERT_LE(text_length(font, s.c_str()), limit) << n << ": " << m->text;
        }
        // However many level 4 messages are sent, no more than one may be in the list at a time.
        ASSERT_LE(level4, 1) << n;
    }
    EXPECT_FALSE(splitting);
}

TEST_F(FrameTest, LoadmapIceLoadsIceMapAfterDestroyingAllUnits)
{
    ASSERT_EQ(resize_map_grids(24, 16), 0);
    for (int i = 0; i < 24 * 16; i++) {
        map[i] = 26;
        terrain[i] = TERRAIN_LAND;
    }
    // One water cell in a map of land, so the loaded map can be told from a blank one.
    map[cell_index(3, 4)] = 0;
    terrain[cell_index(3, 4)] = TERRAIN_WATER;
    char name[256] = "ice";
    ASSERT_EQ(save_map(name), 0);
    ASSERT_NE(file_text("ice.map"), "");
    // The size is changed after saving, so finding 24 x 16 again proves that the file was read.
    ASSERT_EQ(resize_map_grids(40, 40), 0);
    open_messages();
    player.tile_x = player.tile_y = 2;
    player.carried = unit_create(UNIT_TANK, 2, 2, 0, 0);
    unit_create(UNIT_TRUCK, 5, 5, 0, 1);
    run_command("loadmap ice");
    EXPECT_EQ(listed().front(), "All units have been destroyed.");
    EXPECT_EQ(units, nullptr);
    EXPECT_EQ(player.carried, nullptr);
    EXPECT_EQ(map_width, 24);
    EXPECT_EQ(map_height, 16);
    EXPECT_EQ(terrain[cell_index(3, 4)], TERRAIN_WATER);
    EXPECT_EQ(map[cell_index(3, 4)], 0);
    // This test uses FrameTest directly and sized the grids itself, so it also frees them.
    free_map_grids();
}
