// test_mapview.cpp -- the map view on a memory page: origin and clamps, wrapping, layers, sprites, overview.
#include "fixture.h"
#include "test_world_helpers.h"
#include "frame/clocks.h"
#include "frame/game.h"
#include "frame/platform.h"
#include "frame/settings.h"
#include "net/packets.h"
#include "sim/pilot.h"
#include "sim/craft.h"
#include "sim/bases.h"
#include "sim/effects.h"
#include "sim/projectiles.h"
#include "view/colours.h"
#include "sim/units.h"
#include "view/mapview.h"
#include "world/grid.h"
#include "world/tiles.h"
#include <algorithm>
#include <cstring>

// Draws the map view, its sprites and the overview into a memory page and checks them by reading
// single pixels and the view's origin variables. MapView sets up a 640 x 480 screen with a 32
// pixel margin, a palette and a 100 x 100 world, and MapSprites adds a picture set and a unit on
// top. A test places the craft, then calls view_setup or a drawing function, since the expected
// pixel positions follow from the origin these compute. Most of the state is global, so pointers
// to a test's local objects are cleared before those objects go.
enum { BG = 3 };     // the page's background colour

class MapView : public GameTest {
protected:
    void SetUp() override
    {
        GameTest::SetUp();
        settings.screen_w = 640;
        settings.screen_h = 480;
        settings.virtual_w = 704;
        settings.virtual_h = 544;
        test_set_screen(640, 480);
        PALETTE pal;                            // a colour cube: distinct colours stay distinct
        for (int i = 0; i < 256; i++) {
            // Index bits are split 3-3-2 into red, green and blue and scaled to 0 to 63. Index 75,
            // binary 010 010 11, becomes 18, 18, 63.
            pal[i].r = (unsigned char)((i >> 5) * 9);
            pal[i].g = (unsigned char)(((i >> 2) & 7) * 9);
            pal[i].b = (unsigned char)((i & 3) * 21);
        }
        use_palette(pal);
        draw_page = create_bitmap(704, 544);
        clear_to_color(draw_page, BG);
        make_world(100, 100);
    }
    void TearDown() override
    {
        destroy_bitmap(draw_page);
        draw_page = nullptr;
        free_overview();
        free_map_grids();
        // Tests hang units that they or the fixture own on this list, so it is emptied and not
        // freed.
        units = nullptr;
        peer_count = 0;
    }
    void craft_at(int tx, int ty, int px, int py)
    {
        player.tile_x = tx;
        player.tile_y = ty;
        player.pix_x = px;
        player.pix_y = py;
    }
    // Takes page coordinates, margin included: the visible screen's top left corner is (32, 32).
    int px(int x, int y) { return getpixel(draw_page, x, y); }
};

// The first numbers are the craft's cell and its offset within that cell; the rest are the origin,
// the origin's offsets and the locator that view_setup must give for them.
struct OriginCase {
    const char *what;
    int tx, ty, px, py;
    int bgx, bgy, bgxoff, bgyoff;
    int loc_x, loc_y;
};

// Away from the edges the view starts 312 pixels left of the craft and 240 above it. For offsets
// 30 and 20 that is 1630 - 312 = 1318 = 41 * 32 + 6 across and 1620 - 240 = 1380 = 43 * 32 + 4
// down.
TEST_F(MapView, OriginClampsAtTheFourEdges)
{
    // 640 x 480 on a 100 x 100 map: x from 2 to 78, y from 1 to 83 (with offset 16)
    const OriginCase cases[] = {
        {"middle", 50, 50, 0, 0, 40, 42, 8, 16, 301, 253},
        {"offsets carry into cells", 50, 50, 30, 20, 41, 43, 6, 4, 301, 253},
        {"left edge", 3, 50, 5, 0, 2, 42, 0, 16, 29, 253},
        {"top edge", 50, 2, 0, 4, 40, 1, 8, 0, 301, 48},
        {"right edge", 95, 50, 10, 0, 78, 42, 0, 16, 546, 253},
        {"bottom edge", 50, 97, 0, 8, 40, 83, 8, 16, 301, 454},
        {"bottom row, offset past 16", 50, 91, 0, 4, 40, 83, 8, 16, 301, 258},
        {"bottom row, offset 16 is not clamped", 50, 91, 0, 0, 40, 83, 8, 16, 301, 253},
        {"top-left corner", 0, 0, 0, 0, 2, 1, 0, 0, -72, -20},
    };
    for (const OriginCase &c : cases) {
        craft_at(c.tx, c.ty, c.px, c.py);
        view_setup();
        EXPECT_EQ(bgx, c.bgx) << c.what;
        EXPECT_EQ(bgy, c.bgy) << c.what;
        EXPECT_EQ(bgxoff, c.bgxoff) << c.what;
        EXPECT_EQ(bgyoff, c.bgyoff) << c.what;
        EXPECT_EQ(craft_locator_x, c.loc_x) << c.what;
        EXPECT_EQ(craft_locator_y, c.loc_y) << c.what;
    }
}

// A slide moves the view against itself and the craft along with it. Vertically the offset becomes
// 16 + 10 = 26, which still fits in a cell, so only the column steps back.
TEST_F(MapView, LookAheadShiftsTheViewAndTheCraft)
{
    craft_at(50, 50, 0, 0);
    local_pilot.slide_x = 20;
    local_pilot.slide_y = -10;
    view_setup();
    EXPECT_EQ(bgx, 39);
    EXPECT_EQ(bgxoff, 20);      // 0 - 20 + 8 = -12: one cell back
    EXPECT_EQ(bgyoff, 26);
    EXPECT_EQ(craft_locator_x, 352 + 20 - 48 - 3);
    EXPECT_EQ(craft_locator_y, 272 - 10 - 16 - 3);
}

// The centre is again half the virtual size, 464 / 2 = 232 and 364 / 2 = 182, but the last terms
// are 12 and 9 where the 640 x 480 screen has 3 and 3.
TEST_F(MapView, SmallerScreensUseTheirOwnLocatorCorrection)
{
    settings.screen_w = 400;
    settings.screen_h = 300;
    settings.virtual_w = 464;
    settings.virtual_h = 364;
    test_set_screen(400, 300);
    craft_at(50, 50, 0, 0);
    view_setup();
    EXPECT_EQ(craft_locator_x, 232 - 48 - 12);
    EXPECT_EQ(craft_locator_y, 182 - 16 - 9);
}

// One pixel of craft movement shows at once: the offset goes from 8 to 9, where steps of four
// would have kept it at 8.
TEST_F(MapView, LinearScreensScrollInSinglePixels)
{
    settings.gfx_card = 1;
    craft_at(50, 50, 1, 0);
    view_setup();
    EXPECT_FALSE(horizontal_step_of_four());
    EXPECT_EQ(bgxoff, 9);
}

// With the origin at (40, 42), 100 / 32 gives 3 whole cells and 70 / 32 gives 2, hence cell (43,
// 44).
TEST_F(MapView, MouseCellCountsWholeCellsFromTheOrigin)
{
    craft_at(50, 50, 0, 0);
    seen.mouse_x = 100;
    seen.mouse_y = 70;
    view_setup();
    EXPECT_EQ(mouse_cell_x, 43);
    EXPECT_EQ(mouse_cell_y, 44);
}

TEST_F(MapView, TilesShowTheirCellsAndWrapModuloTheTileCount)
{
    TestTiles tiles(64);
    for (int i = 0; i < 100 * 100; i++)
        map[i] = (uint16_t)(i % 64 + 64);       // every index past the set: wraps
    craft_at(50, 50, 0, 0);
    draw_map_view();
    for (int r = 0; r < view_rows(); r++)
        for (int c = 0; c < view_columns(); c++) {
            // Object n of a TestTiles set is filled with colour n + 1. The top left view cell is
            // map index 40 + 42 * 100 = 4240, and 4240 % 64 = 16, so colour 17 is expected.
            int want = (40 + c + (42 + r) * 100) % 64 + 1;
            // A view cell starts at 32 + 32 * c - 8 and 32 + 32 * r - 16, the 8 and 16 being the
            // origin's offsets; the point read lies (4, 20) inside it.
            int x = 32 + 32 * c - 8 + 4, y = 32 + 32 * r - 16 + 20;
            if (x < 704 && y < 544) {
                ASSERT_EQ(px(x, y), want) << c << "," << r;
            }
        }
    EXPECT_EQ(view_columns(), 22);
    EXPECT_EQ(view_rows(), 16);
}

TEST_F(MapView, MapSmallerThanTheViewRepeats)
{
    // An 8 x 6 map is smaller than the 20 x 15 cells of the screen, so the view must wrap in both
    // directions.
    make_world(8, 6);
    TestTiles tiles(48);
    for (int i = 0; i < 48; i++)
        map[i] = (uint16_t)i;
    craft_at(4, 3, 0, 0);
    draw_map_view();                            // any index off the grids would trip the sanitizer
    for (int r = 0; r < view_rows(); r++)
        for (int c = 0; c < view_columns(); c++) {
            // Adding the size and taking the remainder again keeps the result from 0 up when the
            // origin is negative: for -3 on 8 columns, -3 % 8 is -3, then 5.
            int mx = ((bgx + c) % 8 + 8) % 8, my = ((bgy + r) % 6 + 6) % 6;
            int x = 32 + 32 * c - bgxoff + 10, y = 32 + 32 * r - bgyoff + 20;
            if (x < 704 && y < 544 && x >= 0 && y >= 0) {
                ASSERT_EQ(px(x, y), mx + my * 8 + 1) << c << "," << r;
            }
        }
    EXPECT_EQ(px(40, 300), px(40 + 8 * 32, 300));   // one map width further right: the same cell
}

TEST_F(MapView, NoFrillPicturesDrawNothingOfThatLayer)
{
    TestTiles tiles(1);
    overlay[cell_index(45, 47)] = 3;
    TestTiles frills(4);
    frill_gfx = frills.objects;
    // With a count of 0 a remainder by the count would divide by zero, so the layer has to be
    // skipped before any picture is chosen, although the cell holds number 3.
    frill_gfx_count = 0;
    // Two sets exist in this test, so the one that serves as tiles is named explicitly.
    tile_datafile = tiles.objects;
    tile_count = 1;
    craft_at(50, 50, 0, 0);
    draw_map_view();
    EXPECT_EQ(px(200, 200), 1) << "the tile, no frill over it";
    // The set is local to the test; the global pointer must not outlive it.
    frill_gfx = nullptr;
}

// Without a tile that can be drawn, every cell shows its terrain's overview
// colour and nothing of the page's last frame is left anywhere on the view.
TEST_F(MapView, CellsWithoutDrawableTilesShowTheirTerrainColour)
{
    // A colour that none of the expected terrain colours equals, so any pixel the drawing leaves
    // out still shows it.
    enum { STALE = 77 };
    set_terrain(5, 4, TERRAIN_LAND);       // the rest of the map is water
    set_terrain(6, 4, TERRAIN_SHORE);
    set_terrain(7, 5, TERRAIN_BLOCKED);
    DATAFILE small[3];
    memset(small, 0, sizeof small);
    small[0].type = small[1].type = DAT_BITMAP;
    small[0].dat = create_bitmap(16, 16);
    // Only one row short of a full 32 x 32 cell, the closest size that must still be refused.
    small[1].dat = create_bitmap(32, 31);
    clear_to_color(static_cast<BITMAP *>(small[0].dat), 5);
    clear_to_color(static_cast<BITMAP *>(small[1].dat), 5);
    small[2].type = DAT_END;
    DATAFILE palette_only[2];
    memset(palette_only, 0, sizeof palette_only);
    palette_only[0].type = DAT_PALETTE;
    palette_only[1].type = DAT_END;
    struct Case {
        const char *what;
        DATAFILE *tiles;
        int count;
    } cases[] = {{"no tile set", nullptr, 0}, {"a tile set of only a palette", palette_only, 0},
                 {"tiles smaller than a cell", small, 2}};
    const int water = makecol(97, 97, 165), land = makecol(125, 76, 64), shore = makecol(121, 101, 85),
              blocked = makecol(85, 85, 85);
    for (auto &c : cases) {
        tile_datafile = c.tiles;
        tile_count = c.count;
        clear_to_color(draw_page, STALE);
        craft_at(10, 8, 0, 0);
        draw_map_view();
        // Reads each pixel of the visible screen, because a gap could be as narrow as a single row
        // or column.
        for (int y = 32; y < 32 + 480; y++)
            for (int x = 32; x < 32 + 640; x++)
                ASSERT_NE(px(x, y), STALE) << c.what << " at " << x << "," << y;
        // a pixel (dx, dy) inside map cell (mx, my)
        auto cell = [&](int mx, int my, int dx, int dy) {
            // Reads the origin when called, after draw_map_view has set it. For the craft at (10,
            // 8) the view clamps to (2, 1) with no offset, so cell (5, 4) starts at page point
            // (128, 128).
            return px(32 + 32 * (mx - bgx) - bgxoff + dx, 32 + 32 * (my - bgy) - bgyoff + dy);
        };
        EXPECT_EQ(cell(8, 6, 16, 16), water) << c.what;
        EXPECT_EQ(cell(5, 4, 3, 3), land) << c.what;
        EXPECT_EQ(cell(6, 4, 31, 31), shore) << c.what;
        EXPECT_EQ(cell(7, 5, 0, 0), blocked) << c.what;
    }
    // The globals let go of the sets before the bitmaps in them are destroyed.
    tile_datafile = nullptr;
    tile_count = 0;
    destroy_bitmap(static_cast<BITMAP *>(small[0].dat));
    destroy_bitmap(static_cast<BITMAP *>(small[1].dat));
}

TEST_F(MapView, OverlayPicturesGoOverTilesUnlessTheyWrapToZero)
{
    TestTiles tiles(2);
    TestTiles pictures(5);                      // colours 1..5, object 0 is never drawn
    tile_datafile = tiles.objects;
    tile_count = 2;
    frill_gfx = pictures.objects;
    frill_gfx_count = 5;
    BITMAP *third = static_cast<BITMAP *>(pictures.objects[3].dat);
    // In an 8 bit sprite colour 0 is transparent, so at this one pixel the tile's colour 1 must
    // remain.
    putpixel(third, 0, 0, 0);                   // transparent corner
    overlay[cell_index(45, 47)] = 3;            // view cell (5, 5) at (184, 176)
    overlay[cell_index(46, 47)] = 5;            // 5 mod 5 = 0: nothing
    overlay[cell_index(47, 47)] = 7;            // 7 mod 5 = 2
    craft_at(50, 50, 0, 0);
    draw_map_view();
    // Picture 3 has colour 4, and 7 wraps to picture 2 with colour 3; cell (46, 47), whose 5 wraps
    // to 0, keeps the tile.
    EXPECT_EQ(px(190, 180), 4);
    EXPECT_EQ(px(184, 176), 1);                 // the tile shows through
    EXPECT_EQ(px(222, 180), 1);
    EXPECT_EQ(px(254, 180), 3);
    frill_gfx = nullptr;
    frill_gfx_count = 0;
}

TEST_F(MapView, GridAndTerrainNumbers)
{
    TestTiles tiles(1);
    terrain[cell_index(45, 47)] = 3;
    craft_at(50, 50, 0, 0);
    // The grid and the numbers are switched on one after the other, because both use the same text
    // colour and the grid's lines would be counted as part of the digit.
    show_grid = true;
    draw_map_view();
    int text = makecol(223, 207, 239);
    EXPECT_EQ(px(184, 176), text);              // the cell's corner
    EXPECT_EQ(px(200, 176), text);              // its top edge
    EXPECT_EQ(px(200, 190), 1);                 // inside: the tile
    show_grid = false;
    show_terrain = true;
    draw_map_view();
    int lit = 0;
    // The 8 x 8 box of one character, starting at (184 + 13, 176 + 13) = (197, 189).
    for (int y = 189; y < 197; y++)
        for (int x = 197; x < 205; x++)
            lit += px(x, y) == text;
    // Asks for more than a few lit pixels and not for a certain shape, so the check does not hang
    // on the font.
    EXPECT_GT(lit, 5);                          // the digit at (X + 13, Y + 13)
}

class MapSprites : public MapView {
protected:
    TestTiles *main_set = nullptr;
    DATAFILE *old_main = nullptr;
    // A member, not allocated. A test that wants it drawn sets units to its address, and
    // MapView::TearDown clears the list.
    Unit unit;
    void SetUp() override
    {
        MapView::SetUp();
        main_set = new TestTiles(45);           // colours 1..45
        // The set is to serve as the main datafile only, so no tile set is left in place.
        tile_datafile = nullptr;
        tile_count = 0;
        old_main = main_datafile;
        main_datafile = main_set->objects;
        memset(&unit, 0, sizeof unit);
        unit.type = 0;                          // object 41: colour 42
        unit.tile_x = 45;
        unit.tile_y = 47;                       // view cell (5, 5) at (184, 176)
        unit.pix_x = unit.pix_y = 15;
        unit.health = unit.max_health = 100;
        unit.carrier = 255;
        unit.owner = 0;
        craft_at(50, 50, 0, 0);
        // draw_sprites and draw_frills place things by the current origin and do not go through
        // draw_map_view here, so the origin is worked out once in advance.
        view_setup();
    }
    void TearDown() override
    {
        // The old datafile goes back before the set is deleted, so main_datafile does not point at
        // freed objects.
        main_datafile = old_main;
        delete main_set;
        MapView::TearDown();
    }
};

// The fill's last column is 200 plus 30 times the health share: 50 of 100 ends at 215 and 20 at
// 206. A full bar would reach 230, but that column belongs to the frame, so 229 is read.
TEST_F(MapSprites, UnitWithItsHealthBar)
{
    struct { int health; int r, g, b; int filled_to; } cases[] = {
        {100, 72, 117, 60, 229}, {50, 255, 255, 0, 215}, {20, 255, 0, 0, 206},
    };
    for (auto &c : cases) {
        clear_to_color(draw_page, BG);
        unit.health = c.health;
        units = &unit;
        draw_sprites();
        // picture at (199, 191); bar frame from (200, 196) to (230, 200)
        EXPECT_EQ(px(210, 215), 42) << c.health;
        EXPECT_EQ(px(200, 196), makecol(255, 255, 255)) << c.health;
        EXPECT_EQ(px(230, 200), makecol(255, 255, 255)) << c.health;
        EXPECT_EQ(px(c.filled_to, 198), makecol(c.r, c.g, c.b)) << c.health;
        // Right of a full bar comes the frame, so only the shorter fills are checked for where
        // they stop.
        if (c.filled_to < 229) {
            EXPECT_NE(px(c.filled_to + 1, 198), makecol(c.r, c.g, c.b)) << c.health;
        }
    }
    // someone else's in its player's colour (ids a colour apart by 8), nobody's grey
    struct { int owner; int r, g, b; } owners[] = {
        {1, 206, 101, 214}, {9, 206, 101, 214}, {2, 162, 243, 255}, {3, 255, 145, 0}, {255, 160, 160, 160},
    };
    for (auto &o : owners) {
        unit.owner = static_cast<uint8_t>(o.owner);
        draw_sprites();
        EXPECT_EQ(px(200, 196), makecol(o.r, o.g, o.b)) << o.owner;
    }
}

TEST_F(MapSprites, NoBarAtZeroHealthAndNothingWhileCarried)
{
    unit.health = 0;
    units = &unit;
    draw_sprites();
    // Colour 42 is the unit's own picture, which covers this point, so reading it shows that no
    // frame was drawn over it.
    EXPECT_EQ(px(200, 196), 42);
    clear_to_color(draw_page, BG);
    // A carrier other than 255 means that the unit is being carried; it stays on the list but is
    // not drawn.
    unit.carrier = 3;
    draw_sprites();
    EXPECT_EQ(px(210, 215), BG);
}

// A main-base flies its player's colour along its top wall (white for your
// own), also one reaching into the view from its left; nobody's flies none.
TEST_F(MapSprites, EachPlayersMainBaseShowsItsColour)
{
    peer_count = 1;
    memset(peer_table, 0, sizeof(Player));
    peer_table[0].active = 1;
    peer_table[0].id = 3;
    std::vector<MainBase> bases;
    // cell (x, y) starts at (32 + 32 (x - bgx) - bgxoff, 32 + 32 (y - bgy) - bgyoff)
    int x0 = 32 - 32 * bgx - bgxoff, y0 = 32 - 32 * bgy - bgyoff;
    struct { int owner, x, y; int colour; } cases[] = {
        {3, bgx + 1, bgy + 1, owner_colour(draw_page, 3)},
        {player.id, bgx + 1, bgy + 1, makecol(255, 255, 255)},
        {3, bgx - 2, bgy + 2, owner_colour(draw_page, 3)},
        {6, bgx + 1, bgy + 1, -1},
    };
    for (auto &c : cases) {
        clear_to_color(draw_page, BG);
        stand_bases(bases, {{c.owner, c.x, c.y}});
        draw_sprites();
        int bx = x0 + 32 * c.x, by = y0 + 32 * c.y;
        if (c.colour < 0) {
            EXPECT_EQ(px(bx + 80, by + 5), BG) << "nobody's";
            continue;
        }
        EXPECT_EQ(px(bx + 80, by + 5), c.colour) << c.owner;
        EXPECT_EQ(px(bx + 131, by + 3), c.colour) << c.owner;
        // Row 2 is the outline, rows 3 and 5 are inside the band, and by row 12 the band has
        // ended.
        EXPECT_EQ(px(bx + 80, by + 2), makecol(0, 0, 0)) << "outlined";
        EXPECT_EQ(px(bx + 80, by + 12), BG) << "a band, not the whole base";
    }
    // The base list points into the local vector, so it is cleared before the vector goes.
    mbases = nullptr;
    peer_count = 0;
}

TEST_F(MapSprites, ProjectilesStandInTheirCells)
{
    // Two counted slots make index 1 the last one in use.
    projectile_count = 2;
    projectiles[1].kind = 1;                    // object 21: colour 22
    projectiles[1].tile_x = 46;
    projectiles[1].tile_y = 47;                 // view cell (6, 5) at (216, 176)
    projectiles[1].pix_x = 3;
    projectiles[1].pix_y = 4;
    draw_sprites();
    // The picture starts at (216 + 3, 176 + 4) = (219, 180), so (230, 190) is inside it and (217,
    // 178) is still background, though within the same cell.
    EXPECT_EQ(px(230, 190), 22);
    EXPECT_EQ(px(217, 178), BG);
}

// draw_sprites sets seen_request on each of these calls: to 75 with the active peer in view, dead
// or not, and back to 200 once that peer is far off.
TEST_F(MapSprites, PeersInViewAreSeenEvenWhenDead)
{
    settings.net_role = 2;
    seen_request = 200;
    peer_count = 1;
    memset(&peer_table[0], 0, sizeof peer_table[0]);
    peer_table[0].active = 1;
    peer_table[0].tile_x = 47;
    peer_table[0].tile_y = 48;
    peer_table[0].dead = 1;
    draw_sprites();
    EXPECT_EQ(seen_request, 75);
    peer_table[0].tile_x = 5;                   // far away
    draw_sprites();
    EXPECT_EQ(seen_request, 200);
    settings.net_role = 0;
}

TEST_F(MapSprites, FramesOfAnExplosionShiftByTheirTable)
{
    frill_count = 1;
    frills[0].kind = FRILL_SMALL;
    frills[0].frame = 2;                        // object 26 (colour 27), shifted by (-3, -3)
    frills[0].tile_x = 45;
    frills[0].tile_y = 47;
    frills[0].pix_x = 10;
    frills[0].pix_y = 10;
    draw_frills();
    // The frame starts at 10 - 3 = 7 within the cell, both ways, so column 7 is its first and
    // column 6 still background.
    EXPECT_EQ(px(184 + 7, 176 + 7), 27);
    EXPECT_EQ(px(184 + 6, 176 + 7), BG);
    frills[0].kind = FRILL_BIG;
    frills[0].frame = 1;                        // object 1 (colour 2), shifted by (4, 3)
    draw_frills();
    // Here the shift adds: 10 + 4 = 14 across and 10 + 3 = 13 down.
    EXPECT_EQ(px(184 + 14, 176 + 13), 2);
    // Slot 0 is a global, so it is marked free again and the count put back for the next test.
    frills[0].kind = FRILL_FREE;
    frill_count = 0;
}

TEST_F(MapView, OverviewCellsTakeTheMiniMapsColoursInAPictureOfTheirOwn)
{
    // Row 0 now holds terrain values 0 to 3 in its first four cells, one of each kind.
    terrain[cell_index(1, 0)] = 1;
    terrain[cell_index(2, 0)] = 2;
    terrain[cell_index(3, 0)] = 3;
    // A colour put there only to show whether the overview paints into the Mini-Map's bitmap; it
    // must still be there after the draw.
    clear_to_color(minimap_terrain, 17);
    // If the overview cleared this flag, the Mini-Map would miss the change, so the test sets it
    // and expects it untouched.
    map_dirty = 1;
    paint_overview_cells();
    ASSERT_NE(overview_cells, nullptr);
    EXPECT_EQ(overview_cells->w, map_width);
    EXPECT_EQ(getpixel(overview_cells, 0, 0), MINIMAP_WATER);     // 8 bits: the Mini-Map's entries
    EXPECT_EQ(getpixel(overview_cells, 1, 0), MINIMAP_LAND);
    EXPECT_EQ(getpixel(overview_cells, 2, 0), MINIMAP_SHORE);
    EXPECT_EQ(getpixel(overview_cells, 3, 0), MINIMAP_BLOCKED);
    build_overview();
    game_state = STATE_MAP;
    draw_overview();
    game_state = STATE_PLAY;
    for (int x = 0; x < 4; x++)
        EXPECT_EQ(getpixel(minimap_terrain, x, 0), 17) << "the Mini-Map's picture is its own";
    EXPECT_EQ(map_dirty, 1) << "and it still hears of the change";
    free_overview();
    EXPECT_EQ(overview_cells, nullptr);
}

TEST_F(MapView, OverviewStretchesTheWholeMapOverTheScreen)
{
    // Columns 50 to 99 become land. At 6.4 pixels a cell the border falls on picture column 320,
    // so 100 and 600 lie well inside water and land.
    for (int y = 0; y < 100; y++)
        for (int x = 50; x < 100; x++)
            terrain[cell_index(x, y)] = TERRAIN_LAND;
    build_overview();
    ASSERT_NE(overview_picture, nullptr);
    EXPECT_EQ(overview_picture->w, 640);
    EXPECT_EQ(overview_picture->h, 480);
    int water = MINIMAP_WATER, land = MINIMAP_LAND;
    // The picture's pixels are mixed from red, green and blue and matched to the palette again,
    // which may give another index for an equal colour, so the expected values take the same
    // route.
    auto same = [](int c) { return makecol(getr(c), getg(c), getb(c)); };
    // If both colours came out equal, the checks below would pass without proving anything.
    ASSERT_NE(same(water), same(land));
    EXPECT_EQ(getpixel(overview_picture, 100, 240), same(water));
    EXPECT_EQ(getpixel(overview_picture, 600, 240), same(land));
    // Cells beyond the border count as the nearest edge cell in the blur; counted as black they
    // would darken this corner.
    EXPECT_EQ(getpixel(overview_picture, 0, 0), same(water));      // the edge is not darkened
    EXPECT_EQ(getpixel(overview_picture, 639, 479), same(land));
}

TEST_F(MapView, OverviewMarkersSitOnTheTerrainTheyStandOn)
{
    craft_at(50, 25, 0, 0);
    game_state = STATE_CONNECT;
    draw_overview();                            // built on first use
    ASSERT_NE(overview_picture, nullptr);
    int craft = makecol(190, 56, 64);
    // while connecting: the cell-sized map in the lower right corner, markers on it
    EXPECT_EQ(px(704 - 100 - 33 + 50, 544 - 100 - 33 + 25), craft);
    EXPECT_EQ(px(704 - 100 - 33 + 51, 544 - 100 - 33 + 25), craft);
    game_state = STATE_MAP;
    clear_to_color(draw_page, BG);
    draw_overview();
    // on the map screen: scaled to the stretched picture
    EXPECT_EQ(px(32 + 320, 32 + 120), craft);
    EXPECT_EQ(px(32 + 320, 32 + 121), craft);
    EXPECT_EQ(px(32 + 100, 32 + 300), makecol(getr(MINIMAP_WATER), getg(MINIMAP_WATER), getb(MINIMAP_WATER)));
}

// Every other craft, a computer player's in a single-player game too, and
// every other player's main-base show in that player's colour, two players
// in two colours; a main-base of nobody in the game shows no mark.
TEST_F(MapView, OverviewShowsTheOtherPlayersInTheirColours)
{
    craft_at(10, 10, 0, 0);
    // Guards the premise: the markers must appear without a network game.
    ASSERT_EQ(settings.net_role, 0);
    peer_count = 2;
    memset(peer_table, 0, 2 * sizeof(Player));
    for (int i = 0; i < 2; i++) {
        peer_table[i].active = 1;
        peer_table[i].id = static_cast<uint8_t>(i + 1);
        // Puts the two crafts at cells (20, 50) and (60, 50), that is 128 and 384 pixels across
        // and 240 down.
        peer_table[i].tile_x = static_cast<int16_t>(20 + 40 * i);
        peer_table[i].tile_y = 50;
    }
    std::vector<MainBase> bases;
    stand_bases(bases, {{2, 73, 73}, {5, 23, 73}});    // centre cells (75, 75) and (25, 75)
    game_state = STATE_MAP;
    tick_count = 3;             // the blink's bright half
    draw_overview();
    int one = owner_colour(draw_page, 1), two = owner_colour(draw_page, 2);
    EXPECT_NE(one, two);
    EXPECT_NE(one, owner_colour(draw_page, player.id));
    // cell (x, y) of a 100 x 100 map lies at (32 + 6.4 x, 32 + 4.8 y) on the 640 x 480 screen
    EXPECT_EQ(px(32 + 128, 32 + 240), one);
    EXPECT_EQ(px(32 + 384, 32 + 240), two);
    // The centre cell (75, 75) starts at (480, 360); three pixels further in is inside the cell,
    // clear of its edge.
    EXPECT_EQ(px(32 + 483, 32 + 363), two) << "their main-base";
    EXPECT_NE(px(32 + 163, 32 + 363), owner_colour(draw_page, 5)) << "nobody's main-base";
    tick_count = 4;             // the dark half
    draw_overview();
    // Same craft, same place, one tick later: only the blink phase differs. Base marks must not
    // depend on it.
    EXPECT_NE(px(32 + 128, 32 + 240), one) << "the crafts blink";
    EXPECT_EQ(px(32 + 483, 32 + 363), two) << "the bases do not";
    mbases = nullptr;
    peer_count = 0;
}

TEST_F(MapView, OverviewFollowsTerrainChanges)
{
    build_overview();
    int before = getpixel(overview_picture, 320, 240);
    for (int i = 0; i < 100 * 100; i++)
        terrain[i] = TERRAIN_LAND;
    // Writing to terrain directly tells nobody. Raising this counter announces the edit, so the
    // next draw_overview makes its picture anew.
    terrain_changes++;
    game_state = STATE_MAP;
    draw_overview();
    EXPECT_NE(getpixel(overview_picture, 320, 240), before);
}

// The picture built for 640 x 480 still exists when the screen shrinks, so draw_overview has to
// compare sizes and not just look for a null pointer.
TEST_F(MapView, OverviewIsRemadeForANewScreenSize)
{
    build_overview();
    settings.screen_w = 400;
    settings.screen_h = 300;
    settings.virtual_w = 464;
    settings.virtual_h = 364;
    test_set_screen(400, 300);
    game_state = STATE_MAP;
    draw_overview();
    ASSERT_NE(overview_picture, nullptr);
    EXPECT_EQ(overview_picture->w, 400);
    EXPECT_EQ(overview_picture->h, 300);
}

TEST_F(MapView, OverviewPixelsAreTheBlurredCellsUnderThem)
{
    // 37 and 23 do not divide 640 and 480, so cells cover unequal numbers of pixels (17 or 18
    // columns) and rounding errors in the scaling would show.
    make_world(37, 23);
    for (int i = 0; i < 37 * 23; i++)
        terrain[i] = (uint8_t)(rand() % 4);
    build_overview();
    double fx = 37.0 / 640, fy = 23.0 / 480;
    // Steps of 7 and 5 sample 69 * 128 = 8832 points spread over the picture and not all 307200.
    for (int i = 0; i < 480; i += 7)
        for (int j = 0; j < 640; j += 5) {
            // Truncation picks the cell under the pixel: column 320 gives 320 * 37 / 640 = 18.5,
            // so cell 18, and row 240 gives 11.5, so cell 11.
            int sx = (int)(j * fx), sy = (int)(i * fy), r = 0, g = 0, b = 0;
            for (int dy = -1; dy <= 1; dy++)
                for (int dx = -1; dx <= 1; dx++) {
                    // Neighbours outside the map are replaced by the nearest cell inside it, so an
                    // edge cell counts more than once and the divisor stays 9.
                    int x = std::min(std::max(sx + dx, 0), 36), y = std::min(std::max(sy + dy, 0), 22);
                    int c = getpixel(overview_cells, x, y);
                    r += getr(c);
                    g += getg(c);
                    b += getb(c);
                }
            // The sums are divided as whole numbers before the palette lookup, so the picture must
            // round down in the same way to match exactly.
            ASSERT_EQ(getpixel(overview_picture, j, i), makecol(r / 9, g / 9, b / 9)) << j << "," << i;
        }
}
