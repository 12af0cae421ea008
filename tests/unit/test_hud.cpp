// test_hud.cpp -- the HUD's bars, texts, peer lines and debug read-outs, the
// quick help and the path tool, read back from a 640 x 480 page.
#include "fixture.h"
#include "frame/clocks.h"
#include "frame/game.h"
#include "sim/editing.h"
#include "frame/keys.h"
#include "frame/platform.h"
#include "frame/settings.h"
#include "net/packets.h"
#include "net/service.h"
#include "sim/pilot.h"
#include "sim/bases.h"
#include "sim/craft.h"
#include "sim/pathfind.h"
#include "sim/projectiles.h"
#include "view/hud.h"
#include "world/grid.h"
#include <cstring>
#include <string>
#include <vector>

// A 640 x 480 game drawing in true colour, so colours read back as RGB.
class HudTest : public GameTest {
protected:
    BITMAP *page = nullptr;
    // Height of the virtual page. The bars and peer lines hang from the bottom edge, so the tests
    // write their rows as vh minus a distance.
    int vh = 0;
    void SetUp() override
    {
        GameTest::SetUp();
        // Must come before create_bitmap, which makes bitmaps in the current depth; TearDown goes
        // back to 8 bits for the tests that follow.
        set_color_depth(32);
        settings.screen_w = 640;
        settings.screen_h = 480;
        settings.virtual_w = 704;
        settings.virtual_h = 544;
        vh = 544;
        page = create_bitmap(704, 544 + 32);
        clear_to_color(page, 0);
        draw_page = page;
        player.health = 100;
        player.fuel = 10000;
        snprintf(player.name, sizeof player.name, "%s", "Pilot");
    }
    void TearDown() override
    {
        draw_page = nullptr;
        destroy_bitmap(page);
        // Tests point home_base and mbases at objects on their own stack, so both are dropped here
        // before another test can follow them.
        player.home_base = nullptr;
        mbases = nullptr;
        settings.net_role = 0;
        set_color_depth(8);
    }
    int rgb(int r, int g, int b) { return makecol(r, g, b); }
    int text_colour() { return makecol(223, 207, 239); }

    // True when exactly `text` in the HUD's colour stands at (x, y): every
    // pixel of the text is there, and nothing else of that colour is around it.
    ::testing::AssertionResult shows(int x, int y, const char *text, FONT *f = font)
    {
        // The 16 extra columns catch text that runs on: "Bob [1]" would not match where "Bob [1]9"
        // stands.
        int w = text_length(f, text) + 16, h = text_height(f);
        BITMAP *ref = create_bitmap(w, h);
        clear_to_color(ref, 0);
        // Colour 1 on a transparent background turns the reference into a mask, so it can be
        // compared with the page whatever colour the HUD uses.
        textout_ex(ref, f, text, 0, 0, 1, -1);
        int lit = 0;
        for (int j = 0; j < h; j++)
            for (int i = 0; i < w; i++) {
                bool want = getpixel(ref, i, j) == 1;
                bool got = getpixel(page, x + i, y + j) == text_colour();
                lit += want;
                if (want != got) {
                    destroy_bitmap(ref);
                    return ::testing::AssertionFailure() << "\"" << text << "\" differs at (" << x + i << ","
                                                         << y + j << ")";
                }
            }
        destroy_bitmap(ref);
        // A text without a lit pixel would match any blank spot, so it counts as a failure and not
        // as a match.
        if (!lit)
            return ::testing::AssertionFailure() << "empty text";
        return ::testing::AssertionSuccess();
    }
};

// A bar's last filled column is 32 plus its percentage: health 50 ends at 82, fuel 2500 of 10000
// at 32 + 25 = 57, and a base at 7000 at 32 + 70 = 102. Each check takes that column and the empty
// one after it.
TEST_F(HudTest, BarsShowHealthFuelAndHomeBase)
{
    MainBase home{};
    home.health = 7000;
    player.home_base = &home;
    player.health = 50;
    player.fuel = 2500;
    draw_hud();
    // the fuel bar amber: unlike the grass and the sea it lies over
    int red = rgb(190, 56, 64), amber = rgb(255, 178, 32), blue = rgb(72, 145, 222), white = rgb(255, 255, 255);
    EXPECT_EQ(getpixel(page, 82, vh - 45), red);
    EXPECT_EQ(getpixel(page, 83, vh - 45), 0);
    EXPECT_EQ(getpixel(page, 57, vh - 36), amber);
    EXPECT_EQ(getpixel(page, 58, vh - 36), 0);
    EXPECT_EQ(getpixel(page, 102, vh - 54), blue);
    EXPECT_EQ(getpixel(page, 103, vh - 54), 0);
    // Top and bottom rows of the three frames, which are seven rows high and nine apart. Column
    // 132 is the frames' right edge.
    for (int y : {vh - 57, vh - 51, vh - 48, vh - 42, vh - 39, vh - 33}) {
        EXPECT_EQ(getpixel(page, 132, y), white) << y;
        EXPECT_EQ(getpixel(page, 90, y), white) << y;
    }
}

// Unclamped, health 250 would fill to column 282 and a negative value would run left of column 32,
// so the columns just outside the frame, 133 and 31, are read.
TEST_F(HudTest, OutOfRangeValuesKeepTheBarsInTheirFrames)
{
    player.health = 250;
    player.fuel = -400;
    draw_hud();
    EXPECT_EQ(getpixel(page, 133, vh - 45), 0) << "health bar stops at 100";
    EXPECT_EQ(getpixel(page, 31, vh - 36), 0) << "fuel bar never grows left";
    // The page keeps what the first draw left, so it is cleared before the second is judged.
    clear_to_color(page, 0);
    player.health = -7;
    draw_hud();
    EXPECT_EQ(getpixel(page, 31, vh - 45), 0) << "health bar never grows left";
    EXPECT_EQ(player.health, -7) << "the HUD only reads the craft (the world pass keeps its health at 0 or more)";
}

// With no home base set there is nothing to measure, so draw_hud has to cope with the null
// pointer: the frame stands and its inside stays black.
TEST_F(HudTest, WithoutAHomeBaseOnlyItsFrame)
{
    draw_hud();
    EXPECT_EQ(getpixel(page, 132, vh - 54), rgb(255, 255, 255));
    EXPECT_EQ(getpixel(page, 60, vh - 54), 0);
}

// The plain line shows kills less deaths, 5 - 3 = 2. With diagnostics on, the id follows the name
// and both numbers appear as 5/3.
TEST_F(HudTest, FundsAndScoreLines)
{
    player.funds = 1234;
    player.kills = 5;
    player.deaths = 3;
    player.id = 4;
    draw_hud();
    // each bar's label beside it, the bar's texts after the labels
    EXPECT_TRUE(shows(134, vh - 57, "Base"));
    EXPECT_TRUE(shows(134, vh - 48, "Hull"));
    EXPECT_TRUE(shows(134, vh - 40, "Fuel"));
    EXPECT_TRUE(shows(182, vh - 57, "$1234"));
    EXPECT_TRUE(shows(182, vh - 48, "Pilot [2]"));
    clear_to_color(page, 0);
    diagnostics = true;
    draw_hud();
    EXPECT_TRUE(shows(182, vh - 48, "Pilot-4 [5/3]"));
}

// The name holds printf conversions. Used as a format string it would fetch arguments that were
// not passed; handled as data it comes out letter for letter.
TEST_F(HudTest, APercentInTheNameShowsUnchanged)
{
    snprintf(player.name, sizeof player.name, "%s", "50%s%n");
    draw_hud();
    EXPECT_TRUE(shows(182, vh - 48, "50%s%n [0]"));
}

// The visible screen ends at column 32 + 640 = 672, so the text starts at 672 less its own width
// and a longer number moves the start to the left.
TEST_F(HudTest, FrameRateKeepsItsRightEdgeAtTheScreenEdge)
{
    fps = 7;
    draw_hud();
    int w7 = text_length(font, "7 fps");
    EXPECT_TRUE(shows(640 + 32 - w7, 32, "7 fps"));
    clear_to_color(page, 0);
    fps = 12345;
    draw_hud();
    int w5 = text_length(font, "12345 fps");
    EXPECT_TRUE(shows(640 + 32 - w5, 32, "12345 fps"));
    EXPECT_GT(w5, w7);
    // Columns 672 to 703 are on the page but outside the visible screen; no text pixel may land
    // there.
    for (int y = 32; y < 40; y++)
        for (int x = 672; x < 704; x++)
            ASSERT_NE(getpixel(page, x, y), text_colour()) << "past the visible edge at " << x;
}

TEST_F(HudTest, DebugBlockReadsTheCraft)
{
    debug_overlay = true;
    player.tile_x = 10;
    player.tile_y = 11;
    player.pix_x = 5;
    player.pix_y = 6;
    // Speed is 16.16 fixed point: 5 * 65536 / 2 = 163840 is 2.5, shown as 3.
    player.speed = 5 * 65536 / 2;
    player.dir = 77;
    // The read-out takes the eight bits as a signed number, so 0xff appears as -1.
    player.input_bits = 0xff;
    local_pilot.slide_x = 3;
    local_pilot.slide_y = -4;
    alloc_tally = 4321;
    draw_hud();
    EXPECT_TRUE(shows(32, 130, "slide: 3,-4"));
    EXPECT_TRUE(shows(150, 130, "speed: 3")) << "2.5 rounds half up";
    EXPECT_TRUE(shows(250, 130, "dir: 77"));
    EXPECT_TRUE(shows(400, 170, "input=-1"));
    EXPECT_TRUE(shows(32, 220, "Allocated: 4321"));
    EXPECT_TRUE(shows(32, 190, "Base health: 0/1 (0.0%)")) << "no bases yet: divides by 1";
    // These are globals that outlive the fixture, so they are zeroed for the next test.
    local_pilot.slide_x = local_pilot.slide_y = 0;
    alloc_tally = 0;
}

// The start value is the sum over the base list at the first draw, 10000 + 10000. Later draws keep
// it, so with one base down to 5000 the line reads 15000 of 20000, or 75.0%.
TEST_F(HudTest, DebugBlockBaseHealthAgainstTheFirstDraw)
{
    MainBase a{}, b{};
    a.health = 10000;
    b.health = 10000;
    a.next = &b;
    mbases = &a;
    draw_hud();     // takes the start value even with the overlay off
    EXPECT_EQ(base_health_start, 20000);
    a.health = 5000;
    debug_overlay = true;
    draw_hud();
    EXPECT_EQ(base_health_start, 20000);
    EXPECT_TRUE(shows(32, 190, "Base health: 15000/20000 (75.0%)"));
}

TEST_F(HudTest, NoDebugBlockWhenTheOverlayIsOff)
{
    draw_hud();
    // Rows 64 to 229 cover the places where the debug texts stand when the overlay is on, from row
    // 130 to row 220 and the 8 rows below it.
    for (int y = 64; y < 230; y++)
        for (int x = 32; x < 600; x++)
            ASSERT_NE(getpixel(page, x, y), text_colour()) << x << "," << y;
}

// Row vh - 50 lies in the gap between the base frame, which ends at vh - 51, and the hull frame,
// which starts at vh - 48. Only a backing can change it, so it turns black on the map screen and
// stays blue in play.
TEST_F(HudTest, OverviewGetsABlackBackingForTheBars)
{
    clear_to_color(page, rgb(0, 0, 255));
    game_state = STATE_MAP;
    draw_hud();
    EXPECT_EQ(getpixel(page, 100, vh - 50), 0);
    clear_to_color(page, rgb(0, 0, 255));
    game_state = STATE_PLAY;
    draw_hud();
    EXPECT_EQ(getpixel(page, 100, vh - 50), rgb(0, 0, 255));
}

// A line's place comes from its index in peer_table, nine rows per entry: entry 0 is at vh - 66
// and entry 2 at vh - 84. The inactive entry 1 leaves its gap, so lines do not jump when a peer
// goes.
TEST_F(HudTest, PeerLinesKeepTheirPlaces)
{
    settings.net_role = 2;
    peer_count = 3;
    Player &bob = peer_table[0];
    bob.active = 1; bob.health = 80; bob.kills = 2; bob.deaths = 1;
    snprintf(bob.name, sizeof bob.name, "%s", "Bob");
    Player &cy = peer_table[2];
    // An active value of 2 marks a peer that is still joining; draw_hud itself sets such a peer's
    // health to 0, which the check on cy.health below relies on.
    cy.active = 2; cy.health = 60;
    snprintf(cy.name, sizeof cy.name, "%s", "Cy");
    draw_hud();
    EXPECT_TRUE(shows(134, vh - 66, "Bob [1]"));
    EXPECT_TRUE(shows(134, vh - 84, "Cy [0]")) << "a free entry leaves its line empty";
    int yellow = rgb(174, 165, 72);
    // Health 80 fills to column 32 + 80 = 112; the checks stand one column to either side of that.
    EXPECT_EQ(getpixel(page, 111, vh - 63), yellow);
    EXPECT_EQ(getpixel(page, 113, vh - 63), 0);
    EXPECT_EQ(cy.health, 0) << "a joining peer shows an empty bar";
    EXPECT_EQ(getpixel(page, 40, vh - 81), 0);
    EXPECT_EQ(getpixel(page, 132, vh - 81), rgb(255, 255, 255));
    EXPECT_EQ(getpixel(page, 132, vh - 72), 0) << "nothing for the free entry";
}

// The line's figures follow from the counters: 10 sent and 9 received give a loss of 1 in 10,
// PL10.0, and 5000 - 4800 gives 200ms. Silence is game_time less last_rx_time, here 5000 - 1000 =
// 4000.
TEST_F(HudTest, PeerDiagnosticsAndSilence)
{
    settings.net_role = 1;
    diagnostics = true;
    peer_count = 1;
    Player &bob = peer_table[0];
    bob.active = 1; bob.health = 80; bob.kills = 2; bob.deaths = 1; bob.id = 4;
    bob.seq_out = 10; bob.recv_count = 9; bob.seq_in = 9; bob.last_heard = 4800;
    snprintf(bob.name, sizeof bob.name, "%s", "B%sb");
    game_time = 5000;
    last_rx_time = 1000;
    draw_hud();
    EXPECT_TRUE(shows(134, vh - 66, "B%sb-4 [2/1] S10 R9 L9 PL10.0 (200ms)"));
    int w = text_length(font, "silence: 4000ms");
    EXPECT_TRUE(shows(672 - w, 42, "silence: 4000ms"));
    w = text_length(font, "peak: 4000ms");
    EXPECT_TRUE(shows(672 - w, 52, "peak: 4000ms"));
    EXPECT_EQ(silence_peak, 4000u);
    // Silence falls to 5000 - 4900 = 100, while the peak keeps the largest value seen and stays at
    // 4000.
    last_rx_time = 4900;
    clear_to_color(page, 0);
    draw_hud();
    EXPECT_EQ(silence_peak, 4000u) << "the peak stays";
    w = text_length(font, "silence: 100ms");
    EXPECT_TRUE(shows(672 - w, 42, "silence: 100ms"));
    last_rx_time = 0;
}

// The peer is active and healthy, so its bar would cover column 40; the line is missing only
// because net_role says this is no network game.
TEST_F(HudTest, NoPeerLinesInASinglePlayerGame)
{
    peer_count = 1;
    peer_table[0].active = 1;
    peer_table[0].health = 80;
    draw_hud();
    EXPECT_EQ(getpixel(page, 40, vh - 63), 0);
}

TEST_F(HudTest, QuickHelpShowsOverThePictureAndTakesOneKey)
{
    BITMAP *shown = create_bitmap(704, 576);
    clear_to_color(shown, 0);
    BITMAP *old = shown_page;
    shown_page = shown;
    // Keys are queued as Allegro's readkey returns them, the scan code in the high byte and the
    // character in the low one. Two are pushed so that taking more than one, or none, shows in the
    // count.
    test_key_push(KEY_A << 8 | 'a');
    test_key_push(KEY_B << 8 | 'b');
    quick_help();
    EXPECT_EQ(test_key_count(), 1);
    // shows() reads the member page, so it is pointed at the shown picture for a while. It must be
    // put back before the end: TearDown destroys page, and the shown bitmap is destroyed below.
    BITMAP *keep = page;
    page = shown;
    EXPECT_TRUE(shows(90, 64, "Zarvel2 Quick Help"));
    EXPECT_TRUE(shows(32, 180, "Hit ALT to nuke everyone."));
    EXPECT_TRUE(shows(32, 220, "Hit escape to quit."));
    page = keep;
    shown_page = old;
    destroy_bitmap(shown);
}

// ---------------------------------------------------------------- path tool

class PathToolTest : public GameTest {
protected:
    // These vectors own the grids that the globals point into through data(), so a test may change
    // cells but must not resize them. Cell (x, y) is at x + y * 10.
    std::vector<uint16_t> tiles, frills;
    std::vector<uint8_t> ground, occupied;
    uint16_t *old_map, *old_overlay;
    uint8_t *old_terrain, *old_unit_at;
    int old_w, old_h;
    void SetUp() override
    {
        GameTest::SetUp();
        old_map = map; old_overlay = overlay; old_terrain = terrain; old_unit_at = unit_at;
        old_w = map_width; old_h = map_height;
        map_width = map_height = 10;
        // Tile 7 everywhere, so that the tile 2 laid by the tests stands out.
        tiles.assign(100, 7);
        frills.assign(100, 0);
        ground.assign(100, TERRAIN_LAND);
        occupied.assign(100, 0);
        map = tiles.data(); overlay = frills.data(); terrain = ground.data(); unit_at = occupied.data();
        terrain_changes++;      // a new terrain, perhaps where the last test's stood
        memset(&player, 0, sizeof player);
        player.tile_x = 6;
        player.tile_y = 2;
        // True only if this fixture started the path finder itself. A Stack that already exists
        // belongs to someone else, and TearDown then leaves it alone.
        started = !Stack && start_path_finder() == 0;
    }
    bool started = false;
    void TearDown() override
    {
        if (started)
            stop_path_finder();
        map = old_map; overlay = old_overlay; terrain = old_terrain; unit_at = old_unit_at;
        map_width = old_w; map_height = old_h;
    }
};

TEST_F(PathToolTest, NoPathOfTheCraftsTerrainChangesNothing)
{
    // Column 5 is water from top to bottom, between the start at (2, 2) and the goal at (6, 2), so
    // no land route is left.
    for (int y = 0; y < 10; y++)
        ground[5 + y * 10] = TERRAIN_WATER;     // a river splits the land
    auto before_tiles = tiles;
    auto before_ground = ground;
    lay_path(2, 2, 6, 2, 2);
    EXPECT_EQ(tiles, before_tiles);
    EXPECT_EQ(ground, before_ground);
    EXPECT_EQ(search_terrain, TERRAIN_LAND) << "searches the craft's terrain";
}

// One call has its start left of the map and the other its goal below it. On a 10 x 10 grid either
// would index outside the vectors if it were not turned away first.
TEST_F(PathToolTest, OutsideCellsAreRefused)
{
    auto before = tiles;
    lay_path(-1, 2, 6, 2, 2);
    lay_path(2, 2, 6, 99, 2);
    EXPECT_EQ(tiles, before);
}

TEST_F(PathToolTest, LaysTilesAndBlocksAllButTheStart)
{
    search_terrain = TERRAIN_LAND;     // what lay_path takes from the craft's cell
    ASSERT_NE(path_find(2, 2, 6, 2), nullptr) << "open land has a path";
    // path_find leaves its node lists standing for the caller. They are freed and cleared here so
    // that lay_path starts with empty lists and the two null checks at the end speak for lay_path
    // alone.
    free_node_list(open_head);
    free_node_list(closed_head);
    open_head = closed_head = nullptr;
    lay_path(2, 2, 6, 2, 2);
    EXPECT_EQ(tiles[2 + 2 * 10], 2);
    EXPECT_EQ(ground[2 + 2 * 10], TERRAIN_LAND) << "the start keeps its terrain";
    EXPECT_EQ(tiles[6 + 2 * 10], 2);
    EXPECT_EQ(ground[6 + 2 * 10], TERRAIN_BLOCKED);
    int laid = 0;
    for (int i = 0; i < 100; i++)
        laid += tiles[i] == 2;
    // Going from column 2 to column 6 touches at least five columns, both ends included, even when
    // the path moves diagonally.
    EXPECT_GE(laid, 5);
    EXPECT_EQ(open_head, nullptr);
    EXPECT_EQ(closed_head, nullptr);
}

TEST_F(HudTest, AnUnterminatedNameIsCutAtFifteen)
{
    settings.net_role = 2;
    peer_count = 1;
    peer_table[0].active = 1;
    peer_table[0].health = 10;
    // The whole array is filled, so no terminator ends the name and the drawing has to stop at
    // fifteen characters by its own limit. The bracket must follow the fifteenth N at once for
    // shows() to match.
    memset(peer_table[0].name, 'N', sizeof peer_table[0].name);
    peer_table[0].id = 'X';
    draw_hud();
    EXPECT_TRUE(shows(134, vh - 66, "NNNNNNNNNNNNNNN [0]"));
}
