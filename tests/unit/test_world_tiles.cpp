// test_world_tiles.cpp -- tile and frill datafiles, palettes, remapping and picture drawing.
#include "fixture.h"
#include "test_world_helpers.h"
#include "frame/game.h"
#include "frame/settings.h"
#include "gui/editor.h"
#include "world/tiles.h"
#include <cstring>

// Fixture for the tile tests. Each test works in a scratch directory of its own: it writes small
// datafiles there with make_tile_datafile, loads them through load(), then checks the globals the
// loader leaves behind, such as tile_datafile, tile_count and tileset_name, along with the text it
// printed. Those globals outlive a test, so TearDown unloads both datafiles, clears the name and
// goes back to 8 bits before the directory object is deleted.
class WorldTiles : public GameTest {
protected:
    ScratchDir *dir = nullptr;
    void SetUp() override
    {
        GameTest::SetUp();
        dir = new ScratchDir;
        // Loading a large tile set changes the sheet layout, so it starts from 8, 8, 8 here; the
        // tests that expect tilearea[0] to be 8 depend on it.
        set_tile_sheet_layout(8, 8, 8);
    }
    void TearDown() override
    {
        unload_tile_datafile();
        unload_frill_gfx();
        tileset_name[0] = 0;
        set_color_depth(8);
        delete dir;
    }
    // Loads a tile datafile and returns what was printed meanwhile. The capture is opened and
    // closed in here, so a test must not have one of its own running when it calls this.
    std::string load(const char *name)
    {
        testing::internal::CaptureStdout();
        load_tile_datafile(name);
        return testing::internal::GetCapturedStdout();
    }
};

static bool has(const std::string &out, const std::string &text) { return out.find(text) != std::string::npos; }

TEST_F(WorldTiles, NameWithoutExtensionFindsTheDatafile)
{
    ASSERT_EQ(make_tile_datafile("set.dat", 5, true), 0);
    std::string out = load("set");
    EXPECT_STREQ(tileset_name, "set.dat");
    EXPECT_EQ(tile_count, 5);
    ASSERT_NE(tile_datafile, nullptr);
    EXPECT_TRUE(has(out, "Color depth is 8bpp")) << out;
    EXPECT_TRUE(has(out, "Loaded tile datafile set.dat, remapped 0 bitmaps")) << out;
    EXPECT_EQ(tilearea[0], 8);      // few tiles: the small sheet stays
}

TEST_F(WorldTiles, AnimationNameReplacesTheLastExtension)
{
    // Only a dot after the last slash counts as an extension. "a.b.dat" keeps "a.b." and gets
    // "ani", while "dir.d/noext" has its only dot in the directory part, so "ani" is appended
    // whole, without a dot.
    const char *cases[][2] = {
        {"set.dat", "set.ani"}, {"a.b.dat", "a.b.ani"}, {"noext", "noextani"},
        {"dir.d/noext", "dir.d/noextani"}, {"dir.d/t.dat", "dir.d/t.ani"},
    };
    for (auto &c : cases) {
        char out[256];
        animation_name(c[0], out, sizeof out);
        EXPECT_STREQ(out, c[1]) << c[0];
    }
}

TEST_F(WorldTiles, TileCountStopsAtThePalette)
{
    // The last argument puts the palette ahead of the tiles, so the count ends at 0 although three
    // tiles were written. With no palette in none.dat, the count runs through all 3.
    ASSERT_EQ(make_tile_datafile("first.dat", 3, true, true), 0);
    load("first.dat");
    EXPECT_EQ(tile_count, 0);
    ASSERT_EQ(make_tile_datafile("none.dat", 3, false), 0);
    std::string out = load("none.dat");
    EXPECT_EQ(tile_count, 3);
    EXPECT_TRUE(has(out, "Error: Loaded tile datafile none.dat, but it didn't have a palette")) << out;
    EXPECT_NE(tile_datafile, nullptr);      // still used for its tiles
}

TEST_F(WorldTiles, MissingTileDatafileKeepsTheOldOneAndItsName)
{
    ASSERT_EQ(make_tile_datafile("good.dat", 2, true), 0);
    load("good.dat");
    // Kept to compare the pointer itself: a failed load must neither release nor replace the set
    // in use.
    DATAFILE *before = tile_datafile;
    std::string out = load("nothere");
    EXPECT_TRUE(has(out, "Error: Unable to open tile datafile nothere.dat")) << out;
    EXPECT_EQ(tile_datafile, before);
    EXPECT_STREQ(tileset_name, "good.dat") << "a later save still names the tile set";
    // This file exists but has the wrong contents, so it gets past opening and fails later, with
    // "load" instead of "open" in the message.
    FILE *f = fopen("junk.dat", "w");
    fputs("not a datafile", f);
    fclose(f);
    out = load("junk.dat");
    EXPECT_TRUE(has(out, "Error: Unable to load tile datafile junk.dat")) << out;
    EXPECT_EQ(tile_datafile, before);
    EXPECT_STREQ(tileset_name, "good.dat");
}

TEST_F(WorldTiles, MoreThanFiftyTilesSwitchTheSheet)
{
    // 50 is the last count that leaves the sheet alone and 51 the first that switches it, so the
    // two loads pin the limit from both sides.
    ASSERT_EQ(make_tile_datafile("fifty.dat", 50, true), 0);
    load("fifty.dat");
    EXPECT_EQ(tilearea[0], 8);
    ASSERT_EQ(make_tile_datafile("more.dat", 51, true), 0);
    load("more.dat");
    EXPECT_EQ(tile_count, 51);
    EXPECT_EQ(tilearea[0], 16);
    EXPECT_EQ(tilearea[1], 28);
    EXPECT_EQ(tilestride, 16);
}

TEST_F(WorldTiles, EightBitRemapsTheOtherDatafilesAndCountsThem)
{
    TestTiles main_set(3);                      // borrowed as main_datafile
    tile_datafile = nullptr;                    // the test owns these pictures
    tile_count = 0;
    ASSERT_EQ(make_tile_datafile("pal.dat", 2, true), 0);
    load("pal.dat");                            // makes its palette current
    DATAFILE *old_main = main_datafile;
    // Swapped in only for the second load, so the 3 remapped bitmaps are the ones in main_set. The
    // old pointer goes back before main_set is destroyed, or the global would be left pointing at
    // dead objects.
    main_datafile = main_set.objects;
    std::string out = load("pal.dat");          // the same palette again: onto itself
    main_datafile = old_main;
    EXPECT_TRUE(has(out, "remapped 3 bitmaps")) << out;
    for (int i = 0; i < 3; i++)
        EXPECT_EQ(getpixel(static_cast<BITMAP *>(main_set.objects[i].dat), 4, 4), i + 1);
}

TEST_F(WorldTiles, OutsideEightBitNothingIsRemapped)
{
    ASSERT_EQ(make_tile_datafile("deep.dat", 2, true), 0);
    set_color_depth(16);
    std::string out = load("deep.dat");
    EXPECT_TRUE(has(out, "Color depth is 16bpp")) << out;
    EXPECT_TRUE(has(out, "remapped 0 bitmaps")) << out;
    ASSERT_NE(tile_datafile, nullptr);
    EXPECT_EQ(bitmap_color_depth(static_cast<BITMAP *>(tile_datafile[0].dat)), 16);
}

TEST_F(WorldTiles, RemapTakesTheNearestAndTheLowestOnATie)
{
    PALETTE from, to;
    // The low six bits of the index give red and the top two give green in steps of 16, so 20 is
    // (20, 0, 0) and 70 is (6, 16, 0). No two entries agree, and every component stays within the
    // palette's 0 to 63.
    for (int i = 0; i < 256; i++) {    // every entry a different colour
        from[i].r = (unsigned char)(i & 63);
        from[i].g = (unsigned char)((i >> 6) * 16);
        from[i].b = 0;
        to[i] = from[i];
    }
    to[10] = to[20];                        // the colour of 20 twice
    BITMAP *b = create_bitmap_ex(8, 4, 1);
    putpixel(b, 0, 0, 20);
    putpixel(b, 1, 0, 10);
    putpixel(b, 2, 0, 7);
    putpixel(b, 3, 0, 20);
    // Each pixel has to be mapped once from its old value. Here 20 becomes 10 and 10 becomes 9, so
    // replacing the values one after another in place could carry a former 20 on to 9.
    remap_bitmap(b, from, to);
    EXPECT_EQ(getpixel(b, 0, 0), 10);       // 10 and 20 match exactly: the lower wins
    EXPECT_EQ(getpixel(b, 1, 0), 9);        // old 10's colour is gone: 9 and 11 are as near, 9 first
    EXPECT_EQ(getpixel(b, 2, 0), 7);
    EXPECT_EQ(getpixel(b, 3, 0), 10);
    destroy_bitmap(b);
}

TEST_F(WorldTiles, ReplaceColorChangesOnlyThatValue)
{
    BITMAP *b = create_bitmap_ex(8, 3, 2);
    clear_to_color(b, 5);
    putpixel(b, 1, 1, 6);
    replace_color(b, 5, 9);
    EXPECT_EQ(getpixel(b, 0, 0), 9);
    EXPECT_EQ(getpixel(b, 2, 1), 9);
    EXPECT_EQ(getpixel(b, 1, 1), 6);
    destroy_bitmap(b);
}

TEST_F(WorldTiles, ClippedSpriteDrawsBothPictureKinds)
{
    BITMAP *page = create_bitmap(704, 544);
    clear_to_color(page, 50);
    BITMAP *pic = create_bitmap(8, 8);
    clear_to_color(pic, 0);                 // transparent
    putpixel(pic, 2, 3, 7);
    // Compiled as linear, not planar, because the page is a memory bitmap. The type in the
    // DATAFILE entry is what tells draw_sprite_clipped which kind of picture it holds.
    COMPILED_SPRITE *cs = get_compiled_sprite(pic, 0);
    DATAFILE bmp_obj = {pic, DAT_BITMAP, 0, nullptr};
    DATAFILE cs_obj = {cs, DAT_XC_SPRITE, 0, nullptr};
    draw_sprite_clipped(page, &bmp_obj, 100, 100);
    EXPECT_EQ(getpixel(page, 102, 103), 7);
    EXPECT_EQ(getpixel(page, 100, 100), 50);
    draw_sprite_clipped(page, &cs_obj, 200, 100);
    EXPECT_EQ(getpixel(page, 202, 103), 7);
    EXPECT_EQ(getpixel(page, 200, 100), 50);
    draw_sprite_clipped(page, &bmp_obj, -1, 10);    // negative: nothing
    draw_sprite_clipped(page, &cs_obj, 10, -1);
    EXPECT_EQ(getpixel(page, 1, 12), 50);
    draw_sprite_clipped(page, &bmp_obj, 700, 540);  // touching the page: drawn and clipped
    // Compiled sprites do not clip: at x 700 an 8 pixel wide one would run to 707 on a page that
    // ends at 703. The pixel checked next is where its one solid dot would have landed.
    draw_sprite_clipped(page, &cs_obj, 700, 300);   // a compiled one must fit: skipped
    EXPECT_EQ(getpixel(page, 702, 303), 50);
    // The two DATAFILE entries only borrow the pictures, so the sprite and the bitmap are each
    // destroyed by hand.
    destroy_compiled_sprite(cs);
    destroy_bitmap(pic);
    destroy_bitmap(page);
}

TEST_F(WorldTiles, TilesWrapAndNothingIsDrawnWithoutTiles)
{
    BITMAP *page = create_bitmap(64, 32);
    clear_to_color(page, 200);
    draw_tile(page, 5, 0, 0);               // no tiles at all
    EXPECT_EQ(getpixel(page, 5, 5), 200);
    {
        TestTiles tiles(64);
        draw_tile(page, 70, 0, 0);          // 70 mod 64 = tile 6, colour 7
        EXPECT_EQ(getpixel(page, 5, 5), 7);
        draw_tile(page, 0xffff, 32, 0);     // read unsigned: 65535 mod 64 = 63
        EXPECT_EQ(getpixel(page, 40, 5), 64);
    }
    {
        // A count of 0 cannot be used for the wrap, since the remainder would divide by zero. The
        // page is refilled first so that a leftover from the block above cannot be mistaken for
        // drawing.
        TestTiles empty(0);
        clear_to_color(page, 200);
        draw_tile(page, 3, 0, 0);
        EXPECT_EQ(getpixel(page, 5, 5), 200);
    }
    destroy_bitmap(page);
}

TEST_F(WorldTiles, CompiledSpriteTileIsDrawnAsOne)
{
    for (int type : {DAT_C_SPRITE, DAT_XC_SPRITE}) {   // what loadpic stores, and the planar kind
        TestTiles tiles(2);
        BITMAP *pic = static_cast<BITMAP *>(tiles.objects[1].dat);
        // The hole must be made before compiling, because the sprite is built from the pixels as
        // they are at that moment.
        putpixel(pic, 0, 0, 0);                 // a hole: compiled sprites are masked
        tiles.objects[1].dat = get_compiled_sprite(pic, 0);
        tiles.objects[1].type = type;
        destroy_bitmap(pic);
        BITMAP *page = create_bitmap(32, 32);
        clear_to_color(page, 99);
        // 3 mod 2 picks tile 1, the compiled one, whose colour is 2. The hole at its corner lets
        // the page's 99 show through.
        draw_tile(page, 3, 0, 0);
        EXPECT_EQ(getpixel(page, 10, 10), 2);
        EXPECT_EQ(getpixel(page, 0, 0), 99);
        destroy_bitmap(page);
    }
}

TEST_F(WorldTiles, DepthConversionKeepsPicturesAndMasksColourZero)
{
    TestTiles set(2);
    tile_datafile = nullptr;
    tile_count = 0;
    BITMAP *b = static_cast<BITMAP *>(set.objects[0].dat);
    putpixel(b, 3, 3, 0);
    BITMAP *s = static_cast<BITMAP *>(set.objects[1].dat);
    set.objects[1].dat = get_compiled_sprite(s, 0);
    set.objects[1].type = DAT_XC_SPRITE;
    destroy_bitmap(s);
    PALETTE pal;
    for (int i = 0; i < 256; i++)
        pal[i].r = pal[i].g = pal[i].b = (unsigned char)(i % 64);
    // Going from 8 to 16 bits looks each index up in the current palette, so a known grey ramp is
    // set first. Index 1 turns into a dark grey, which differs from the mask colour.
    set_palette(pal);
    // The target depth is taken from the settings; this test never calls set_color_depth.
    settings.color_depth = 16;
    convert_datafile_depth(set.objects);
    // Read from the object again, because a bitmap of another depth is a new one; b is stale after
    // the conversion.
    BITMAP *now = static_cast<BITMAP *>(set.objects[0].dat);
    EXPECT_EQ(bitmap_color_depth(now), 16);
    EXPECT_EQ(getpixel(now, 3, 3), bitmap_mask_color(now));
    EXPECT_NE(getpixel(now, 4, 4), bitmap_mask_color(now));
    COMPILED_SPRITE *cs = static_cast<COMPILED_SPRITE *>(set.objects[1].dat);
    EXPECT_EQ(cs->color_depth, 16);
    EXPECT_EQ(cs->w, 32);
}

TEST_F(WorldTiles, FrillGraphicsCountTheirPicturesOnly)
{
    // The file holds a palette besides its six pictures, and the count expected below leaves it
    // out.
    ASSERT_EQ(make_tile_datafile("frill.dat", 6, true), 0);
    testing::internal::CaptureStdout();
    load_frill_gfx("frill.dat");
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(has(out, "Loaded frill gfx datafile frill.dat")) << out;
    EXPECT_EQ(frill_gfx_count, 6);
    testing::internal::CaptureStdout();
    // Unlike the tile datafile, a failed frill load does not keep the earlier set: the pointer
    // becomes null and the count 0.
    load_frill_gfx("gone.dat");
    out = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(has(out, "Error: Unable to open frill gfx datafile gone.dat")) << out;
    EXPECT_EQ(frill_gfx, nullptr);
    EXPECT_EQ(frill_gfx_count, 0);
}
