// test_combat_effects.cpp -- explosions, animation cycles and radar pulses.
#include "test_combat_world.h"
#include <algorithm>
#include <cstdio>
#include <unistd.h>

// Checks explosions, picture animation and the radar pulses of the mini-map by setting the clocks
// by hand and calling the update functions pass by pass. Explosions step with tick_count, while
// animation cycles and pulses compare game_time with the time of their last step or start.
// Animation tests write a small text file, read it against a made-up datafile and watch the
// picture pointers rotate inside that datafile. The fixture owns those datafiles and a temporary
// directory; the cycle table and the reload flags are global, so they are reset around each test.
class Effects : public CombatWorld {
protected:
    // mkdtemp writes the final name over the X's in place, so this has to be a writable array.
    char dir[64];
    char old_cwd[1024];
    // Each datafile made by fake_datafile, kept here so that TearDown can free it even when a test
    // stops early.
    std::vector<DATAFILE *> fakes;

    void SetUp() override
    {
        CombatWorld::SetUp();
        memset(anim_cycles, 0, sizeof anim_cycles);
        anim_count = 0;
        // With the flag at 0, animate_cycles goes straight to rotating pictures; at 1 it would
        // spend the first pass reading frill.ani. Tests of that first pass set it themselves.
        anim_reload = 0;
        // Makes the next pulses_update build its pulses from the bases, dropping those already
        // there.
        pulses_pending = 1;
        frill_gfx = nullptr;
        snprintf(dir, sizeof dir, "/tmp/zcombatXXXXXX");
        ASSERT_NE(mkdtemp(dir), nullptr);
        ASSERT_NE(getcwd(old_cwd, sizeof old_cwd), nullptr);
    }

    void TearDown() override
    {
        // Goes back first, because some tests move into the temporary directory that is removed
        // next.
        if (chdir(old_cwd) != 0)
            ADD_FAILURE() << "cannot go back to " << old_cwd;
        std::string cmd = std::string("rm -rf ") + dir;
        if (system(cmd.c_str()) != 0)
            ADD_FAILURE() << "cannot remove " << dir;
        for (DATAFILE *d : fakes) {
            // Animation only swaps pointers between entries of one datafile, so walking to the end
            // marker still meets each picture once. Pictures need destroy_bitmap; the palette came
            // from calloc and goes to free.
            for (int i = 0; d[i].type != DAT_END; i++) {
                if (d[i].type == DAT_BITMAP)
                    destroy_bitmap((BITMAP *)d[i].dat);
                else
                    free(d[i].dat);
            }
            delete[] d;
        }
        frill_gfx = nullptr;
        // The cycles hold pointers to the datafiles just deleted, so they are wiped before another
        // test can step them.
        memset(anim_cycles, 0, sizeof anim_cycles);
        anim_count = 0;
        anim_reload = 1;
        CombatWorld::TearDown();
    }

    // a datafile of n pictures, then a palette when asked, then the end
    DATAFILE *fake_datafile(int n, bool palette)
    {
        // Two entries more than the pictures: one for an optional palette and one for the end
        // marker that loops stop at.
        DATAFILE *d = new DATAFILE[n + 2];
        int i = 0;
        for (; i < n; i++) {
            d[i].type = DAT_BITMAP;
            // Each picture is its own allocation, so its pointer serves as its identity when tests
            // look for what moved where.
            d[i].dat = create_bitmap(4 + i, 4);
            d[i].size = 0;
            d[i].prop = nullptr;
        }
        if (palette) {
            d[i].type = DAT_PALETTE;
            d[i].dat = calloc(1, sizeof(PALETTE));
            d[i].size = sizeof(PALETTE);
            d[i].prop = nullptr;
            i++;
        }
        d[i].type = DAT_END;
        d[i].dat = nullptr;
        d[i].prop = nullptr;
        fakes.push_back(d);
        return d;
    }

    // Returns the full path for tests that pass it on; tests that change into the directory rely
    // on the bare name instead.
    std::string write_file(const char *name, const std::string &text)
    {
        std::string path = std::string(dir) + "/" + name;
        FILE *f = fopen(path.c_str(), "w");
        fputs(text.c_str(), f);
        fclose(f);
        return path;
    }

    // Without an argument it counts all cycles, with one only those that belong to that datafile.
    int cycles_in_use(DATAFILE *d = nullptr)
    {
        int n = 0;
        for (auto &a : anim_cycles)
            if (a.in_use && (!d || a.datafile == d))
                n++;
        return n;
    }

    int pulse_count() { int n = 0; for (RadarPulse *p = pulses; p; p = p->next) n++; return n; }
};

// Offsets are carried into whole tiles of 32 pixels. Tile 3 with 40 pixels becomes tile 4 with 8;
// tile 4 with -2 becomes tile 3 with 30, so the remainder is never negative.
TEST_F(Effects, FrillsStartWhereTheyAreSentNormalised)
{
    tick_count = 7;
    frill_start(FRILL_SMALL, 3, 4, 40, -2);
    frill_start(FRILL_BIG, 5, 5, 0, 0);
    ASSERT_EQ(frill_count, 2);
    EXPECT_EQ(frills[0].tile_x, 4);
    EXPECT_EQ(frills[0].pix_x, 8);
    EXPECT_EQ(frills[0].tile_y, 3);
    EXPECT_EQ(frills[0].pix_y, 30);
    EXPECT_EQ(frills[0].frames, 7);
    EXPECT_EQ(frills[1].frames, 9);
    EXPECT_EQ(frills[0].tick, 7u);
    EXPECT_EQ(frills[0].frame, 0);
}

// A frill has as many ticks to live as it has frames: the small one shows frames 0 to 6 and is
// freed on tick 7, the big one shows 0 to 8 and is freed on tick 9.
TEST_F(Effects, FrillsAdvanceOneFramePerTickAndEnd)
{
    frill_start(FRILL_SMALL, 3, 3, 0, 0);
    frill_start(FRILL_BIG, 3, 3, 0, 0);
    frills_advance();
    EXPECT_EQ(frills[0].frame, 0);      // the same tick: no change
    for (int t = 1; t <= 6; t++) {
        tick_count = t;
        frills_advance();
        // The second call falls in the same tick and must change nothing, so the speed does not
        // depend on how often the game draws.
        frills_advance();
    }
    EXPECT_EQ(frills[0].frame, 6);
    EXPECT_EQ(frills[0].kind, FRILL_SMALL);
    tick_count = 7;
    frills_advance();
    EXPECT_EQ(frills[0].kind, FRILL_FREE);
    EXPECT_EQ(frills[1].frame, 7);
    tick_count = 8;
    frills_advance();
    tick_count = 9;
    frills_advance();
    EXPECT_EQ(frills[1].kind, FRILL_FREE);
    EXPECT_EQ(frill_count, 2);          // the high-water mark stays
}

TEST_F(Effects, AFullFrillTableDropsNewExplosions)
{
    for (int i = 0; i < FRILL_SLOTS + 5; i++)
        frill_start(FRILL_SMALL, 3, 3, i % 32, 0);
    EXPECT_EQ(frill_count, FRILL_SLOTS);
    EXPECT_EQ(frills_in_use(), FRILL_SLOTS);
    // Two holes are made so that the test can tell which is filled: the search runs from the start
    // and takes 12 before 30.
    frills[12].kind = FRILL_FREE;
    frills[30].kind = FRILL_FREE;
    frill_start(FRILL_BIG, 9, 9, 0, 0);
    EXPECT_EQ(frills[12].kind, FRILL_BIG);
    EXPECT_EQ(frills[30].kind, FRILL_FREE);
}

// Lines that start with #, / or ; and lines with fewer than two numbers are passed over. The other
// three fill the slots in file order: first picture, number of pictures, delay.
TEST_F(Effects, AnimationFileFormat)
{
    DATAFILE *d = fake_datafile(6, true);
    // Slot 1 is where the line without a delay ends up, so 777 shows whether the old value is
    // really kept.
    anim_cycles[1].delay = 777;
    std::string path = write_file("tiles.ani",
        "# 1 2 300\n"           // 1 comment, even with numbers
        "/ 1 2 300\n"           // 2
        "; 1 2 300\n"           // 3
        "\n"                    // 4 too short
        "7\n"                   // 5 too short
        "0 3 100\n"             // 6 a cycle
        "4 2\n"                 // 7 no delay: the slot's own stays
        "5 1 50\n");            // 8 one picture
    diagnostics = true;
    std::string out = said([&] { EXPECT_EQ(read_animations(path.c_str(), d), 0); });
    diagnostics = false;
    EXPECT_NE(out.find("3 animations read from " + path), std::string::npos) << out;
    ASSERT_EQ(cycles_in_use(d), 3);
    EXPECT_EQ(anim_count, 3);
    EXPECT_EQ(anim_cycles[0].first, 0);
    EXPECT_EQ(anim_cycles[0].count, 3);
    EXPECT_EQ(anim_cycles[0].delay, 100);
    EXPECT_EQ(anim_cycles[1].first, 4);
    EXPECT_EQ(anim_cycles[1].count, 2);
    EXPECT_EQ(anim_cycles[1].delay, 777);
    EXPECT_EQ(anim_cycles[2].count, 1);
}

// A cycle may use objects 0 to 5 only. "4 2" ends at 5 and "0 6" covers exactly 0 to 5, so both
// pass, whereas "5 2" reaches object 6, the palette.
TEST_F(Effects, LinesPastTheDatafileOrOverItsPaletteAreRefused)
{
    DATAFILE *d = fake_datafile(6, true);   // objects 0..5 pictures, 6 the palette
    // In the fifth line first plus count is more than an int can hold; a sum that wrapped to a
    // negative number would look as if it were in range.
    std::string path = write_file("bad.ani",
        "4 2 100\n"             // 1 fine
        "5 3 100\n"             // 2 objects 5..7: 7 does not exist
        "5 2 100\n"             // 3 would move the palette
        "-1 2 100\n"            // 4 before the first object
        "2 2147483647 10\n"     // 5 far past the end
        "0 6 100\n");           // 6 fine: every picture, not the palette
    std::string out = said([&] { read_animations(path.c_str(), d); });
    EXPECT_EQ(cycles_in_use(d), 2);
    for (int line : {2, 3, 4, 5}) {
        std::string want = path + ", line " + std::to_string(line) + ":";
        EXPECT_NE(out.find(want), std::string::npos) << want << "\n" << out;
    }
    EXPECT_NE(out.find("would move the palette"), std::string::npos);
    EXPECT_EQ(out.find("line 1:"), std::string::npos);
    EXPECT_EQ(out.find("line 6:"), std::string::npos);
    void *palette = d[6].dat;
    // Steps of 1000 are well past both delays of 100, so the two accepted cycles move on every
    // pass and would carry the palette along if they touched it.
    for (int t = 1; t <= 20; t++) {
        game_time = t * 1000;
        animate_cycles();
    }
    EXPECT_EQ(d[6].type, DAT_PALETTE);
    EXPECT_EQ(d[6].dat, palette);
}

TEST_F(Effects, MissingAndOverfullAnimationFiles)
{
    DATAFILE *d = fake_datafile(3, false);
    std::string out = said([&] { EXPECT_EQ(read_animations("/nonexistent/x.ani", d), 1); });
    EXPECT_NE(out.find("Warning: No animation definitions for /nonexistent/x.ani"), std::string::npos);
    std::string text;
    // Three lines more than there are slots: the table fills up and the rest brings a warning, not
    // a write past its end.
    for (int i = 0; i < ANIM_SLOTS + 3; i++)
        text += "0 3 100\n";
    std::string path = write_file("many.ani", text);
    out = said([&] { read_animations(path.c_str(), d); });
    EXPECT_EQ(cycles_in_use(), ANIM_SLOTS);
    EXPECT_NE(out.find("Warning: Max # of animations (50) exceeded in " + path), std::string::npos) << out;
}

TEST_F(Effects, OverlongLinesAreCutAndTheirRestDropped)
{
    DATAFILE *d = fake_datafile(4, false);
    // The 400 spaces push "1 2 3" beyond what is kept of the line. If the rest were read as a new
    // line it would become a third cycle and take slot 1.
    std::string path = write_file("long.ani", "0 2 100" + std::string(400, ' ') + "1 2 3\n2 2 50\n");
    read_animations(path.c_str(), d);
    EXPECT_EQ(cycles_in_use(d), 2);     // the tail of the long line is no cycle of its own
    EXPECT_EQ(anim_cycles[1].first, 2);
}

TEST_F(Effects, CyclesRotatePicturesAfterTheirDelay)
{
    DATAFILE *d = fake_datafile(5, true);
    void *orig[5];
    for (int i = 0; i < 5; i++)
        orig[i] = d[i].dat;
    std::string path = write_file("t.ani", "1 3 100\n4 1 10\n");
    // Set before the read, because a cycle's first delay runs from the time at which it was read.
    game_time = 1000;
    read_animations(path.c_str(), d);
    game_time = 1100;
    animate_cycles();
    EXPECT_EQ(d[1].dat, orig[1]);       // exactly the delay is not past it
    game_time = 1101;
    animate_cycles();
    EXPECT_EQ(d[0].dat, orig[0]);
    // Each entry takes the picture of the next one and the last takes the first: 1, 2, 3 now show
    // 2, 3, 1.
    EXPECT_EQ(d[1].dat, orig[2]);
    EXPECT_EQ(d[2].dat, orig[3]);
    EXPECT_EQ(d[3].dat, orig[1]);
    EXPECT_EQ(d[4].dat, orig[4]);       // a cycle of one never changes
    game_time = 1150;
    animate_cycles();
    EXPECT_EQ(d[1].dat, orig[2]);       // its last step was at 1101
    for (int t = 2; t <= 3; t++) {
        // Gives 1303 and 1404, each more than 100 after the step before. With the step at 1101
        // that makes three in all.
        game_time = 1101 + t * 101;
        animate_cycles();
    }
    for (int i = 0; i < 5; i++)
        EXPECT_EQ(d[i].dat, orig[i]);   // three steps bring a cycle of three round
    EXPECT_EQ(d[5].type, DAT_PALETTE);
}

TEST_F(Effects, FirstPassReadsTheFrillCycles)
{
    DATAFILE *f = fake_datafile(4, true);
    frill_gfx = f;
    write_file("frill.ani", "0 4 200\n");
    // animate_cycles looks for frill.ani in the current directory, so the test has to move there
    // first.
    ASSERT_EQ(chdir(dir), 0);
    void *first = f[0].dat;
    anim_reload = 1;
    game_time = 5000;
    animate_cycles();
    EXPECT_EQ(anim_reload, 0);
    EXPECT_EQ(cycles_in_use(f), 1);
    EXPECT_EQ(f[0].dat, first);         // nothing else that pass
    // 201 after the read, just past the delay of 200.
    game_time = 5201;
    animate_cycles();
    EXPECT_NE(f[0].dat, first);
}

// Both sets share one table. Reading the frill cycles must take the next free slot and not start
// again from slot 0, where the tile set's cycle is.
TEST_F(Effects, FrillCyclesReadAfterTheTileSetKeepItsCycles)
{
    // start-up loads the tile set with its cycles first; the first pass reads frill.ani
    DATAFILE *f = fake_datafile(4, true), *t = fake_datafile(4, true);
    frill_gfx = f;
    std::string ta = write_file("t.ani", "0 4 100\n");
    write_file("frill.ani", "1 2 100\n");
    read_animations(ta.c_str(), t);
    ASSERT_EQ(chdir(dir), 0);
    anim_reload = 1;
    animate_cycles();
    EXPECT_EQ(cycles_in_use(t), 1);
    EXPECT_EQ(cycles_in_use(f), 1);
    EXPECT_EQ(anim_cycles[1].first, 1);
}

// Reading a new tile set drops the cycles of the tile set before it, whose datafile may be gone by
// then, but leaves those of the datafile in frill_gfx.
TEST_F(Effects, ASecondTileSetKeepsTheFrillCycles)
{
    DATAFILE *f = fake_datafile(4, true), *t1 = fake_datafile(4, true), *t2 = fake_datafile(4, true);
    frill_gfx = f;
    std::string fa = write_file("frill.ani", "0 2 100\n2 2 100\n");
    std::string ta = write_file("t1.ani", "0 4 100\n");
    std::string tb = write_file("t2.ani", "1 3 100\n");
    read_animations(fa.c_str(), f);
    read_animations(ta.c_str(), t1);
    EXPECT_EQ(cycles_in_use(t1), 1);
    read_animations(tb.c_str(), t2);
    EXPECT_EQ(cycles_in_use(f), 2);
    EXPECT_EQ(cycles_in_use(t1), 0);
    EXPECT_EQ(cycles_in_use(t2), 1);
    std::string missing = std::string(dir) + "/none.ani";
    read_animations(missing.c_str(), t1);   // even a tile set without cycles drops the old ones
    EXPECT_EQ(cycles_in_use(t2), 0);
    EXPECT_EQ(cycles_in_use(f), 2);
    // With the tile sets' cycles already dropped, these two are the last, so the table must end up
    // empty.
    drop_cycles_of(f);
    EXPECT_EQ(cycles_in_use(), 0);
}

// the built datafiles, cycled for a while, still unload cleanly (the sanitizer watches)
TEST_F(Effects, BuiltDatafilesUnloadExactlyWhatTheyLoadedAfterCycling)
{
    const char *pairs[][2] = {{"tiles.dat", "tiles.ani"}, {"frill.dat", "frill.ani"}};
    int tried = 0;
    for (auto &p : pairs) {
        std::string dat = std::string(ZARVEL_DATA_DIR) + "/" + p[0];
        std::string ani = std::string(ZARVEL_DATA_DIR) + "/" + p[1];
        if (!exists(dat.c_str()) || !exists(ani.c_str()))
            continue;
        DATAFILE *d = load_datafile(dat.c_str());
        ASSERT_NE(d, nullptr) << dat;
        tried++;
        std::vector<void *> before;
        // The addresses are noted before and after. Rotation changes their order but must neither
        // lose nor double one, as either would make the unload leak a picture or free it twice.
        for (int i = 0; d[i].type != DAT_END; i++)
            before.push_back(d[i].dat);
        read_animations(ani.c_str(), d);
        EXPECT_GT(cycles_in_use(d), 0) << ani;
        for (int t = 1; t <= 200; t++) {
            game_time = t * 97;
            animate_cycles();
        }
        std::vector<void *> after;
        for (int i = 0; d[i].type != DAT_END; i++)
            after.push_back(d[i].dat);
        // Sorting both lists takes the order out of the comparison.
        std::sort(before.begin(), before.end());
        std::sort(after.begin(), after.end());
        EXPECT_EQ(before, after);
        // Done before the unload, so that no cycle is left pointing into freed memory.
        drop_cycles_of(d);
        unload_datafile(d);
    }
    if (!tried)
        GTEST_SKIP() << "no built tile or frill datafiles in " << ZARVEL_DATA_DIR;
}

// Adds a home base and a mini-base of the player's and a mini-base of player 1, with the clock at
// 1000, so that pulses made by the first update have a known centre and start time. The home base
// is placed after player.id is set, because that is when it becomes player.home_base.
class Pulses : public Effects {
protected:
    MainBase *home = nullptr;
    void SetUp() override
    {
        Effects::SetUp();
        player.id = 0;
        home = place_mainbase(10, 10, 0);      // centre (12, 12)
        place_minibase(25, 25, 0);             // centre (26, 26)
        place_minibase(30, 3, 1);              // somebody else's
        game_time = 1000;
    }
    int radar(int x, int y) { return getpixel(minimap_radar, x, y); }
};

TEST_F(Pulses, FirstMiniMapFrameMakesPulsesForOurBases)
{
    // Left over from before: the first update has to free it, which is the "- 48" in the tally
    // below.
    RadarPulse *stale = pulse_add(0, 100, 10, 5, 1, 1, nullptr);
    (void)stale;
    long tally = alloc_tally;
    pulses_update();
    EXPECT_EQ(pulses_pending, 0);
    ASSERT_EQ(pulse_count(), 2);
    EXPECT_EQ(alloc_tally, tally - 48 + 2 * 48);
    // Pulses are added at the head of the list, the base's first, so the mini-base's comes out in
    // front.
    RadarPulse *mini = pulses, *base = pulses->next;
    EXPECT_EQ(base->tile_x, 12);
    EXPECT_EQ(base->tile_y, 12);
    EXPECT_EQ(base->period_ms, 4000u);
    EXPECT_EQ(base->step_ms, 80u);
    EXPECT_EQ(base->rings, 24);
    EXPECT_EQ(mini->tile_x, 26);
    EXPECT_EQ(mini->step_ms, 100u);
    EXPECT_EQ(mini->rings, 14);
    EXPECT_EQ(base->start, 1000u);
    EXPECT_EQ(base->active, 0);
}

TEST_F(Pulses, RingsAppearOnePeriodAfterTheFirstFrame)
{
    // One flat colour makes a swept point easy to tell from the 0 of an untouched one.
    clear_to_color(minimap_terrain, 194);
    pulses_update();
    // The pulse was made at 1000 with a period of 4000, so even 5000 is still too early; the
    // comparison is "greater than".
    for (uint32_t t : {2000u, 4000u, 5000u}) {
        game_time = t;
        pulses_update();
    }
    RadarPulse *base = pulses->next;
    EXPECT_EQ(base->active, 0);
    for (int i = 0; i < map_width * map_height; i++)
        ASSERT_EQ(radar(i % map_width, i / map_width), 0);
    game_time = 5001;
    pulses_update();
    EXPECT_EQ(base->active, 1);
    EXPECT_EQ(base->ring, 0);
    // 401 after the start, divided by 80 for each ring, gives ring 5.
    game_time = 5001 + 5 * 80 + 1;
    pulses_update();
    EXPECT_EQ(base->ring, 5);
    EXPECT_EQ(radar(12 + 5, 12), 194);
    EXPECT_EQ(radar(12, 12 - 5), 194);
    // Checked at 7 and not at 6, because a ring's points are drawn a second time one cell to the
    // right.
    EXPECT_EQ(radar(12 + 7, 12), 0);
}

// A ring copies the mark where there is one and the terrain elsewhere, so marks appear on the
// radar only after a ring has gone over them.
TEST_F(Pulses, SweepCopiesMarksOverTerrainAndOnlyWhereARingPassed)
{
    clear_to_color(minimap_terrain, 194);
    putpixel(minimap_marks, 12 + 5, 12, 105);      // on the base's ring 5
    putpixel(minimap_marks, 12 - 5, 12, 105);      // and on its west side
    putpixel(minimap_marks, 2, 38, 105);           // outside every ring
    putpixel(minimap_marks, 12 + 23, 12, 105);     // past the base's last ring
    pulses_update();
    game_time = 5001;
    pulses_update();
    RadarPulse *base = pulses->next;
    // Steps of 37 are shorter than a ring's 80, so the rings come one at a time. The loop covers
    // 3200, longer than the 24 * 80 = 1920 of a whole sweep but shorter than the 4000 until the
    // next.
    for (uint32_t t = 5001; t < 5001 + 40 * 80; t += 37) {
        game_time = t;
        pulses_update();
    }
    EXPECT_EQ(base->active, 0);
    EXPECT_EQ(base->ring, 24);
    EXPECT_EQ(radar(12 + 5, 12), 105);
    EXPECT_EQ(radar(12 - 4, 12), 105);             // each point is also drawn one to the right
    EXPECT_EQ(radar(12 + 21, 12), 194);            // the last radius swept is 21
    EXPECT_EQ(radar(12 + 22, 12), 194);            // (the right-hand twin of radius 21)
    // There is a mark here, at (35, 12), so the 0 means that no ring came this far.
    EXPECT_EQ(radar(12 + 23, 12), 0);
    EXPECT_EQ(radar(2, 38), 0);
    EXPECT_EQ(radar(26 + 11, 26), 194);            // the mini-base's last radius is 11
    EXPECT_EQ(radar(26, 26 + 13), 0);
}

// The period counts from the start of a pulse and not from its end: one begun at 5001 and finished
// by about 6921 returns just after 9001.
TEST_F(Pulses, APulseWaitsAPeriodFromTheStartOfTheLast)
{
    pulses_update();
    RadarPulse *base = pulses->next;
    game_time = 5001;
    pulses_update();
    game_time = 5001 + 24 * 80 + 200;
    // The clock stands still over these calls, so the pulse ends and further calls must not start
    // it again.
    for (int i = 0; i < 4; i++)
        pulses_update();
    EXPECT_EQ(base->active, 0);
    game_time = 5001 + 4000;
    pulses_update();
    EXPECT_EQ(base->active, 0);
    game_time = 5001 + 4001;
    pulses_update();
    EXPECT_EQ(base->active, 1);
}

// The base with owner 0 is still on the map; its pulse depends on player.home_base and not on the
// owner. The 14 rings show that the one left is the mini-base's.
TEST_F(Pulses, WithoutAHomeOnlyOurMiniBasesPulse)
{
    player.home_base = nullptr;
    pulses_update();
    EXPECT_EQ(pulse_count(), 1);
    EXPECT_EQ(pulses->rings, 14);
}

TEST_F(Pulses, APulseFollowsItsUnitAndStaysWhereItDied)
{
    // Were this still set, the update would throw away the pulse made by hand below.
    pulses_pending = 0;
    Unit *u = add_unit(UNIT_TANK, 30, 30, 0);
    // Period 100, 10 for each ring, 8 rings, at tile (0, 0). That tile is deliberately far from
    // the unit, so a ring around (30, 30) can only come from following it.
    RadarPulse *p = pulse_add(0, 100, 10, 8, 0, 0, u);
    clear_to_color(minimap_terrain, 194);
    game_time = 1101;
    pulses_update();
    // 25 after the start at 10 for each ring gives ring 2, hence the point at (32, 30).
    game_time = 1101 + 25;
    pulses_update();
    EXPECT_EQ(p->ring, 2);
    EXPECT_EQ(radar(32, 30), 194);
    EXPECT_EQ(radar(2, 0), 0);
    // Copies the unit's place into the pulse and then drops the pointer, so the pulse can go on
    // after the unit is freed.
    forget_pulse_unit(u);
    EXPECT_EQ(p->follow, nullptr);
    EXPECT_EQ(p->tile_x, 30);
    EXPECT_EQ(p->tile_y, 30);
}

TEST_F(Pulses, SweepsNeverWriteOutsideTheImages)
{
    pulses_pending = 0;
    clear_to_color(minimap_terrain, 194);
    // Up to 100 rings around (1, 1) run far over all four edges of a 40 x 40 image, so points
    // outside it have to be skipped one by one.
    pulse_add(0, 0, 1, 100, 1, 1, nullptr);     // a big ring from a corner cell
    game_time = 1001;
    pulses_update();
    // One late update has to catch up on all the rings since 1001; the points at distances 20 and
    // 38 show that it draws those in between too.
    game_time = 1200;
    pulses_update();
    EXPECT_EQ(radar(1 + 20, 1), 194);
    EXPECT_EQ(radar(39, 1), 194);
}
