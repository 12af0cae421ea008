// test_world_stamps.cpp -- stamps, picture import with its coast, and the world image.
#include "fixture.h"
#include "test_world_helpers.h"
#include "frame/platform.h"
#include "world/grid.h"
#include "world/stamps.h"
#include "world/tiles.h"
#include "world/random.h"
#include <cstring>
#include <map>
#include <sys/stat.h>

class WorldStamps : public GameTest {
protected:
    void SetUp() override
    {
        GameTest::SetUp();
        make_world(10, 10, TERRAIN_WATER, 0);
        set_stamp(1, 1, 0);
    }
    void TearDown() override { free_map_grids(); }
    // a w x h stamp whose cell (j, i) holds tile base + 10 i + j and terrain 2
    void set_stamp(int w, int h, int base)
    {
        stamp_w = w;
        stamp_h = h;
        for (int i = 0; i < STAMP_MAX; i++)
            for (int j = 0; j < STAMP_MAX; j++) {
                stamp_tiles[i][j] = (uint16_t)(base + 10 * i + j);
                stamp_terrain[i][j] = 0x1200 | TERRAIN_SHORE;   // only the low byte counts
            }
    }
};

TEST_F(WorldStamps, PaintingAtTheCornerSparesRowAndColumnZero)
{
    set_stamp(3, 3, 100);
    map_dirty = 0;
    stamp_at(0, 0);
    for (int y = 0; y < 10; y++)
        for (int x = 0; x < 10; x++) {
            bool painted = x >= 1 && x <= 2 && y >= 1 && y <= 2;
            ASSERT_EQ(map[cell_index(x, y)], painted ? 100 + 10 * y + x : 0) << x << "," << y;
            ASSERT_EQ(terrain[cell_index(x, y)], painted ? TERRAIN_SHORE : TERRAIN_WATER) << x << "," << y;
        }
    EXPECT_EQ(map_dirty, 1);
}

TEST_F(WorldStamps, PaintingOverTheFarEdgeWritesTheLastRowAndColumn)
{
    set_stamp(3, 3, 100);
    stamp_at(8, 8);
    EXPECT_EQ(map[cell_index(8, 8)], 100);
    EXPECT_EQ(map[cell_index(9, 9)], 111);
    EXPECT_EQ(map[cell_index(9, 8)], 101);
    EXPECT_EQ(map[cell_index(7, 7)], 0);
    map_dirty = 0;
    stamp_at(-50, -50);     // wholly outside: nothing written, still marked
    EXPECT_EQ(map_dirty, 1);
}

TEST_F(WorldStamps, FillTilesTheMapFromTheCorner)
{
    struct { int w, h; } sizes[] = {{1, 1}, {3, 2}, {4, 4}};
    for (auto s : sizes) {
        make_world(10, 10, TERRAIN_WATER, 999);
        set_stamp(s.w, s.h, 0);
        fill_map();
        for (int y = 0; y < 10; y++)
            for (int x = 0; x < 10; x++) {
                int want = x == 0 || y == 0 ? 999 : 10 * (y % s.h) + x % s.w;
                ASSERT_EQ(map[cell_index(x, y)], want) << s.w << "x" << s.h << " at " << x << "," << y;
            }
    }
}

TEST_F(WorldStamps, TossDrawsTheColumnFirst)
{
    make_world(40, 30);
    set_stamp(1, 1, 7);
    sim_seed(1);
    int x = sim_rand() % 40;
    int y = sim_rand() % 30;
    sim_seed(1);
    testing::internal::CaptureStdout();
    toss_stamps(1);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("Tossed 1 out of 1 requested."), std::string::npos);
    ASSERT_TRUE(x >= 1 && y >= 1);      // so the stamp is not on the protected row or column
    EXPECT_EQ(map[cell_index(x, y)], 7);
}

TEST_F(WorldStamps, TossedStampsNeverOverlapAndStopWhenFull)
{
    make_world(25, 25);
    set_stamp(10, 10, 1);
    testing::internal::CaptureStdout();
    toss_stamps(50);
    std::string out = testing::internal::GetCapturedStdout();
    int placed = -1, asked = -1;
    ASSERT_EQ(sscanf(out.c_str() + out.find("Tossed"), "Tossed %d out of %d requested.", &placed, &asked), 2) << out;
    EXPECT_EQ(asked, 50);
    EXPECT_GE(placed, 1);
    EXPECT_LT(placed, 50);
    // every painted cell names its place in its stamp; each stamp's visible
    // part must be whole, or a later stamp covered it
    std::map<std::pair<int, int>, int> origins;
    for (int y = 1; y < 25; y++)
        for (int x = 1; x < 25; x++) {
            int t = map[cell_index(x, y)];
            if (t == 0)
                continue;
            int i = (t - 1) / 10, j = (t - 1) % 10;
            origins[{x - j, y - i}]++;
        }
    EXPECT_LE((int)origins.size(), placed);
    for (auto &o : origins) {
        int ox = o.first.first, oy = o.first.second;
        for (int i = 0; i < 10; i++)
            for (int j = 0; j < 10; j++) {
                int x = ox + j, y = oy + i;
                if (x < 1 || y < 1 || x > 24 || y > 24)
                    continue;
                ASSERT_EQ(map[cell_index(x, y)], 1 + 10 * i + j) << "stamp at " << ox << "," << oy << " overlapped";
            }
    }
}

class WorldImport : public WorldStamps {
protected:
    ScratchDir *dir = nullptr;
    void SetUp() override
    {
        WorldStamps::SetUp();
        dir = new ScratchDir;
    }
    void TearDown() override
    {
        delete dir;
        WorldStamps::TearDown();
    }
    // a w x h picture of one value with rectangles of others: {x0, y0, x1, y1, value}
    static std::vector<std::vector<int>> picture(int w, int h, int fill, std::vector<std::vector<int>> boxes = {})
    {
        std::vector<std::vector<int>> p(h, std::vector<int>(w, fill));
        for (auto &b : boxes)
            for (int y = b[1]; y <= b[3]; y++)
                for (int x = b[0]; x <= b[2]; x++)
                    p[y][x] = b[4];
        return p;
    }
    int import(const std::vector<std::vector<int>> &pixels, int threshold, int passes = 0)
    {
        write_picture("pic.pcx", pixels);
        return import_picture("pic.pcx", threshold, passes);
    }
    int at(int x, int y) { return terrain[cell_index(x, y)]; }
    int tile(int x, int y) { return map[cell_index(x, y)]; }
};

TEST_F(WorldImport, MapTakesThePictureSizeAndItsBorder)
{
    ASSERT_EQ(import(picture(23, 17, 200), 1), 0);
    ASSERT_EQ(map_width, 23);
    ASSERT_EQ(map_height, 17);
    for (int y = 0; y < 17; y++)
        for (int x = 0; x < 23; x++) {
            bool edge = x == 0 || y == 0 || x == 22 || y == 16;
            ASSERT_EQ(at(x, y), edge ? TERRAIN_BLOCKED : TERRAIN_LAND) << x << "," << y;
            ASSERT_EQ(tile(x, y), 26);
        }
    EXPECT_EQ(map_dirty, 1);
}

TEST_F(WorldImport, NegativeThresholdMakesExactlyThatValueWater)
{
    // values 4 and 6 around a block of 5, and a block of 0
    ASSERT_EQ(import(picture(16, 16, 6, {{1, 1, 7, 14, 4}, {4, 4, 8, 8, 5}, {11, 3, 13, 6, 0}}), -5), 0);
    for (int y = 1; y < 15; y++)
        for (int x = 1; x < 15; x++) {
            bool five = x >= 4 && x <= 8 && y >= 4 && y <= 8;
            ASSERT_EQ(at(x, y) == TERRAIN_WATER, five) << x << "," << y;
        }
}

TEST_F(WorldImport, PositiveThresholdMakesValuesUpToItWater)
{
    ASSERT_EQ(import(picture(16, 16, 9, {{3, 3, 12, 12, 8}, {5, 5, 9, 9, 10}}), 8), 0);
    EXPECT_EQ(at(4, 4), TERRAIN_WATER);
    EXPECT_NE(at(7, 7), TERRAIN_WATER);
    EXPECT_NE(at(1, 1), TERRAIN_WATER);
}

// The game converts pictures loaded after start-up to the screen's depth with
// the mask colour kept; an imported picture must still read as its indices.
TEST_F(WorldImport, PictureImportsTheSameAtEveryDepth)
{
    auto pixels = picture(20, 14, 0, {{3, 3, 9, 9, 7}, {12, 2, 16, 11, 1}, {5, 5, 6, 6, 2}});
    std::vector<uint8_t> at8;
    for (int depth : {8, 15, 16, 24, 32}) {
        set_color_depth(depth);
        set_color_conversion(COLORCONV_TOTAL | COLORCONV_KEEP_TRANS);
        sim_seed(3);
        int r = import(pixels, 1);
        EXPECT_EQ(get_color_depth(), depth) << "the depth and conversion are put back";
        EXPECT_EQ(get_color_conversion(), COLORCONV_TOTAL | COLORCONV_KEEP_TRANS);
        set_color_depth(8);
        set_color_conversion(COLORCONV_TOTAL);
        ASSERT_EQ(r, 0) << depth;
        std::vector<uint8_t> got(terrain, terrain + 20 * 14);
        if (depth == 8)
            at8 = got;
        EXPECT_EQ(got, at8) << depth << " bits per pixel";
        EXPECT_EQ(at(1, 1), TERRAIN_WATER) << depth << ": index 0 is water, not the mask colour";
        EXPECT_NE(at(4, 4), TERRAIN_WATER) << depth;
    }
}

TEST_F(WorldImport, WaterTilesComeFromTheRandomParity)
{
    sim_seed(1);
    std::vector<int> want;
    for (int i = 0; i < 12 * 12; i++)
        want.push_back(sim_rand() % 2 == 0 ? 1 : 0);
    sim_seed(1);
    ASSERT_EQ(import(picture(12, 12, 0), 1), 0);
    int ones = 0;
    for (int i = 0; i < 144; i++) {
        ASSERT_EQ(map[i], want[i]) << i;
        ones += map[i];
    }
    EXPECT_GT(ones, 0);
    EXPECT_LT(ones, 144);
}

TEST_F(WorldImport, SinglePixelsVanish)
{
    ASSERT_EQ(import(picture(12, 12, 0, {{6, 6, 6, 6, 200}}), 1), 0);
    EXPECT_EQ(at(6, 6), TERRAIN_WATER);
    EXPECT_EQ(tile(6, 6), 0);
    ASSERT_EQ(import(picture(12, 12, 200, {{6, 6, 6, 6, 0}}), 1), 0);
    EXPECT_EQ(at(6, 6), TERRAIN_LAND);
    EXPECT_EQ(tile(6, 6), 26);
}

TEST_F(WorldImport, CoastPiecesFollowTheShoreTable)
{
    // water: the top rows and the left columns, and a 2 x 2 pond inside the land
    ASSERT_EQ(import(picture(16, 16, 200, {{0, 0, 15, 3, 0}, {0, 0, 3, 15, 0}, {8, 8, 9, 9, 0}}), 1), 0);
    struct { int x, y, terrain, tile; } want[] = {
        {4, 4, TERRAIN_SHORE, 14},      // water left and above
        {4, 6, TERRAIN_SHORE, 23},      // water only on the left
        {6, 4, TERRAIN_SHORE, 25},      // water only above
        {10, 10, TERRAIN_SHORE, 15},    // the pond only up and to the left
        {7, 7, TERRAIN_SHORE, 17},      // the pond down and to the right
        {10, 7, TERRAIN_SHORE, 13},     // the pond down and to the left
        {7, 10, TERRAIN_SHORE, 18},     // the pond up and to the right
        {8, 7, TERRAIN_SHORE, 24},      // above the pond: water below
        {7, 8, TERRAIN_SHORE, 22},      // left of the pond: water to the right
        {12, 12, TERRAIN_LAND, 26},     // no water near
        {8, 8, TERRAIN_WATER, -1},      // the pond stays
    };
    for (auto &w : want) {
        EXPECT_EQ(at(w.x, w.y), w.terrain) << w.x << "," << w.y;
        if (w.tile >= 0) {
            EXPECT_EQ(tile(w.x, w.y), w.tile) << w.x << "," << w.y;
        }
    }
}

TEST_F(WorldImport, AnIslandGetsItsCornersAndSides)
{
    // land rows and columns 4..9 in water, and a spit one cell wide to the left
    ASSERT_EQ(import(picture(16, 16, 0, {{4, 4, 9, 9, 200}, {1, 6, 3, 6, 200}}), 1), 0);
    struct { int x, y, tile; } want[] = {
        {4, 4, 14}, {9, 4, 19}, {9, 9, 16}, {4, 9, 12},     // the four corners
        {6, 4, 25}, {6, 9, 24}, {9, 6, 22}, {4, 7, 23},     // the four sides
        {2, 6, 25},         // the spit: water above and below, the upper row wins
        {1, 6, 25},         // its tip: the blocked border on its left counts as land
        {4, 5, 23},
        {4, 6, 13},         // where the spit joins: water only down and to the left
    };
    for (auto &w : want) {
        EXPECT_EQ(at(w.x, w.y), TERRAIN_SHORE) << w.x << "," << w.y;
        EXPECT_EQ(tile(w.x, w.y), w.tile) << w.x << "," << w.y;
    }
    EXPECT_EQ(at(6, 6), TERRAIN_LAND);
    EXPECT_EQ(tile(6, 6), 26);
}

TEST_F(WorldImport, SmoothingSpreadsASinglePixel)
{
    auto pic = picture(13, 13, 0, {{6, 6, 6, 6, 90}});
    ASSERT_EQ(import(pic, 9, 1), 0);    // 90 / 9 = 10 over the 3 x 3 block
    EXPECT_EQ(at(6, 6), TERRAIN_LAND);
    EXPECT_EQ(tile(6, 6), 26);
    EXPECT_EQ(tile(5, 5), 14);
    EXPECT_EQ(tile(7, 7), 16);
    EXPECT_EQ(at(4, 6), TERRAIN_WATER);
    ASSERT_EQ(import(pic, 9, 0), 0);    // unsmoothed it is a lone pixel
    EXPECT_EQ(at(6, 6), TERRAIN_WATER);
}

TEST_F(WorldImport, SmoothingCountsOutsidePixelsAsMinusOne)
{
    // a field of 9: the corner sums 4*9 - 5 = 31 (3), the edges 6*9 - 3 = 51 (5)
    ASSERT_EQ(import(picture(10, 10, 9), 4, 1), 0);
    // the border hides the edge cells' terrain, so look one cell in: all 9s stay land
    EXPECT_EQ(at(1, 1), TERRAIN_LAND);
    ASSERT_EQ(import(picture(10, 10, 9), 5, 1), 0);
    EXPECT_NE(at(1, 1), TERRAIN_WATER);
}

// The blur as it was first written: nine reads of each pixel into a second
// picture, copied back after each pass.
static void smooth_by_nine_reads(BITMAP *pic, int passes)
{
    BITMAP *work = create_bitmap_ex(bitmap_color_depth(pic), pic->w, pic->h);
    for (int p = 0; p < passes; p++) {
        for (int y = 0; y < pic->h; y++)
            for (int x = 0; x < pic->w; x++) {
                int sum = 0;
                for (int dy = -1; dy <= 1; dy++)
                    for (int dx = -1; dx <= 1; dx++)
                        sum += getpixel(pic, x + dx, y + dy);
                putpixel(work, x, y, sum / 9 < 0 ? 0 : sum / 9);
            }
        blit(work, pic, 0, 0, 0, 0, pic->w, pic->h);
    }
    destroy_bitmap(work);
}

// Each pixel is read once a pass: the picture comes out as the nine reads of
// each pixel made it, on pictures narrow, flat and square, at every count.
TEST_F(WorldImport, SmoothingReadsEachPixelOnceAndGivesTheSameValues)
{
    struct Case { int w, h, passes; } cases[] = {{1, 1, 1}, {1, 9, 3}, {9, 1, 2}, {5, 5, 1}, {37, 23, 1}, {37, 23, 7},
                                                 {64, 64, 30}, {23, 37, 255}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << ", " << c.passes << " passes");
        BITMAP *a = create_bitmap_ex(8, c.w, c.h), *b = create_bitmap_ex(8, c.w, c.h);
        uint32_t seed = (uint32_t)(c.w * 131 + c.h * 7 + c.passes);
        for (int y = 0; y < c.h; y++)
            for (int x = 0; x < c.w; x++) {
                seed = seed * 1664525u + 1013904223u;
                int v = (x * 3 + y) % 11 == 0 ? 0 : (int)(seed >> 24);    // some dark pits among the values
                putpixel(a, x, y, v);
                putpixel(b, x, y, v);
            }
        smooth_picture(a, c.passes);
        smooth_by_nine_reads(b, c.passes);
        int differ = 0;
        for (int y = 0; y < c.h; y++)
            for (int x = 0; x < c.w; x++)
                differ += getpixel(a, x, y) != getpixel(b, x, y);
        EXPECT_EQ(differ, 0);
        destroy_bitmap(a);
        destroy_bitmap(b);
    }
}

// The game waits while a picture is smoothed: the passes times the pixels are
// bounded (255 passes of a 4096 x 4096 picture froze it for minutes).
TEST_F(WorldImport, SmoothingAsksNoMoreThanItsShareOfWork)
{
    struct Case { int w, h, passes; bool taken; } cases[] = {
        {1024, 1024, 64, true}, {1024, 1024, 65, false}, {4096, 16, 255, true}, {2048, 2048, 17, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << ", " << c.passes << " passes");
        BITMAP *b = create_bitmap_ex(8, c.w, c.h);
        clear_to_color(b, 200);
        PALETTE pal;
        get_palette(pal);
        ASSERT_EQ(save_pcx("big.pcx", b, pal), 0);
        destroy_bitmap(b);
        testing::internal::CaptureStdout();
        BITMAP *pic = check_import_picture("big.pcx", c.passes);
        std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(pic != nullptr, c.taken) << out;
        char most[120];
        snprintf(most, sizeof most, "Error: a picture of %dx%d pixels takes at most %d smoothing passes.", c.w, c.h,
                 (1 << 26) / (c.w * c.h));
        EXPECT_EQ(out.find(most) != std::string::npos, !c.taken) << out;
        if (pic)
            destroy_bitmap(pic);
    }
}

TEST_F(WorldImport, UnusablePicturesLeaveTheWorld)
{
    uint16_t *old_map = map;
    testing::internal::CaptureStdout();
    EXPECT_EQ(import_picture("nothere.pcx", 1, 0), 1);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("Unable to load nothere.pcx!"), std::string::npos);
    testing::internal::CaptureStdout();
    EXPECT_EQ(import(picture(4, 30, 0), 1), 1);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("pic.pcx is 4x30 pixels"), std::string::npos);
    EXPECT_EQ(map, old_map);
    EXPECT_EQ(map_width, 10);
}

class WorldImage : public WorldImport {};

TEST_F(WorldImage, WholeWorldIsOnePictureOfItsTiles)
{
    TestTiles tiles(3);
    make_world(100, 100);
    for (int i = 0; i < 10000; i++)
        map[i] = (uint16_t)(i % 7);     // wraps modulo the three tiles
    render_world();
    PALETTE pal;
    BITMAP *b = load_bitmap("world.pcx", pal);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->w, 3200);
    EXPECT_EQ(b->h, 3200);
    for (int y = 0; y < 100; y += 9)
        for (int x = 0; x < 100; x += 7) {
            int want = cell_index(x, y) % 7 % 3 + 1;
            ASSERT_EQ(getpixel(b, 32 * x + 5, 32 * y + 30), want) << x << "," << y;
        }
    destroy_bitmap(b);
}

// A PCX picture's width and height are 16-bit fields: 2047 cells (65,504
// pixels) fit, 2048 (65,536) do not, and the world is not written then.
TEST_F(WorldImage, AWorldWiderOrTallerThanAPcxHoldsIsRefused)
{
    TestTiles tiles(3);
    struct Case { int w, h; bool saved; } cases[] = {{2047, 5, true}, {2048, 5, false}, {5, 2048, false}, {5, 2047, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " cells");
        unlink("world.pcx");
        make_world(c.w, c.h);
        testing::internal::CaptureStdout();
        render_world();
        std::string out = testing::internal::GetCapturedStdout();
        char refused[160];
        snprintf(refused, sizeof refused, "The world is %dx%d pixels, more than a PCX picture holds (65535 each way): "
                 "world.pcx was not written.", 32 * c.w, 32 * c.h);
        EXPECT_EQ(out.find(refused) != std::string::npos, !c.saved) << out;
        EXPECT_EQ(out.find("Saved the world as world.pcx") != std::string::npos, c.saved) << out;
        PALETTE pal;
        BITMAP *b = load_bitmap("world.pcx", pal);
        EXPECT_EQ(b != nullptr, c.saved);
        if (b) {
            EXPECT_EQ(b->w, 32 * c.w);
            EXPECT_EQ(b->h, 32 * c.h);
            destroy_bitmap(b);
        }
    }
}

TEST_F(WorldImage, TooLargeAWorldIsNotAttempted)
{
    make_world(4096, 4096);
    unsigned rested = test_seam.rested_ms;
    testing::internal::CaptureStdout();
    render_world();
    EXPECT_NE(testing::internal::GetCapturedStdout().find("Couldn't allocate 17179869184 bytes!"), std::string::npos);
    EXPECT_EQ(test_seam.rested_ms, rested + 2000);
    struct stat st;
    EXPECT_NE(stat("world.pcx", &st), 0);
}
