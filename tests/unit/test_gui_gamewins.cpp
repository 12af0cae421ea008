// test_gui_gamewins.cpp -- the Mini-Map, the order window, unit windows and
// the click on the map that opens them.
#include "test_gui_world.h"
#include "test_world_helpers.h"
#include "view/alerts.h"
#include "net/packets.h"
#include <cstdio>

// Drives the game's windows as a player would and reads back pixels, titles and game state to
// check them. Most cases set up a small world in globals, open a window, then either call its draw
// function directly or send pointer frames (x, y, buttons) through the whole input path. Presses
// are remembered between frames, so a new click needs a frame with no button down before it. Setup
// pins the tick that blinking colours depend on, and teardown puts back globals that would
// otherwise leak into the next case.
class GameWinTest : public GuiTest {
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        pulses_pending = 0;
        // Blinking marks take their colour from tick_count, so a fixed 3 makes them predictable:
        // (3 & 7) + 36 = 39 for the player's craft and (3 & 15) | 80 = 83 for the home base.
        tick_count = 3;
    }
    void TearDown() override
    {
        // The pulse list can point at objects on a test's own stack, so it has to be dropped
        // before anything walks it again.
        pulses = nullptr;
        peer_count = 0;
        settings.net_role = 0;
        // One case shrinks the screen; later cases rely on 640 x 480 for their window positions.
        test_set_screen(640, 480);
        GuiTest::TearDown();
    }

    // the text drawn at the page's (x, y) region matches a reference drawing of `text`
    bool text_matches(const char *text, int x, int y, bool centred, int colour = 0)
    {
        // The reference has the page's size and the same 32 pixel offset, so both drawings can be
        // compared at equal coordinates.
        BITMAP *ref = create_bitmap(page->w, page->h);
        clear_to_color(ref, P_WHITE);
        if (centred)
            textout_centre_ex(ref, font, text, x + 32, y + 32, 0, -1);
        else
            textout_ex(ref, font, text, x + 32, y + 32, 0, -1);
        int len = text_length(font, text), x0 = centred ? x - len / 2 : x;
        bool same = true, any = false;
        for (int yy = y; yy < y + text_height(font); yy++)
            for (int xx = x0 + 2; xx < x0 + len - 2; xx++) {   // neighbouring prices may touch
                int want = getpixel(ref, xx + 32, yy + 32) == 0;
                // Remembers that the reference had some ink in the compared area; without it, text
                // that drew nothing would match an empty stretch of page.
                any |= want;
                // The comparison goes both ways: each glyph pixel must have the colour and each
                // other pixel must not. Leftovers of an earlier text in the same colour therefore
                // fail too, while a background of another colour is accepted.
                same &= (at(xx, yy) == colour) == want;
            }
        destroy_bitmap(ref);
        return same && any;
    }
};

// Looks in the on-screen message list first and then in captured stdout, so a caller need not know
// which of the two carried the text. A message still listed from earlier also counts.
static bool said(const std::string &out, const char *text)
{
    for (ScreenMessage *m = messages; m; m = m->next)
        if (strstr(m->text, text))
            return true;
    return out.find(text) != std::string::npos;
}

// the Mini-Map

TEST_F(GameWinTest, MiniMapTakesTheMapsSize)
{
    GuiWindow *m = open_minimap_window();
    EXPECT_EQ(m->x, 528);
    EXPECT_EQ(m->y, 368);
    // The width on opening is only provisional; the first draw replaces it with the map's, one
    // pixel per cell, here 40 x 30.
    EXPECT_EQ(m->cw, 99);
    m->draw(m);
    EXPECT_EQ(m->cw, 40);
    EXPECT_EQ(m->ch, 30);
    // The frame takes 6 pixels on each side: 40 + 12 = 52 and 30 + 12 = 42.
    EXPECT_EQ(m->w, 52);
    EXPECT_EQ(m->h, 42);
    EXPECT_EQ(m->cx, m->x + 6);
    EXPECT_EQ(m->cy, m->y + 6);
}

TEST_F(GameWinTest, MiniMapOfALargeMapStaysOnTheScreen)
{
    GuiWindow *m = open_minimap_window();
    // The map grows after the window was placed. At 120 + 12 = 132 pixels wide it would reach from
    // 528 to 660, so the draw has to pull it back to x = 508.
    ASSERT_EQ(resize_map_grids(120, 120), 0);
    m->draw(m);
    EXPECT_EQ(m->cw, 120);
    EXPECT_EQ(m->x + m->w, 640);        // moved back in from the corner, no further
    EXPECT_EQ(m->y + m->h, 480);
    EXPECT_EQ(m->cx, m->x + 6);
    m->x = 600;                         // the player may still drag it part way off
    // The map's size is unchanged on this draw, so the position is left alone. Correcting it on
    // each draw would fight the player's drag.
    m->draw(m);
    EXPECT_EQ(m->x, 600);
}

TEST_F(GameWinTest, MiniMapRepaintsTheTerrainWhenTheMapChanged)
{
    terrain[3 + 2 * map_width] = 7;         // a code a map file should not hold
    GuiWindow *m = open_minimap_window();
    m->draw(m);
    // Drawing consumes the flag, which is what keeps the terrain from being repainted each frame.
    EXPECT_EQ(map_dirty, 0);
    const int want[4] = {120, 194, 224, 20};
    for (int x = 0; x < 8; x++)
        EXPECT_EQ(getpixel(minimap_terrain, x, 0), want[x % 4]) << x;
    // The unknown code 7 gets colour 20 instead of reading past the colours of the known codes.
    EXPECT_EQ(getpixel(minimap_terrain, 3, 2), 20);
    // Changing terrain does not set map_dirty by itself, so code that edits the map must set it or
    // the Mini-Map goes on showing the old cell.
    terrain[0] = 1;                         // not repainted until the map is dirty again
    m->draw(m);
    EXPECT_EQ(getpixel(minimap_terrain, 0, 0), 120);
    map_dirty = 1;
    m->draw(m);
    EXPECT_EQ(getpixel(minimap_terrain, 0, 0), 194);
}

TEST_F(GameWinTest, MiniMapMarksUnitsAndShotsInsideTheMap)
{
    add_unit(5, 6);
    add_unit(0, 6);                         // on the border: not strictly inside
    // The last cell of a 40 x 30 map. Strictly inside means 0 < x < 40, so column 39 is marked
    // while column 0 is not.
    add_unit(39, 29);
    projectiles[0] = Projectile{};
    projectiles[0].kind = KIND_SHOT;
    projectiles[0].tile_x = 7;
    projectiles[0].tile_y = 8;
    projectiles[1] = projectiles[0];
    // A free slot below projectile_count must be skipped by its kind, while the next entry is a
    // live shot that must be skipped by its index alone.
    projectiles[1].kind = KIND_FREE;
    projectiles[1].tile_x = 9;
    projectiles[2] = projectiles[0];
    projectiles[2].tile_x = 11;             // beyond projectile_count
    projectile_count = 2;
    putpixel(minimap_marks, 20, 20, 9);     // last frame's marks are cleared
    GuiWindow *m = open_minimap_window();
    m->draw(m);
    EXPECT_EQ(getpixel(minimap_marks, 5, 6), 105);
    EXPECT_EQ(getpixel(minimap_marks, 0, 6), 0);
    EXPECT_EQ(getpixel(minimap_marks, 39, 29), 105);
    EXPECT_EQ(getpixel(minimap_marks, 7, 8), 42);
    EXPECT_EQ(getpixel(minimap_marks, 9, 8), 0);
    EXPECT_EQ(getpixel(minimap_marks, 11, 8), 0);
    EXPECT_EQ(getpixel(minimap_marks, 20, 20), 0);
}

TEST_F(GameWinTest, MiniMapShowsTheRadarImageAndBlinkingMarkers)
{
    putpixel(minimap_radar, 3, 4, 77);
    player.tile_x = 10;
    player.tile_y = 12;
    MainBase home{};
    // The base is marked at its centre, two cells right of and below its tile: (20, 15) gives (22,
    // 17).
    home.tile_x = 20;
    home.tile_y = 15;
    player.home_base = &home;
    GuiWindow *m = open_minimap_window();
    m->draw(m);
    int cx = m->cx, cy = m->cy;
    EXPECT_EQ(at(cx + 3, cy + 4), 77);
    EXPECT_EQ(at(cx + 4, cy + 4), 0);
    const int craft = (3 & 7) + 36, base = (3 & 15) | 80;
    // The craft's mark is a plus of five pixels; the diagonal neighbour checked after the loop
    // must stay black.
    for (auto d : {std::pair<int, int>{0, 0}, {-1, 0}, {1, 0}, {0, -1}, {0, 1}})
        EXPECT_EQ(at(cx + 10 + d.first, cy + 12 + d.second), craft);
    EXPECT_EQ(at(cx + 11, cy + 13), 0);
    for (int dy = -1; dy <= 1; dy++)
        for (int dx = -1; dx <= 1; dx++)
            EXPECT_EQ(at(cx + 22 + dx, cy + 17 + dy), base);
    EXPECT_EQ(at(cx + 24, cy + 17), 0);
    // The same formulas with tick 12 give 4 + 36 = 40 for the craft and 12 | 80 = 92 for the base,
    // so both marks change colour with the tick.
    tick_count = 12;
    m->draw(m);
    EXPECT_EQ(at(cx + 10, cy + 12), (12 & 7) + 36);
    EXPECT_EQ(at(cx + 22, cy + 17), (12 & 15) | 80);
}

// Under attack the home base's mark grows to 5 x 5 and flashes white and red.
TEST_F(GameWinTest, MiniMapFlashesTheHomeBaseUnderAttack)
{
    MainBase home{};
    home.tile_x = 20;                       // centre cell (22, 17)
    home.tile_y = 15;
    player.home_base = &home;
    game_time = 5000;
    // The last hit was at 4000 and the clock reads 5000, so only 1000 ms have passed and the
    // attack still counts as going on.
    home_attack = AttackWatch{true, 4000};
    GuiWindow *m = open_minimap_window();
    int seen[2] = {0, 0};
    for (unsigned t : {0u, 2u}) {
        tick_count = t;
        m->draw(m);
        // Takes the colour from the far corner of the 5 x 5 block. The normal 3 x 3 mark does not
        // reach that pixel, so the loop below proves both the size and the single colour.
        seen[t / 2] = at(m->cx + 24, m->cy + 19);
        for (int dy = -2; dy <= 2; dy++)
            for (int dx = -2; dx <= 2; dx++)
                EXPECT_EQ(at(m->cx + 22 + dx, m->cy + 17 + dy), seen[t / 2]) << dx << "," << dy;
    }
    EXPECT_EQ(seen[0], makecol(255, 0, 0));
    EXPECT_EQ(seen[1], makecol(255, 255, 255));
    // Exactly ATTACK_QUIET_MS after the last hit already counts as quiet.
    game_time = 4000 + ATTACK_QUIET_MS;     // the attack is over: the gold mark again
    tick_count = 3;
    m->draw(m);
    EXPECT_EQ(at(m->cx + 22, m->cy + 17), (3 & 15) | 80);
    EXPECT_EQ(at(m->cx + 24, m->cy + 19), 0);
    home_attack = AttackWatch{};
    player.home_base = nullptr;
}

// Every other craft in the game blinks in its player's colour, in a
// single-player game (computer players) as in a network game; one still
// joining or on the border is not marked. Every other player's main-base is a
// 3 x 3 block in its colour; a main-base of nobody in the game is not.
TEST_F(GameWinTest, MiniMapMarksEveryOtherPlayerInItsColour)
{
    // The count limits how many table entries are looked at, so it has to cover all three,
    // including the two that must not be marked.
    peer_count = 3;
    memset(peer_table, 0, 3 * sizeof(Player));
    peer_table[0].active = 1;
    peer_table[0].id = 1;
    peer_table[0].tile_x = 30;
    peer_table[0].tile_y = 20;
    peer_table[1].active = 2;               // still joining
    peer_table[1].id = 2;
    peer_table[1].tile_x = 33;
    peer_table[1].tile_y = 20;
    peer_table[2].active = 1;
    peer_table[2].id = 3;
    peer_table[2].tile_x = 0;               // on the border
    peer_table[2].tile_y = 20;
    player.tile_x = 2;
    player.tile_y = 2;
    std::vector<MainBase> bases;
    // Owner 1 is an active peer and owner 7 matches nobody in the table, which separates the two
    // bases although both stand on the map.
    stand_bases(bases, {{1, 10, 15}, {7, 20, 15}});    // centre cells (12, 17) and (22, 17)
    GuiWindow *m = open_minimap_window();
    for (int role : {0, 2}) {
        settings.net_role = static_cast<uint8_t>(role);
        tick_count = 3;
        m->draw(m);
        // The colour is looked up for the page being drawn to, since the pixels are compared on
        // that same page.
        const int one = owner_colour(draw_page, 1);
        EXPECT_EQ(at(m->cx + 30, m->cy + 20), one) << role;
        EXPECT_EQ(at(m->cx + 31, m->cy + 21 - 1), one) << role;
        EXPECT_EQ(at(m->cx + 33, m->cy + 20), 0) << "joining: not marked";
        // Only the owner's colour is ruled out here, not black demanded, so the check says nothing
        // about what else that cell may show.
        EXPECT_NE(at(m->cx + 0, m->cy + 20), owner_colour(draw_page, 3)) << "on the border: not marked";
        for (int dy = -1; dy <= 1; dy++)
            for (int dx = -1; dx <= 1; dx++) {
                EXPECT_EQ(at(m->cx + 12 + dx, m->cy + 17 + dy), one) << "their main-base";
                EXPECT_EQ(at(m->cx + 22 + dx, m->cy + 17 + dy), 0) << "nobody's main-base";
            }
        tick_count = 4;
        m->draw(m);
        EXPECT_NE(at(m->cx + 30, m->cy + 20), one) << "the craft blinks";
        EXPECT_EQ(at(m->cx + 12, m->cy + 17), one) << "the base does not";
    }
    bases[0].health = 0;                    // destroyed: no mark
    m->draw(m);
    EXPECT_EQ(at(m->cx + 12, m->cy + 17), 0);
    // The base list belongs to a local vector, so the global pointer must be cleared before the
    // vector goes.
    mbases = nullptr;
}

TEST_F(GameWinTest, PulseCirclesAreClippedToTheMiniMap)
{
    RadarPulse near{}, edge{}, empty{};
    near.active = 1;
    near.ring = 5;
    near.rings = 10;
    near.tile_x = 20;
    near.tile_y = 15;
    near.start = near.ring_time = 0;
    // Such long steps keep the pulses at ring 5 while the frame runs, so the circles have a known
    // radius of 5 and a known grey.
    near.step_ms = near.period_ms = 1000000;
    edge = near;
    edge.tile_x = 2;
    edge.tile_y = 12;
    edge.ring = 5;
    empty = near;
    // A pulse with no rings must be passed over without trouble, since the grey depends on the
    // ring's share of rings.
    empty.rings = 0;
    // The links are made only after the copies; copying a linked pulse would have copied its next
    // pointer as well.
    near.next = &edge;
    edge.next = &empty;
    pulses = &near;
    open_minimap_window();
    frame(10, 10, 0);
    GuiWindow *m = window_list;
    // grey 256 - 128 = 128 is the palette's shadow grey
    EXPECT_EQ(at(m->cx + 25, m->cy + 15), P_SHADOW);
    EXPECT_EQ(at(m->cx + 20, m->cy + 10), P_SHADOW);
    EXPECT_EQ(at(m->cx + 2, m->cy + 7), P_SHADOW);      // the edge pulse inside
    EXPECT_EQ(at(m->cx - 3, m->cy + 12), P_LIGHT);      // its circle outside stays the frame's
    // Drawing the circles narrows the page's clip rectangle. It must be back to the full page
    // afterwards, or whatever is drawn next would be cut to the Mini-Map.
    EXPECT_EQ(page->cl, 0);
    EXPECT_EQ(page->cr, page->w);
    EXPECT_EQ(page->ct, 0);
    EXPECT_EQ(page->cb, page->h);
    pulses = nullptr;
}

TEST_F(GameWinTest, MiniMapPressSetsTheCarriedMovingUnitsDestination)
{
    Unit *u = add_unit(3, 3);
    u->order = ORDER_TRAVEL;
    u->uid = 1234;
    player.carried = u;
    diagnostics = true;
    open_minimap_window();
    GuiWindow *m = window_list;
    // A frame with no button settles the window's size and position before they are recorded, and
    // makes the following press a new one.
    frame(0, 0, 0);
    int x = m->x, y = m->y;
    testing::internal::CaptureStdout();
    frame(m->cx + 7, m->cy + 9, 1);
    for (int i = 0; i < 50; i++)
        frame(m->cx + 12, m->cy + 20, 1);
    // Capturing works below the stdio buffer, so buffered text must be flushed before it is
    // collected.
    fflush(stdout);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(u->dest_x, 12);           // the destination follows the pointer
    EXPECT_EQ(u->dest_y, 20);
    EXPECT_EQ(m->x, x);                 // no drag
    EXPECT_EQ(m->y, y);
    // The destination was set on each held frame, but the message came only with the press itself
    // and so names the first cell, (7,9), not the final (12,20).
    EXPECT_EQ(times_said(out, "Dest for unit #1234 set to"), 1) << out;
    EXPECT_TRUE(said(out, "Dest for unit #1234 set to (7,9)"));
    EXPECT_EQ(count_unit_windows(), 0); // the press did not reach the map

    testing::internal::CaptureStdout();
    // Releasing the button is what allows the message to be given again.
    frame(m->cx + 12, m->cy + 20, 0);
    frame(m->cx + 3, m->cy + 4, 1);     // a second press tells again
    frame(m->cx + 5, m->cy + 4, 1);
    fflush(stdout);
    out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(times_said(out, "Dest for unit #1234 set to (3,4)"), 1) << out;
    EXPECT_EQ(times_said(out, "Dest for unit #1234 set to"), 1) << out;
}

TEST_F(GameWinTest, MiniMapPressWithoutAMovingUnitDragsIt)
{
    Unit *u = add_unit(3, 3);
    u->order = ORDER_GUARD;
    player.carried = u;
    open_minimap_window();
    GuiWindow *m = window_list;
    frame(0, 0, 0);
    int x = m->x, y = m->y;
    frame(m->cx + 7, m->cy + 9, 1);
    frame(m->cx + 2, m->cy + 19, 1);
    // Still -1, the value of a unit without a destination: a guarding unit is not sent anywhere,
    // and the press falls through to dragging.
    EXPECT_EQ(u->dest_x, -1);
    // The pointer went from (7, 9) to (2, 19) within the map, so the window moves by (-5, +10) and
    // its client area must follow.
    EXPECT_EQ(m->x, x - 5);
    EXPECT_EQ(m->y, y + 10);
    EXPECT_EQ(m->cx, m->x + 6);
    EXPECT_EQ(m->cy, m->y + 6);
}

// the order window

TEST_F(GameWinTest, EnterOpensTheOrderWindowOnTopAndEnterAgainClosesIt)
{
    open_window(0, 0, 10, 10, 0, "Other", nullptr, nullptr, nullptr);
    toggle_order_window();
    ASSERT_EQ(count_order_windows(), 1);
    GuiWindow *o = topmost_window();
    EXPECT_TRUE(is_order_window(o));
    EXPECT_STREQ(o->title, "Place Unit Orders");
    EXPECT_EQ(o->x, 640 / 2 - 94);
    EXPECT_EQ(o->y, 32);
    EXPECT_EQ(o->w, text_length(font, "Place Unit Orders") + 30) << "its pictures take 4 * 28 + 28: the title needs more";
    EXPECT_EQ(o->ch, 22 + 16 + 20) << "the pictures, the prices and two rows of names";
    EXPECT_EQ(o->flags, 0);
    EXPECT_EQ(o->data, nullptr);
    toggle_order_window();
    EXPECT_EQ(count_order_windows(), 0);
    // Only the order window went away; the unrelated one is still open.
    EXPECT_EQ(window_count(), 1);
}

TEST_F(GameWinTest, OrderWindowTitleFollowsThePurchase)
{
    struct Case { int type, ready; const char *title; } cases[] = {
        {-1, 0, "Place Unit Orders"}, {2, 0, "Ordering a Tank"}, {2, 1, "Tank Ready"}, {1, 0, "Ordering a PT Boat"},
        {3, 1, "Gunship Ready"},
    };
    for (const Case &c : cases) {
        // The pending type and the ready flag are set before opening because the title is chosen
        // at that moment.
        local_pilot.pending_type = c.type;
        local_pilot.order_ready = static_cast<uint8_t>(c.ready);
        toggle_order_window();
        GuiWindow *o = topmost_window();
        EXPECT_STREQ(o->title, c.title);
        toggle_order_window();
    }
}

TEST_F(GameWinTest, AfterClosingWithTheBoxEnterOpensANewOne)
{
    toggle_order_window();
    GuiWindow *o = topmost_window();
    int bx = o->x + o->w - 8, by = o->y + 10;
    frame(bx, by, 1);
    frame(bx, by, 0);
    EXPECT_EQ(count_order_windows(), 0);
    // If closing by the box left the window recorded as open, this toggle would try to close it
    // instead of opening another.
    toggle_order_window();
    EXPECT_EQ(count_order_windows(), 1);
}

TEST_F(GameWinTest, OrderProgressShowsInTheTitle)
{
    struct Case { int type; uint32_t start, now; const char *title; } cases[] = {
        {UNIT_TANK, 1000, 5000, "Tank Order: 50%"},
        {UNIT_TANK, 0, 0, "Tank Order: 0%"},
        {UNIT_TRUCK, 0, 1999, "Truck Order: 50%"},
        {UNIT_TRUCK, 0, 1979, "Truck Order: 49%"},
        {UNIT_GUNSHIP, 100, 7079, "Gunship Order: 100%"},
    };
    for (const Case &c : cases) {
        local_pilot.pending_type = c.type;
        local_pilot.order_start = c.start;
        game_time = c.now;
        toggle_order_window();
        GuiWindow *o = topmost_window();
        o->draw(o);
        EXPECT_STREQ(o->title, c.title);
        toggle_order_window();
    }
}

TEST_F(GameWinTest, OrderTitleStaysOnceTheBuildTimeIsUp)
{
    local_pilot.pending_type = UNIT_TANK;
    local_pilot.order_start = 1000;
    // 9000 - 1000 = 8000 ms is the tank's whole build time, so drawing must leave the title alone.
    // Otherwise it would overwrite the later "Tank Ready" on each frame.
    game_time = 9000;
    toggle_order_window();
    GuiWindow *o = topmost_window();
    o->draw(o);
    EXPECT_STREQ(o->title, "Ordering a Tank");
    set_order_window_titles("Tank Ready");
    game_time = 9500;
    o->draw(o);
    EXPECT_STREQ(o->title, "Tank Ready");
}

TEST_F(GameWinTest, OrderTitlesChangeOnlyOrderWindows)
{
    open_window(0, 0, 10, 10, 0, "Other", nullptr, nullptr, nullptr);
    toggle_order_window();
    set_order_window_titles("Truck Order: 0%");
    EXPECT_STREQ(topmost_window()->title, "Truck Order: 0%");
    EXPECT_TRUE(window_titled("Other"));
}

TEST_F(GameWinTest, OrderWindowShowsPicturesAndPrices)
{
    toggle_order_window();
    GuiWindow *o = topmost_window();
    o->draw(o);
    int cx = o->cx, cy = o->cy;
    EXPECT_EQ(at(cx, cy), P_WHITE);
    // The white fill includes the far edge, at cw and ch themselves, not one pixel short of them.
    EXPECT_EQ(at(cx + o->cw, cy + o->ch), P_WHITE);
    for (int i = 0; i < 4; i++) {
        // Pictures stand 32 pixels apart and are centred in a row 22 high. The 20 pixel tank
        // starts at 4 + 1 = 5, the 16 pixel truck at 4 + 3 = 7.
        int X = cx + 14 + i * 32, top = cy + 4 + (22 - pic_h[i]) / 2;
        EXPECT_EQ(at(X, top), P_RED) << i;
        EXPECT_EQ(at(X + pic_w[i] - 1, top + pic_h[i] - 1), P_RED) << i;
        EXPECT_EQ(at(X, top - 1), P_WHITE) << i;
        char price[16];
        snprintf(price, sizeof price, "$%d", unit_types[i].price);
        EXPECT_TRUE(text_matches(price, X + pic_w[i] / 2, cy + 22 + 6, true, P_BLACK)) << price;
    }
}

TEST_F(GameWinTest, AClickOnTheOrderWindowWhilePendingChangesNothing)
{
    local_pilot.pending_type = UNIT_TANK;
    local_pilot.order_start = 0;
    toggle_order_window();
    GuiWindow *o = topmost_window();
    int X = o->cx + 14 + 5, Y = o->cy + 10;
    // Puts a unit on the map right beneath the click, so a click that leaked through the window
    // would show itself by opening a unit window.
    add_unit(X / 32, Y / 32);
    frame(X, Y, 1);
    frame(X, Y, 0);
    EXPECT_EQ(local_pilot.pending_type, UNIT_TANK);
    EXPECT_EQ(count_unit_windows(), 0);     // taken by the window
    EXPECT_TRUE(window_is_open(o));
}

TEST_F(GameWinTest, OrderWindowDragsByItsTitleStrip)
{
    toggle_order_window();
    GuiWindow *o = topmost_window();
    frame(o->x + 20, o->y + 10, 1);
    frame(o->x + 50, o->y + 40, 1);
    EXPECT_EQ(o->x, 640 / 2 - 94 + 30);
    // The client area starts 19 pixels below the window's top, and the drag moved both by 30.
    EXPECT_EQ(o->cy, 32 + 30 + 19);
}

// unit windows

TEST_F(GameWinTest, AClickOnAUnitsCellOpensOneWindowPerUnit)
{
    Unit *a = add_unit(5, 5), *b = add_unit(5, 5, UNIT_GUNSHIP);
    a->uid = 1054;
    b->uid = 2001;
    add_unit(9, 9);
    // Opened before the click, so the new unit windows have to come in above an existing one.
    open_window(300, 300, 40, 40, 0, "Other", nullptr, nullptr, nullptr);
    frame(5 * 32 + 10, 5 * 32 + 10, 1);
    ASSERT_EQ(count_unit_windows(), 2);
    EXPECT_TRUE(is_unit_window(topmost_window())) << "a new unit window is on top, where it can be seen";
    for (GuiWindow *w = window_list; w; w = w->next) {
        if (!is_unit_window(w))
            continue;
        EXPECT_TRUE(w->data == a || w->data == b);
        EXPECT_STREQ(w->title, w->data == a ? "Tank #1054" : "Gunship #2001");
        // A lower bound only, since a long title may widen the window.
        EXPECT_GE(w->cw, 120);
        EXPECT_EQ(w->ch, 50);
        EXPECT_EQ(w->flags, 0);
    }
}

TEST_F(GameWinTest, AClickNextToAUnitOpensItsWindowTwoCellsAwayNothing)
{
    struct Case { int cx, cy, windows; } cases[] = {
        {5, 5, 1}, {6, 6, 1}, {4, 4, 1}, {6, 4, 1}, {4, 5, 1}, {5, 6, 1}, {7, 7, 0}, {7, 5, 0}, {5, 3, 0},
    };
    add_unit(5, 5);
    for (const Case &c : cases) {
        // A window left from the case before could lie over the next cell and take the click.
        close_all_windows();
        frame(c.cx * 32 + 16, c.cy * 32 + 16, 1);
        EXPECT_EQ(count_unit_windows(), c.windows) << c.cx << "," << c.cy;
        frame(c.cx * 32 + 16, c.cy * 32 + 16, 0);
    }
}

TEST_F(GameWinTest, NeighboursAreTriedInOrderAndTheFirstThatOpensWins)
{
    Unit *left = add_unit(4, 5);
    add_unit(6, 6);
    Unit *above = add_unit(5, 4);
    // The clicked cell itself is empty, with units above, to the left and on a diagonal. The
    // search stops at the first neighbour that opens something, so one click gives one window and
    // not three.
    frame(5 * 32 + 16, 5 * 32 + 16, 1);
    ASSERT_EQ(count_unit_windows(), 1);
    EXPECT_EQ(window_list->data, above);     // (x, y - 1) comes before (x - 1, y)
    (void)left;
}

TEST_F(GameWinTest, HoldingTheButtonOpensTheWindowOnce)
{
    add_unit(5, 5);
    for (int i = 0; i < 5; i++)
        frame(5 * 32 + 16, 5 * 32 + 16, 1);
    EXPECT_EQ(count_unit_windows(), 1);
    close_all_windows();
    // Changing from left to right without a frame at 0 is not a release, so adding the left button
    // again (3) is still the old press.
    frame(5 * 32 + 16, 5 * 32 + 16, 2);      // the right button keeps the latch
    frame(5 * 32 + 16, 5 * 32 + 16, 3);
    EXPECT_EQ(count_unit_windows(), 0);
    frame(5 * 32 + 16, 5 * 32 + 16, 0);
    frame(5 * 32 + 16, 5 * 32 + 16, 1);
    EXPECT_EQ(count_unit_windows(), 1);
}

TEST_F(GameWinTest, RightPressAloneOpensNothing)
{
    add_unit(5, 5);
    frame(5 * 32 + 16, 5 * 32 + 16, 2);
    EXPECT_EQ(count_unit_windows(), 0);
    // A right press must not set the latch either, or a left press following it would be ignored.
    EXPECT_FALSE(inspect_latch);
}

TEST_F(GameWinTest, UnitWindowsGoToARandomPlace)
{
    add_unit(5, 5);
    srand(7);
    // Draws the same two numbers in advance. The first one places y and the second x, so swapping
    // the calls in the placement code would fail here.
    int r1 = rand(), r2 = rand();
    srand(7);
    open_unit_windows(5, 5);
    EXPECT_EQ(window_list->y, r1 % 280 + 32);
    EXPECT_EQ(window_list->x, r2 % 440 + 32);
}

TEST_F(GameWinTest, UnitWindowsOnASmallScreenGoToItsEdge)
{
    add_unit(5, 5);
    // The random span is the screen's size less 200, as 640 gives 440 and 480 gives 280. At 200 or
    // below no span is left to take a remainder by, so that coordinate becomes 0.
    struct Case { int w, h, x_fixed, y_fixed; } cases[] = {{200, 150, 1, 1}, {320, 200, 0, 1}, {150, 240, 1, 0}};
    for (const Case &c : cases) {
        close_all_windows();
        test_set_screen(c.w, c.h);
        ASSERT_EQ(open_unit_windows(5, 5), 1);
        if (c.x_fixed) EXPECT_EQ(window_list->x, 0);
        else EXPECT_GE(window_list->x, 32);
        if (c.y_fixed) EXPECT_EQ(window_list->y, 0);
        else EXPECT_GE(window_list->y, 32);
    }
}

TEST_F(GameWinTest, UnitWindowShowsPictureHealthOrderDirectionAndSpeed)
{
    Unit *u = add_unit(5, 5, UNIT_TANK);    // picture 28 x 20
    u->health = 50;
    u->max_health = 100;
    u->order = ORDER_TRAVEL;
    u->facing = 77;
    u->speed = 0x18000;                     // 1.5 rounds to 2
    open_unit_windows(5, 5);
    GuiWindow *w = window_list;
    w->draw(w);
    int cx = w->cx, cy = w->cy, th = text_height(font);
    EXPECT_EQ(at(cx + 2, cy + 2), P_RED);   // the picture
    EXPECT_EQ(at(cx + 29, cy + 21), P_RED);
    EXPECT_EQ(at(cx + 30, cy + 22), P_WHITE);
    // bar from cx + 33, length (120 - 28 - 7) * 50 / 100 = 42
    EXPECT_EQ(at(cx + 34, cy + 12), P_RED);
    EXPECT_EQ(at(cx + 75, cy + 12), P_RED);
    EXPECT_EQ(at(cx + 76, cy + 12), P_WHITE);
    EXPECT_EQ(at(cx + 118, cy + 12), 0);    // the outline's right edge
    EXPECT_EQ(at(cx + 50, cy + 8), 0);      // its top
    EXPECT_EQ(at(cx + 50, cy + 16), 0);     // its bottom
    EXPECT_TRUE(text_matches("Moving", cx + 60, cy + 24, true));
    EXPECT_TRUE(text_matches("Dir: 77", cx + 2, cy + 20 + th + 6, false));
    EXPECT_TRUE(text_matches("Speed: 2", cx + 2, cy + 20 + 2 * th + 6, false));
}

TEST_F(GameWinTest, UnitWindowTextsForEveryOrder)
{
    const char *names[] = {"Guarding", "SEIZURE!", "Moving", "Hunting Player", "Waiting", "Attacking Base",
                           "Unknown order!!!"};
    Unit *u = add_unit(5, 5, UNIT_TRUCK);   // picture 20 x 16
    open_unit_windows(5, 5);
    GuiWindow *w = window_list;
    for (int order = 0; order < 7; order++) {
        // The seventh round uses 200, far outside the known orders, to reach the fallback text.
        u->order = static_cast<uint8_t>(order == 6 ? 200 : order);
        w->draw(w);
        EXPECT_TRUE(text_matches(names[order], w->cx + 60, w->cy + 16 + 4, true)) << names[order];
    }
    // Speed is 16.16 fixed point. 0x17fff is just under 1.5 and rounds down to 1, where 0x18000 in
    // the case above rounds up to 2.
    u->speed = 0x17fff;
    w->draw(w);
    EXPECT_TRUE(text_matches("Speed: 1", w->cx + 2, w->cy + 16 + 2 * text_height(font) + 6, false));
}

TEST_F(GameWinTest, UnitWindowWithoutHealthDrawsOnlyTheOutline)
{
    Unit *u = add_unit(5, 5, UNIT_TANK);
    // A negative health must give an empty bar, not one drawn backwards over the outline or the
    // picture.
    u->health = -1;
    open_unit_windows(5, 5);
    GuiWindow *w = window_list;
    w->draw(w);
    EXPECT_EQ(at(w->cx + 34, w->cy + 12), P_WHITE);
    EXPECT_EQ(at(w->cx + 33, w->cy + 12), 0);
    u->health = 500;                        // more than the maximum stays in the outline
    w->draw(w);
    EXPECT_EQ(at(w->cx + 117, w->cy + 12), P_RED);
    EXPECT_EQ(at(w->cx + 119, w->cy + 12), P_WHITE);
}

TEST_F(GameWinTest, UnitWindowWithoutAUnitClosesItself)
{
    add_unit(5, 5);
    open_unit_windows(5, 5);
    open_window(0, 0, 10, 10, 0, "Other", nullptr, nullptr, nullptr);
    for (GuiWindow *w = window_list; w; w = w->next)
        if (is_unit_window(w))
            w->data = nullptr;
    frame(600, 450, 0);
    EXPECT_EQ(count_unit_windows(), 0);
    EXPECT_EQ(window_count(), 1);
}

TEST_F(GameWinTest, UnitWindowDragsAnywhereInside)
{
    add_unit(5, 5);
    open_unit_windows(5, 5);
    GuiWindow *w = window_list;
    int x = w->x, y = w->y;
    // The press is well below the title strip: a unit window can be dragged by its client area,
    // unlike the order window.
    frame(x + 60, y + 40, 1);
    frame(x + 70, y + 35, 1);
    EXPECT_EQ(w->x, x + 10);
    EXPECT_EQ(w->y, y - 5);
    frame(x + 70, y + 35, 0);
    EXPECT_TRUE(window_is_open(w));
    EXPECT_EQ(topmost_window(), w);
}

TEST_F(GameWinTest, AClickOnAPictureBuysThatUnit)
{
    // Offsets count from the picture's left edge and the top of the row. A truck 20 x 16 is hit
    // from dx = 1 and up to dy = 15, although it is drawn three pixels lower.
    struct Case { int type, dx, dy, funds; int bought; } cases[] = {
        {UNIT_TRUCK, 5, 8, 1000, UNIT_TRUCK},
        {UNIT_TRUCK, 5, 1, 1000, UNIT_TRUCK},   // the area starts at the row's top, above the drawn picture
        {UNIT_TRUCK, 5, 16, 1000, -1},          // and ends a picture's height below it
        {UNIT_TRUCK, 0, 8, 1000, -1},           // the picture's edge is outside
        {UNIT_TANK, 27, 8, 1000, UNIT_TANK},
        {UNIT_TANK, 28, 8, 1000, -1},
        {UNIT_GUNSHIP, 3, 3, 699, -1},          // short of its price
    };
    for (const Case &c : cases) {
        // Each case starts with nothing on order, since a pending purchase makes the window ignore
        // clicks.
        local_pilot.pending_type = -1;
        player.funds = c.funds;
        game_time = 1234;
        toggle_order_window();
        GuiWindow *o = topmost_window();
        int X = o->cx + 14 + c.type * 32, Y = o->cy + 4;
        frame(X + c.dx, Y + c.dy, 1);
        frame(X + c.dx, Y + c.dy, 0);
        EXPECT_EQ(local_pilot.pending_type, c.bought) << c.type << " " << c.dx << "," << c.dy;
        if (c.bought >= 0) {
            EXPECT_EQ(player.funds, c.funds - unit_types[c.type].price);
            EXPECT_EQ(local_pilot.order_start, 1234u);
            char want[64];
            snprintf(want, sizeof want, "%s Order: 0%%", unit_types[c.type].name);
            EXPECT_STREQ(o->title, want);
        } else {
            EXPECT_EQ(player.funds, c.funds);
            EXPECT_STREQ(o->title, "Place Unit Orders");
        }
        toggle_order_window();
    }
}

TEST_F(GameWinTest, BuyingWithoutTheMoneyIsRefused)
{
    player.funds = 100;
    toggle_order_window();
    GuiWindow *o = topmost_window();
    testing::internal::CaptureStdout();
    frame(o->cx + 14 + 3, o->cy + 8, 1);
    fflush(stdout);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(said(out, "Insufficient funds to purchase a Truck!"));
    EXPECT_EQ(local_pilot.pending_type, -1);
    EXPECT_EQ(player.funds, 100);
}

TEST_F(GameWinTest, AHeldPressBuysOrIsRefusedOncePerPress)
{
    player.funds = 100;
    toggle_order_window();
    GuiWindow *o = topmost_window();
    int X = o->cx + 14 + 3, Y = o->cy + 8;
    testing::internal::CaptureStdout();
    for (int i = 0; i < 120; i++)       // a second's press at 120 frames a second
        frame(X, Y, 1);
    frame(X, Y, 0);
    for (int i = 0; i < 10; i++)        // and a second, shorter one
        frame(X, Y, 1);
    frame(X, Y, 0);
    fflush(stdout);
    std::string out = testing::internal::GetCapturedStdout();
    // 120 held frames and then 10 more give two messages, so the refusal follows the press and not
    // the frame or the time held.
    EXPECT_EQ(times_said(out, "Insufficient funds to purchase a Truck!"), 2) << "once for each press";

    // Funds equal to the price are enough, and the purchase leaves exactly 0.
    player.funds = unit_types[UNIT_TRUCK].price;
    frame(X, Y, 1);
    local_pilot.pending_type = -1;                  // the order was taken at once: the press goes on
    for (int i = 0; i < 30; i++)
        frame(X, Y, 1);
    EXPECT_EQ(local_pilot.pending_type, -1) << "a held press does not buy again";
    EXPECT_EQ(player.funds, 0);
}

TEST_F(GameWinTest, APressStaysWithTheWindowItBeganOnUntilReleased)
{
    edit_mode = true;
    stamp_w = stamp_h = 1;
    toggle_order_window();
    GuiWindow *o = topmost_window();
    // A copy of the whole map, so a change to any cell by the painting tool is noticed.
    std::vector<uint16_t> before(map, map + map_width * map_height);
    frame(o->cx + 2, o->cy + o->ch - 3, 1);     // white client area, no picture
    for (int y = 300; y < 420; y += 10)
        frame(100, y, 1);                       // off the window, over the map, still held
    EXPECT_EQ(std::vector<uint16_t>(map, map + map_width * map_height), before) << "the map was painted";
    EXPECT_EQ(o->x, 640 / 2 - 94);
    // Ends the press that the window owned; only after this can the map receive one.
    frame(100, 420, 0);
    frame(100, 420, 1);                         // a new press on the map paints it
    EXPECT_NE(std::vector<uint16_t>(map, map + map_width * map_height), before);
}

TEST_F(GameWinTest, APressThatBeganOnTheMapDragsNoWindowItCrosses)
{
    toggle_order_window();
    GuiWindow *o = topmost_window();
    int x = o->x, y = o->y;
    // The reverse case: the map owns this press, so crossing the title strip with the button down
    // must not pick the window up.
    frame(o->x + 20, o->y + 200, 1);            // on the map, below the window
    frame(o->x + 20, o->y + 10, 1);             // across its title strip
    frame(o->x + 60, o->y + 40, 1);
    frame(o->x + 60, o->y + 40, 0);
    EXPECT_EQ(o->x, x);
    EXPECT_EQ(o->y, y);
}
