// test_perf_frame.cpp -- the frame's fast drawing leaves the very pixels of
// Allegro's own calls: tile copies, sprites and text one by one at every
// clipping edge, and whole frames of the game on the default map.
#include "fixture.h"
#include "test_world_helpers.h"
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>
#include "frame/clocks.h"
#include "frame/game.h"
#include "frame/mainloop.h"
#include "frame/messages.h"
#include "frame/platform.h"
#include "frame/settings.h"
#include "frame/startup.h"
#include "gui/windows.h"
#include "net/packets.h"
#include "sim/bases.h"
#include "sim/craft.h"
#include "sim/effects.h"
#include "sim/pathfind.h"
#include "sim/projectiles.h"
#include "sim/units.h"
#include "sim/start.h"
#include "view/fastdraw.h"
#include "view/hud.h"
#include "view/mapview.h"
#include "world/grid.h"
#include "world/tiles.h"

namespace {

std::vector<uint8_t> pixels_of(BITMAP *b)
{
    std::vector<uint8_t> out;
    // Bytes per pixel are the depth rounded up to whole bytes: 8 bits give 1, 16 bits give 2. Rows
    // are gathered through their line pointers, so nothing is assumed about how they lie in
    // memory.
    int row = b->w * ((bitmap_color_depth(b) + 7) / 8);
    for (int y = 0; y < b->h; y++)
        out.insert(out.end(), b->line[y], b->line[y] + row);
    return out;
}

// "" when the pages are the same, else where and how much they differ
std::string difference(const std::vector<uint8_t> &got, const std::vector<uint8_t> &want, int w)
{
    if (got.size() != want.size())
        return "pages of different sizes";
    // The size itself stands for "none found yet", as no index can reach it.
    size_t first = got.size(), count = 0;
    for (size_t i = 0; i < got.size(); i++)
        if (got[i] != want[i]) {
            count++;
            if (first == got.size())
                first = i;
        }
    if (!count)
        return "";
    char text[160];
    // The index is split into column and row by the page's width: at one byte per pixel on a page
    // 200 wide, index 1234 reads as (34, 6).
    snprintf(text, sizeof text, "%zu pixels differ, the first at (%d, %d): %d instead of %d", count,
             static_cast<int>(first % w), static_cast<int>(first / w), got[first], want[first]);
    return text;
}

// a bitmap of random colours, a quarter of them 0 (the sprites' mask colour)
BITMAP *noise(int w, int h, unsigned seed)
{
    // Seeding here makes the picture depend only on its size and seed, so a failure can be
    // repeated.
    srand(seed);
    BITMAP *b = create_bitmap_ex(8, w, h);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++)
            b->line[y][x] = static_cast<uint8_t>(rand() % 4 == 0 ? 0 : 1 + rand() % 255);
    return b;
}

// Two pages start with the same noise and the same clip rectangle. Each test draws on one with
// Allegro's calls and on the other with the fast ones, then compares whole pages, so a pixel
// written outside the clip rectangle shows up as well as a wrong one inside.
class FastDraw : public GameTest {
protected:
    BITMAP *plain = nullptr, *fast = nullptr;

    void SetUp() override
    {
        GameTest::SetUp();
        plain = noise(200, 120, 7);
        fast = create_bitmap_ex(8, 200, 120);
        // Copied before the clip rectangles are set; afterwards the blit would leave out the
        // border of the page, and the two would differ from the start.
        blit(plain, fast, 0, 0, 0, 0, 200, 120);
        set_clip_rect(plain, 10, 6, 180, 100);
        set_clip_rect(fast, 10, 6, 180, 100);
        // With the flag set Allegro would draw both pages, and the comparison would prove nothing
        // about the fast code.
        plain_drawing = false;
    }
    void TearDown() override
    {
        destroy_bitmap(plain);
        destroy_bitmap(fast);
        forget_text_runs();
        plain_drawing = false;
    }
};

// places around the clip rectangle (10, 6) - (180, 100) and beyond the bitmap
const int xs[] = {-40, -31, -1, 0, 5, 9, 10, 11, 90, 149, 150, 170, 180, 181, 199, 230};
// For a picture 32 high, 69 puts its last row on the clip's last row (69 + 31 = 100) and 70 is the
// first place that cuts one off. The columns do the same with 149 and 150 against 180.
const int ys[] = {-40, -31, -1, 0, 5, 6, 7, 50, 69, 70, 95, 100, 101, 119, 150};

} // namespace

TEST_F(FastDraw, TileCopiesAreBlits)
{
    BITMAP *tile = noise(32, 32, 3), *narrow = noise(20, 12, 4);
    for (int x : xs)
        for (int y : ys) {
            blit(tile, plain, 0, 0, x, y, 32, 32);
            // copy_block takes no source position: it has to match a blit from the picture's top
            // left corner.
            copy_block(tile, fast, x, y, 32, 32);
            blit(narrow, plain, 0, 0, x + 3, y, 32, 32);     // asks for more than the picture has
            copy_block(narrow, fast, x + 3, y, 32, 32);
        }
    EXPECT_EQ(difference(pixels_of(fast), pixels_of(plain), 200), "");
    destroy_bitmap(tile);
    destroy_bitmap(narrow);
}

TEST_F(FastDraw, SpritesAreDrawSprite)
{
    // The second sprite has an odd width, and its shift by -7 and +2 moves its cuts away from
    // those of the first: at x = 10 it starts at 3 and loses seven columns on the left.
    BITMAP *small = noise(32, 32, 5), *wide = noise(57, 23, 6);
    for (int x : xs)
        for (int y : ys) {
            draw_sprite(plain, small, x, y);
            put_sprite(fast, small, x, y);
            draw_sprite(plain, wide, x - 7, y + 2);
            put_sprite(fast, wide, x - 7, y + 2);
        }
    EXPECT_EQ(difference(pixels_of(fast), pixels_of(plain), 200), "");
    destroy_bitmap(small);
    destroy_bitmap(wide);
}

TEST_F(FastDraw, TextIsTextout)
{
    // The lines include an empty one, a single letter and bytes outside printable ASCII.
    const char *lines[] = {"Loaded islands.map by the cartographer", "", "x", "FPS: 00",
                           "Wrong \xff\x01 bytes ~{}|", "0123456789 !@#$%^&*()"};
    int colour = 0;
    for (int round = 0; round < 2; round++)         // the second round draws from the cache
        for (int x : xs)
            for (int y : ys)
                for (const char *s : lines) {
                    // 37 shares no factor with 256, so the steps pass through every colour before
                    // repeating. A round makes 16 * 15 * 6 = 1440 draws, which leaves each draw of
                    // the second round 32 colours on from its twin in the first: cached text must
                    // not keep its old colour.
                    colour = (colour + 37) % 256;
                    // Doubling x spreads the starts from -140 to 400, so long lines are cut on the
                    // left, on the right or missed altogether. Background -1 leaves the noise
                    // between the letters.
                    textout_ex(plain, font, s, x * 2 - 60, y, colour, -1);
                    text_out(fast, font, s, x * 2 - 60, y, colour);
                }
    EXPECT_EQ(difference(pixels_of(fast), pixels_of(plain), 200), "");
}

// The page copied where it changed leaves on the screen what a whole copy
// would, and converts only the rows that differ: none when nothing did, one
// copy for rows close together, the page's margin left out, cut to a screen
// smaller than the page; a 16-bit page as well.
TEST_F(FastDraw, ChangesCopiedAreTheWholeCopy)
{
    struct Spot { int x, y; };
    struct Case { std::vector<Spot> changed; int rows; int screen_w, screen_h; const char *what; };
    // The second field is the number of rows copy_changes must report. Changes in rows 10 and 14
    // are bridged, giving 10 to 14, five rows; rows 10 and 60 stay apart and give two. On the 120
    // by 80 screen the spot at (159, 99) falls away and leaves one.
    const Case cases[] = {
        {{}, 0, 160, 100, "nothing changed"},
        {{{0, 0}}, 1, 160, 100, "the first pixel"},
        {{{159, 99}}, 1, 160, 100, "the last pixel"},
        {{{3, 10}, {150, 14}}, 5, 160, 100, "two rows near: one copy from the first to the last"},
        {{{3, 10}, {150, 60}}, 2, 160, 100, "two rows far apart: two copies"},
        {{{40, 50}, {159, 99}}, 1, 120, 80, "a change beyond a smaller screen is not on it"},
    };
    for (int depth : {8, 16})
        for (const Case &c : cases) {
            SCOPED_TRACE(testing::Message() << depth << " bits: " << c.what);
            // The page is 32 pixels wider and higher than the 160 by 100 part that is shown, which
            // starts at (32, 32).
            BITMAP *page = create_bitmap_ex(depth, 192, 132), *shown = create_bitmap_ex(depth, c.screen_w, c.screen_h);
            BITMAP *whole = create_bitmap_ex(depth, c.screen_w, c.screen_h), *pattern = noise(192, 132, 11);
            blit(pattern, page, 0, 0, 0, 0, 192, 132);   // 8-bit noise, converted to the depth
            // The screen starts out holding the page as it was, so the spots changed next are the
            // only differences to find.
            blit(page, shown, 32, 32, 0, 0, 160, 100);
            for (const Spot &p : c.changed)
                putpixel(page, 32 + p.x, 32 + p.y, getpixel(page, 32 + p.x, 32 + p.y) ^ 0x55);
            // The reference is a whole copy taken after the changes; blit cuts it to the smaller
            // screen by itself.
            blit(page, whole, 32, 32, 0, 0, 160, 100);
            EXPECT_EQ(copy_changes(page, 32, 32, shown, 160, 100), c.rows);
            EXPECT_EQ(difference(pixels_of(shown), pixels_of(whole), c.screen_w), "");
            // The first call left the screen equal to the page, so a second finds no rows. On the
            // smaller screen this also shows that the change beyond its edge is not reported again
            // and again.
            EXPECT_EQ(copy_changes(page, 32, 32, shown, 160, 100), 0) << "copied once";
            for (BITMAP *b : {page, shown, whole, pattern})
                destroy_bitmap(b);
        }
}

// Without a clip rectangle, on other depths, or with plain_drawing set,
// Allegro draws: the same pixels again.
TEST_F(FastDraw, OtherBitmapsAreLeftToAllegro)
{
    // With clipping off Allegro does not guard the bitmap's edges, so everything below has to fit:
    // the furthest sprite starts at (101, 81) and ends at (132, 112), inside 200 by 120.
    set_clip_state(plain, FALSE);
    set_clip_state(fast, FALSE);
    BITMAP *tile = noise(32, 32, 8);
    for (int x : {0, 50, 100})
        for (int y : {0, 40, 80}) {
            blit(tile, plain, 0, 0, x, y, 32, 32);
            copy_block(tile, fast, x, y, 32, 32);
            draw_sprite(plain, tile, x + 1, y + 1);
            put_sprite(fast, tile, x + 1, y + 1);
            textout_ex(plain, font, "unclipped", x, y, 9, -1);
            text_out(fast, font, "unclipped", x, y, 9);
        }
    EXPECT_EQ(difference(pixels_of(fast), pixels_of(plain), 200), "");
    BITMAP *deep_plain = create_bitmap_ex(16, 64, 64), *deep_fast = create_bitmap_ex(16, 64, 64);
    clear_to_color(deep_plain, 0x1234);
    clear_to_color(deep_fast, 0x1234);
    textout_ex(deep_plain, font, "deep", 3, 3, 0x7777, -1);
    text_out(deep_fast, font, "deep", 3, 3, 0x7777);
    // A row is 64 pixels of two bytes, 128 in all. Rows 3 and 6 both run through the text, which
    // starts at row 3.
    EXPECT_EQ(memcmp(deep_plain->line[3], deep_fast->line[3], 128), 0);
    EXPECT_EQ(memcmp(deep_plain->line[6], deep_fast->line[6], 128), 0);
    destroy_bitmap(deep_plain);
    destroy_bitmap(deep_fast);
    destroy_bitmap(tile);
}

// ---- whole frames of the game

namespace {

// Sets up enough of the game, without a window, to draw real frames from its datafiles. Where
// these are missing, SetUp returns early with ready still false and the test skips itself;
// TearDown therefore has to cope with a setup that stopped halfway.
class FrameDraw : public GameTest {
protected:
    std::string old_cwd;
    bool ready = false;

    void SetUp() override
    {
        GameTest::SetUp();
        char cwd[1024];
        old_cwd = getcwd(cwd, sizeof cwd) ? cwd : ".";
        // The file names below are relative, so the change of directory must come first.
        if (chdir(ZARVEL_DATA_DIR) != 0)
            return;
        main_datafile = load_datafile("zarvel2.dat");
        ship_datafile = load_datafile("ships.dat");
        if (!main_datafile || !ship_datafile || access("islands.map", R_OK) != 0 || access("frill.dat", R_OK) != 0)
            return;
        ship_count = 1;
        settings.sound = false;
        settings.screen_w = 640;
        settings.screen_h = 480;
        settings.virtual_w = 704;
        settings.virtual_h = 544;
        platform_headless(640, 480);
        // The page has 32 rows more than the virtual height. The clip rectangle ends at row 543,
        // which keeps clipped drawing out of them.
        draw_page = create_bitmap(settings.virtual_w, settings.virtual_h + 32);
        clear_bitmap(draw_page);
        set_clip_rect(draw_page, 0, 0, settings.virtual_w - 1, settings.virtual_h - 1);
        start_path_finder();
        resize_map_grids(100, 100);
        clear_projectiles();
        start_messages();
        log_enabled = false;
        load_default_map();
        load_frill_gfx("frill.dat");
        player_reset();
        settings.num_units = 60;
        place_random_units();
        close_all_windows();
        init_gui();
        ready = draw_page && map && tile_datafile;
    }
    void TearDown() override
    {
        destroy_all_units();
        free_all_bases();
        close_all_windows();
        clear_projectiles();
        if (draw_page)
            destroy_bitmap(draw_page);
        // The page and the datafiles are globals that outlive the fixture, so their pointers are
        // cleared once freed.
        draw_page = nullptr;
        if (main_datafile)
            unload_datafile(main_datafile);
        if (ship_datafile)
            unload_datafile(ship_datafile);
        main_datafile = ship_datafile = nullptr;
        unload_tile_datafile();
        unload_frill_gfx();
        forget_text_runs();
        plain_drawing = false;
        // The working directory belongs to the whole process; left changed, it would mislead later
        // tests that use relative paths.
        if (chdir(old_cwd.c_str()) != 0)
            perror(old_cwd.c_str());
    }

    // Draws the present scene by one of the two ways and returns a copy of the page, since the
    // next call draws over it.
    std::vector<uint8_t> frame(bool plain)
    {
        plain_drawing = plain;
        // A fixed ground colour keeps the last frame from showing through: a spot that one way
        // fails to paint then differs instead of passing on old pixels.
        clear_to_color(draw_page, 77);
        draw_frame();
        draw_hud();
        plain_drawing = false;
        return pixels_of(draw_page);
    }
};

} // namespace

TEST_F(FrameDraw, FramesAreTheFramesOfAllegrosOwnCalls)
{
    if (!ready)
        GTEST_SKIP() << "the built datafiles and islands.map are not in " << ZARVEL_DATA_DIR;
    // shots, explosions, a peer and more messages among the units
    for (int i = 0; i < 40; i++)
        fire_projectile(1.0f, i % 2 ? KIND_SHELL : KIND_MISSILE, 255, TARGET_NONE, nullptr,
                        player.tile_x - 8 + i % 16, player.tile_y - 6 + i / 4, i % 32, (i * 7) % 32, i * 13);
    // Twelve effects in a row, from six tiles left of the craft to five right of it, the two kinds
    // in turn.
    for (int i = 0; i < 12; i++)
        frill_start(i % 2 ? FRILL_SMALL : FRILL_BIG, player.tile_x - 6 + i, player.tile_y + 2, 10, 10);
    frill_start(FRILL_BIG, player.tile_x, player.tile_y - 2, 4, 4);        // two in one cell
    frill_start(FRILL_SMALL, player.tile_x, player.tile_y - 2, 8, 6);
    for (Unit *u = units; u; u = u->next) {
        // Halving gives neighbouring numbers the same cell: uid 46 and 47 both get k = 23, so five
        // tiles left of the craft and three below. Their pixel offsets still differ, (2, 26) and
        // (9, 5), so the two overlap only in part.
        int k = u->uid % 1000 / 2;                       // crowded around the craft, two to a cell
        u->tile_x = player.tile_x - 9 + k % 19;
        u->tile_y = player.tile_y - 7 + k % 13;
        u->pix_x = u->uid * 7 % 32;
        u->pix_y = u->uid * 11 % 32;
        // Health runs from one to four quarters of the maximum, by the uid's remainder: uid 46
        // leaves 2 and gets three quarters.
        u->health = u->max_health * (u->uid % 4 + 1) / 4;
    }
    peer_count = 2;
    // Copying the player gives the peer a complete craft; moved two tiles to the right, it is not
    // hidden under the player's own.
    peer_table[1] = player;
    peer_table[1].active = 1;
    peer_table[1].tile_x = player.tile_x + 2;
    snprintf(peer_table[1].name, sizeof peer_table[1].name, "%s", "Visitor");
    msg_printf(MSG_CHAT, "<Visitor> over here");
    msg_printf(MSG_KILL, "A kill message, long enough to run into the right-hand side of the page and on");
    struct Place { int dx, dy, px, py; } places[] = {
        {0, 0, 15, 15}, {3, 2, 1, 30}, {-20, -20, 0, 0}, {200, 200, 31, 31}, {7, -3, 13, 22}};
    // The places are offsets from this saved tile, not from the place before.
    int tx = player.tile_x, ty = player.tile_y;
    for (const Place &p : places) {
        player.tile_x = tx + p.dx;
        player.tile_y = ty + p.dy;
        player.pix_x = p.px;
        player.pix_y = p.py;
        frame(true);        // the first frame at a place paints the Mini-Map afresh
        // Nothing moves the game on between these frames, so the scene stands still and any
        // difference comes from the way it was drawn.
        std::vector<uint8_t> want = frame(true);
        EXPECT_EQ(difference(frame(false), want, draw_page->w), "") << "craft at " << player.tile_x << "," << player.tile_y;
        EXPECT_EQ(difference(frame(false), want, draw_page->w), "") << "again, from the caches";
    }
    // TearDown does not reset the count, and the made-up peer would otherwise remain for later
    // tests.
    peer_count = 0;
}
