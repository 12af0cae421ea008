// test_combat_bases.cpp -- base records, stamping, placement, destruction and production.
#include "test_combat_world.h"
#include "world/random.h"

// Exercises base records through their whole life: turned into bytes and back, stamped on the map
// grids, placed by hand or at random, and destroyed; then the ordering and building of units. The
// base lists, the overlay and terrain grids, player, local_pilot and settings are globals that the
// tests share with the code under test. A test therefore sets owner ids, funds, counts or
// game_time first, makes one call, then reads the globals back. Calls run inside said() when their
// message text is checked or merely kept off the output.
class Bases : public CombatWorld {
protected:
    // The pilot starts with no order, since order_unit ignores a purchase while pending_type is 0
    // or more. The counts of 4 and 8 are what random_bases tries to place unless a test changes
    // them first.
    void SetUp() override
    {
        CombatWorld::SetUp();
        local_pilot.pending_type = -1;
        local_pilot.order_ready = 0;
        local_pilot.order_start = 0;
        settings.num_mainbases = 4;
        settings.num_minibases = 8;
    }
    uint16_t over(int x, int y) { return overlay[cell_index(x, y)]; }
    uint8_t ground(int x, int y) { return terrain[cell_index(x, y)]; }
    int mainbase_count() { int n = 0; for (MainBase *b = mbases; b; b = b->next) n++; return n; }
    int minibase_count() { int n = 0; for (MiniBase *b = bases; b; b = b->next) n++; return n; }
};

// Puts four little-endian bytes together whatever the host's byte order. The top byte is widened
// to unsigned before its shift, as 0xFE << 24 would not fit in an int. So FE FF FF FF becomes
// 0xFFFFFFFE and, cast back, -2.
static int32_t i32_at(const uint8_t *p) { return (int32_t)(p[0] | p[1] << 8 | p[2] << 16 | (uint32_t)p[3] << 24); }

TEST_F(Bases, MainBaseImageFieldOffsets)
{
    MainBase b = {};
    b.tile_x = 0x01020304;
    b.tile_y = -2;
    b.owner = 7;
    b.health = 9876;
    // A link that is not null, so the zero expected at offset 16 shows that the encoder drops the
    // pointer instead of copying it.
    b.next = &b;
    uint8_t img[MAINBASE_IMAGE_SIZE];
    // The 0xAA fill makes a field the encoder forgot to write show up, where a zeroed buffer could
    // pass by luck.
    memset(img, 0xAA, sizeof img);
    encode_mainbase(b, img);
    EXPECT_EQ(i32_at(img + 0), 0x01020304);
    EXPECT_EQ(img[0], 0x04);            // little-endian
    EXPECT_EQ(i32_at(img + 4), -2);
    EXPECT_EQ(img[8], 7);
    EXPECT_EQ(i32_at(img + 12), 9876);
    EXPECT_EQ(i32_at(img + 16), 0);     // the link is meaningless on the wire
    MainBase d;
    ASSERT_EQ(decode_mainbase(img, sizeof img, d), 0);
    EXPECT_EQ(d.tile_x, b.tile_x);
    EXPECT_EQ(d.tile_y, -2);
    EXPECT_EQ(d.owner, 7);
    EXPECT_EQ(d.health, 9876);
    EXPECT_EQ(d.next, nullptr);
    MainBase keep = d;
    // One byte short must be refused with 1 before any field of d is touched; the copy in keep
    // holds the values to compare with.
    EXPECT_EQ(decode_mainbase(img, MAINBASE_IMAGE_SIZE - 1, d), 1);
    EXPECT_EQ(d.health, keep.health);   // a short image changes nothing
    EXPECT_EQ(decode_mainbase(nullptr, 20, d), 1);
}

// The eight reserved bytes follow the owner directly, at offsets 9 to 16, and the link comes at 20
// after three bytes that are not checked. It ends at byte 23, so an image of 23 bytes is one too
// short.
TEST_F(Bases, MiniBaseImageFieldOffsets)
{
    MiniBase b = {};
    b.tile_x = 33;
    b.tile_y = 0x7F000001;
    b.owner = 255;
    for (int i = 0; i < 8; i++)
        b.reserved[i] = (uint8_t)(0x10 + i);
    uint8_t img[MINIBASE_IMAGE_SIZE];
    memset(img, 0xAA, sizeof img);
    encode_minibase(b, img);
    EXPECT_EQ(i32_at(img + 0), 33);
    EXPECT_EQ(i32_at(img + 4), 0x7F000001);
    EXPECT_EQ(img[8], 255);
    for (int i = 0; i < 8; i++)
        EXPECT_EQ(img[9 + i], 0x10 + i);
    EXPECT_EQ(i32_at(img + 20), 0);
    MiniBase d;
    ASSERT_EQ(decode_minibase(img, sizeof img, d), 0);
    EXPECT_EQ(d.tile_x, 33);
    EXPECT_EQ(d.tile_y, 0x7F000001);
    EXPECT_EQ(d.owner, 255);
    EXPECT_EQ(d.reserved[7], 0x17);
    EXPECT_EQ(d.next, nullptr);
    EXPECT_EQ(decode_minibase(img, 23, d), 1);
}

TEST_F(Bases, MainBaseStampsItsPicturesAndBlocksItsGround)
{
    // Set before placing, because place_mainbase makes the new base the player's home when the
    // owner equals player.id at that moment.
    player.id = 2;
    long tally = alloc_tally;
    MainBase *b = place_mainbase(10, 12, 2);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(alloc_tally - tally, MAINBASE_IMAGE_SIZE);
    EXPECT_EQ(b->health, BASE_HEALTH);
    EXPECT_EQ(player.home_base, b);
    for (int j = 0; j < 5; j++)
        for (int i = 0; i < 5; i++) {
            // Pictures run 1 to 25 row by row: column 4 of row 4 gives 1 + 4 + 20 = 25, at cell
            // (14, 16).
            EXPECT_EQ(over(10 + i, 12 + j), 1 + i + 5 * j);
            EXPECT_EQ(ground(10 + i, 12 + j), TERRAIN_BLOCKED);
        }
    EXPECT_EQ(over(9, 11), 35);
    EXPECT_EQ(over(15, 11), 36);
    EXPECT_EQ(over(9, 17), 37);
    EXPECT_EQ(over(15, 17), 38);
    EXPECT_EQ(ground(9, 11), TERRAIN_LAND);     // corners are pictures only
    EXPECT_EQ(ground(15, 12), TERRAIN_LAND);
}

// Owner 255 means nobody, so a base with that owner is no home even for a player whose id is also
// 255. The second half covers the plain mismatch, player 0 against owner 1.
TEST_F(Bases, NobodysBaseIsNobodysHome)
{
    player.id = 255;
    place_mainbase(10, 10, 255);
    EXPECT_EQ(player.home_base, nullptr);
    player.id = 0;
    place_mainbase(20, 20, 1);
    EXPECT_EQ(player.home_base, nullptr);
}

// Both kinds of base take the same limits here: a corner at -1 or at 38 is refused on either axis,
// while 37 is accepted in the next test. The sweep over the whole grid also covers corner
// pictures, which would fall outside the block itself.
TEST_F(Bases, OutOfRangeStampsWarnAndWriteNothing)
{
    struct Case { int x, y; } cases[] = {{-1, 5}, {5, -1}, {38, 5}, {5, 38}};
    for (auto c : cases) {
        std::string out = said([&] { place_mainbase(c.x, c.y, 255); });
        char want[96];
        snprintf(want, sizeof want, "Warning: Main-base coordinates (%d, %d) out of range!", c.x, c.y);
        EXPECT_NE(out.find(want), std::string::npos) << out;
        out = said([&] { place_minibase(c.x, c.y, 255); });
        snprintf(want, sizeof want, "Warning: Mini-base coordinates (%d, %d) out of range!", c.x, c.y);
        EXPECT_NE(out.find(want), std::string::npos) << out;
    }
    for (int i = 0; i < map_width * map_height; i++) {
        ASSERT_EQ(overlay[i], 0);
        ASSERT_EQ(terrain[i], TERRAIN_LAND);
    }
}

TEST_F(Bases, StampsNearTheFarEdgeStayInsideTheGrid)
{
    // x = width - 3 is accepted; the cells past the edge are simply not written
    place_mainbase(37, 37, 255);
    EXPECT_EQ(over(37, 37), 1);
    // Clipping does not renumber a main-base: this cell is column 2, row 2 of the block, so 1 + 2
    // + 10 = 13, as it would be in the middle of the map.
    EXPECT_EQ(over(39, 39), 13);
    EXPECT_EQ(over(36, 36), 35);
}

TEST_F(Bases, MiniBaseSkipsRowAndColumnZeroWithoutUsingANumber)
{
    place_minibase(0, 0, 0);
    EXPECT_EQ(over(0, 0), 0);
    EXPECT_EQ(over(1, 0), 0);
    EXPECT_EQ(over(0, 1), 0);
    EXPECT_EQ(ground(0, 0), TERRAIN_LAND);
    // The picture number advances only when a cell is written. Going by position, cell (1, 1)
    // would get 26 + 1 + 3 = 30; with row and column 0 skipped it gets the first number, 26.
    EXPECT_EQ(over(1, 1), 26);
    EXPECT_EQ(over(2, 1), 27);
    EXPECT_EQ(over(1, 2), 28);
    EXPECT_EQ(over(2, 2), 29);
    place_minibase(10, 10, 0);
    for (int j = 0; j < 3; j++)
        for (int i = 0; i < 3; i++) {
            EXPECT_EQ(over(10 + i, 10 + j), 26 + i + 3 * j);
            EXPECT_EQ(ground(10 + i, 10 + j), TERRAIN_BLOCKED);
        }
    EXPECT_EQ(bases->reserved[0], 255);
    EXPECT_EQ(bases->reserved[7], 255);
}

// Failing to place main-bases must not stop random_bases from going on to the mini-bases, which
// need less room: a side of 10 is enough for one, while a main-base needs 14.
TEST_F(Bases, RandomBasesOnAMapTooSmallReportNone)
{
    make_map(12, 12, TERRAIN_LAND);
    std::string out = said([] { random_bases(); });
    EXPECT_NE(out.find("I tried hard but could only create 0 out of the requested 4 main-bases."),
              std::string::npos) << out;
    EXPECT_EQ(mainbase_count(), 0);
    // the mini-bases are tried afterwards: a 12 x 12 map has room for a few
    EXPECT_GT(minibase_count(), 0);
}

// Sea with one 8 x 8 island: room for one main-base, on one cell of 1600.
// Random attempts alone miss it for some seeds; the room is there for all.
TEST_F(Bases, RandomBasesFindTheOnlyRoomWhateverTheSeed)
{
    settings.num_minibases = 0;
    for (unsigned seed = 1; seed <= 1500; seed++) {
        // The sea and island are laid afresh for each seed because a placed base leaves its ground
        // blocked, which would take away the only room. The list is emptied too, so that a count
        // of 1 speaks for this seed alone.
        make_map(40, 40, TERRAIN_WATER);
        for (int y = 10; y < 18; y++)
            for (int x = 10; x < 18; x++)
                terrain[cell_index(x, y)] = TERRAIN_LAND;
        free_all_bases();
        sim_seed(seed);
        std::string out = said([] { random_bases(); });
        ASSERT_EQ(mainbase_count(), 1) << "seed " << seed << ": " << out;
        // The land a main-base needs runs from x - 1 to x + 6. On an island covering 10 to 17 only
        // x = 11 fits, and the same holds for y.
        EXPECT_EQ(mbases->tile_x, 11) << "seed " << seed;
        EXPECT_EQ(mbases->tile_y, 11) << "seed " << seed;
    }
}

TEST_F(Bases, RandomBasesOnWaterPlaceNothing)
{
    // At 60 x 60 there is ample room for both kinds, so the water alone is what turns them away.
    make_map(60, 60, TERRAIN_WATER);
    std::string out = said([] { random_bases(); });
    EXPECT_NE(out.find("only create 0 out of the requested 4 main-bases."), std::string::npos);
    EXPECT_NE(out.find("only create 0 out of the requested 8 mini-bases."), std::string::npos);
}

TEST_F(Bases, RandomBasesKeepTheirMarginsAndOwners)
{
    make_map(80, 80, TERRAIN_LAND);
    map[cell_index(40, 40)] = 42;
    map[cell_index(20, 60)] = 59;
    player.id = 0;
    std::string out = said([] { random_bases(); });
    EXPECT_EQ(out.find("I tried hard"), std::string::npos) << out;
    ASSERT_EQ(mainbase_count(), 4);
    ASSERT_EQ(minibase_count(), 8);
    // newest first: owners 3, 2, 1, 0; the local player owns the first
    int owner = 3;
    for (MainBase *b = mbases; b; b = b->next, owner--) {
        EXPECT_EQ(b->owner, owner);
        EXPECT_GE(b->tile_x, 7);
        EXPECT_LE(b->tile_x, 80 - 7);
        EXPECT_GE(b->tile_y, 7);
        EXPECT_LE(b->tile_y, 80 - 7);
        for (int t : {cell_index(40, 40), cell_index(20, 60)}) {
            int tx = t % 80, ty = t / 80;
            // The keep-out zone reaches 5 cells beyond the block on each side; the block ends at x
            // + 4, hence + 9. For the tile at column 40, corners 31 to 45 are too close in x,
            // while 30 and 46 are clear. A base breaks the rule only if both axes are too close.
            EXPECT_FALSE(tx >= b->tile_x - 5 && tx <= b->tile_x + 9 && ty >= b->tile_y - 5 && ty <= b->tile_y + 9);
        }
    }
    EXPECT_EQ(player.home_base->owner, 0);
    for (MiniBase *b = bases; b; b = b->next) {
        EXPECT_EQ(b->owner, 0);
        EXPECT_GE(b->tile_x, 5);
        EXPECT_LE(b->tile_x, 75);
    }
    // no two blocks share a cell: every block cell holds exactly its own picture
    int pictures = 0;
    // Counts pictures 1 to 25 and 26 to 34 but not the corner pieces from 35 up, giving 100 + 72 =
    // 172. A block cell overwritten by another block or by a corner piece would lower the total.
    for (int i = 0; i < 80 * 80; i++)
        if (overlay[i] >= 1 && overlay[i] <= 34)
            pictures++;
    EXPECT_EQ(pictures, 4 * 25 + 8 * 9);
}

TEST_F(Bases, MiniBasesOfANetworkGameBelongToNobody)
{
    make_map(60, 60, TERRAIN_LAND);
    settings.net_role = 2;
    settings.num_mainbases = 0;
    settings.num_minibases = 3;
    random_bases();
    ASSERT_EQ(minibase_count(), 3);
    for (MiniBase *b = bases; b; b = b->next)
        EXPECT_EQ(b->owner, 255);
    // Put back by hand, as the SetUp of this class sets only the two base counts.
    settings.net_role = 0;
}

TEST_F(Bases, DestroyedHomeBaseExplodesAndLeavesNothingBehind)
{
    player.id = 0;
    MainBase *other = place_mainbase(25, 25, 1);
    // Placed second, so it heads the list and its removal has to move mbases on to the other base.
    // Its owner matches player.id, which also makes it the player's home.
    MainBase *home = place_mainbase(10, 10, 0);
    // A peer may point at the same record. Once the record is freed that pointer would dangle, so
    // check_dead_bases has to clear it in the peer table as well as in player.
    peer_table[3].home_base = home;
    home->health = 0;
    long tally = alloc_tally;
    std::string out = said([] { check_dead_bases(); });
    EXPECT_NE(out.find("Aw, your base is toast..  better luck next time!"), std::string::npos);
    EXPECT_EQ(player.home_base, nullptr);
    EXPECT_EQ(peer_table[3].home_base, nullptr);
    EXPECT_EQ(mbases, other);
    EXPECT_EQ(other->next, nullptr);
    EXPECT_EQ(alloc_tally, tally - MAINBASE_IMAGE_SIZE);
    EXPECT_EQ(frills_in_use(FRILL_BIG), 25);
    for (int j = 0; j < 5; j++)
        for (int i = 0; i < 5; i++) {
            EXPECT_EQ(over(10 + i, 10 + j), 0);
            // Only the pictures go: the ground under a destroyed base stays blocked.
            EXPECT_EQ(ground(10 + i, 10 + j), TERRAIN_BLOCKED);
        }
    EXPECT_EQ(over(9, 9), 35);          // corner pictures stay
}

// The dead bases are the first and last in the list with a living one between, so the walk must
// survive freeing the record it stands on. Health of exactly 0 counts as dead, just as -10 does.
TEST_F(Bases, EveryDeadBaseGoesInOnePass)
{
    place_mainbase(5, 5, 1)->health = -10;
    place_mainbase(15, 15, 2);
    place_mainbase(25, 25, 3)->health = 0;
    std::string out = said([] { check_dead_bases(); });
    EXPECT_EQ(out.find("toast"), std::string::npos);   // not ours
    ASSERT_EQ(mainbase_count(), 1);
    EXPECT_EQ(mbases->owner, 2);
}

// The message depends on player.home_base and not on the owner number alone. The base is removed
// all the same.
TEST_F(Bases, OnlyAHomeOwnerHearsOfItsBase)
{
    player.id = 0;
    place_mainbase(10, 10, 0)->health = 0;
    player.home_base = nullptr;         // a craft that has lost its home already
    std::string out = said([] { check_dead_bases(); });
    EXPECT_EQ(out.find("toast"), std::string::npos);
    EXPECT_EQ(mbases, nullptr);
}

// A main-base asks for 25 big frills, one for each cell. With 40 small ones running only 10 slots
// are left, so the other 15 are dropped and no running frill is pushed out.
TEST_F(Bases, BaseDestroyedWithFortyFrillsRunningGetsTen)
{
    for (int i = 0; i < 40; i++)
        frill_start(FRILL_SMALL, 2, 2, 0, 0);
    place_mainbase(10, 10, 1)->health = 0;
    check_dead_bases();
    EXPECT_EQ(frills_in_use(FRILL_BIG), 10);
    EXPECT_EQ(frill_count, FRILL_SLOTS);
}

TEST_F(Bases, RemovingABaseThatIsNotListedLeavesItAlone)
{
    // Lives on the stack, so remove_mainbase must find a record in the list before it frees
    // anything.
    MainBase loose = {};
    place_mainbase(10, 10, 0);
    remove_mainbase(&loose);
    EXPECT_EQ(mainbase_count(), 1);
    remove_mainbase(nullptr);
    EXPECT_EQ(mainbase_count(), 1);
}

// Funds equal to the price are enough: 300 buys type 0 and leaves 0, while 799 is one short of a
// Tank at 800. A refusal takes no money and leaves pending_type at -1. Types outside the table are
// refused without a message.
TEST_F(Bases, BuyingUnits)
{
    struct Case { int type, funds_before, funds_after, pending; const char *message; } cases[] = {
        {0, 300, 0, 0, nullptr},
        {2, 799, 799, -1, "Insufficient funds to purchase a Tank!"},
        {1, 5000, 4400, 1, nullptr},
        {3, 0, 0, -1, "Insufficient funds to purchase a Gunship!"},
        {4, 5000, 5000, -1, nullptr},   // no such type
        {-1, 5000, 5000, -1, nullptr},
    };
    for (auto c : cases) {
        // Cleared for each case, or the order accepted in the first one would make all later ones
        // be ignored.
        local_pilot.pending_type = -1;
        player.funds = c.funds_before;
        game_time = 1234;
        std::string out = said([&] { order_unit(local_pilot, c.type); });
        EXPECT_EQ(player.funds, c.funds_after) << c.type;
        EXPECT_EQ(local_pilot.pending_type, c.pending) << c.type;
        if (c.message) {
            EXPECT_NE(out.find(c.message), std::string::npos) << out;
        }
        if (c.pending >= 0) {
            EXPECT_EQ(local_pilot.order_start, 1234u);
        }
    }
}

// The second order must neither charge nor restart the clock: funds stay at 2000 - 800 = 1200, and
// order_start keeps the time of the first order although game_time has moved to 500.
TEST_F(Bases, BuyingWhileAnOrderIsPendingIsIgnored)
{
    player.funds = 2000;
    order_unit(local_pilot, 2);
    game_time = 500;
    std::string out = said([] { order_unit(local_pilot, 0); });
    EXPECT_EQ(local_pilot.pending_type, 2);
    EXPECT_EQ(player.funds, 1200);
    EXPECT_EQ(local_pilot.order_start, 0u);
    EXPECT_TRUE(out.empty()) << out;
}

TEST_F(Bases, ProductionIsReadyOnceItsBuildTimeHasPassed)
{
    player.funds = 800;
    game_time = 100;
    order_unit(local_pilot, 2);
    game_time = 100 + 8000;
    std::string out = said([] { production_tick(local_pilot); });
    EXPECT_EQ(local_pilot.order_ready, 0);          // exactly the build time is not past it
    EXPECT_TRUE(out.empty());
    game_time = 100 + 8001;
    out = said([] { production_tick(local_pilot); });
    EXPECT_EQ(local_pilot.order_ready, 1);
    EXPECT_NE(out.find("A Tank is ready and waiting to be picked up"), std::string::npos);
    out = said([] { production_tick(local_pilot); });
    EXPECT_TRUE(out.empty());           // told once
    // Taking the order away is enough: the next production_tick sees that nothing is pending and
    // clears order_ready itself.
    local_pilot.pending_type = -1;
    production_tick(local_pilot);
    EXPECT_EQ(local_pilot.order_ready, 0);
}

TEST_F(Bases, OrderWindowCaptionsFollowTheOrder)
{
    toggle_order_window();
    GuiWindow *other = open_window(10, 10, 50, 50, 0, "Unit #0x1", nullptr, nullptr, nullptr);
    GuiWindow *order = nullptr;
    // Found by is_order_window and not by title, since the title is the very thing that changes.
    // The second window checks that new captions go to the order window alone.
    for (GuiWindow *w = window_list; w; w = w->next)
        if (is_order_window(w))
            order = w;
    ASSERT_NE(order, nullptr);
    EXPECT_STREQ(order->title, "Place Unit Orders");
    player.funds = 700;
    order_unit(local_pilot, 3);
    EXPECT_STREQ(order->title, "Gunship Order: 0%");
    game_time = 7001;
    production_tick(local_pilot);
    EXPECT_STREQ(order->title, "Gunship Ready");
    EXPECT_STREQ(other->title, "Unit #0x1");
    close_all_windows();
}

TEST_F(Bases, PlacementMarginsAndForbiddenTilesAreExact)
{
    // a 14 x 14 land map holds one main-base, at (7, 7) only; 13 x 13 none.
    // A 10 x 10 map holds one mini-base at (5, 5); 9 x 9 none. Tiles 42 and 59
    // keep bases 5 cells away (mini-bases 3), measured from the block corner.
    struct Case { int side, mains, minis, tile, tx, ty; int placed_mains, placed_minis; } cases[] = {
        {14, 1, 0, 0, 0, 0, 1, 0},
        {13, 1, 0, 0, 0, 0, 0, 0},
        {10, 0, 1, 0, 0, 0, 0, 1},
        {9, 0, 1, 0, 0, 0, 0, 0},
        {14, 1, 0, 42, 2, 2, 0, 0},     // (x - 5, y - 5)
        {14, 1, 0, 42, 1, 1, 1, 0},     // one further: allowed
        {14, 1, 0, 59, 13, 13, 0, 0},   // inside the 8 x 8 land area
        {14, 1, 0, 41, 7, 7, 1, 0},     // other tiles do not matter
        {10, 0, 1, 59, 2, 2, 0, 0},     // (x - 3, y - 3)
        {10, 0, 1, 59, 1, 2, 0, 1},
    };
    for (auto c : cases) {
        free_all_bases();
        make_map(c.side, c.side, TERRAIN_LAND);
        if (c.tile)
            map[cell_index(c.tx, c.ty)] = (uint16_t)c.tile;
        settings.num_mainbases = c.mains;
        settings.num_minibases = c.minis;
        said([] { random_bases(); });
        SCOPED_TRACE(testing::Message() << "side " << c.side << " tile " << c.tile << " at " << c.tx << "," << c.ty);
        ASSERT_EQ(mainbase_count(), c.placed_mains);
        ASSERT_EQ(minibase_count(), c.placed_minis);
        if (c.placed_mains) {
            EXPECT_EQ(mbases->tile_x, 7);
            EXPECT_EQ(mbases->tile_y, 7);
        }
        if (c.placed_minis) {
            EXPECT_EQ(bases->tile_x, 5);
            EXPECT_EQ(bases->tile_y, 5);
        }
    }
}

TEST_F(Bases, PlacementNeedsLandAllRoundTheBlock)
{
    // the 8 x 8 land area runs from (x - 1, y - 1) to (x + 6, y + 6)
    struct Case { int wx, wy; int placed; } cases[] = {
        {6, 6, 0}, {13, 13, 0}, {6, 13, 0}, {13, 6, 0}, {5, 7, 1}, {7, 5, 1},
    };
    for (auto c : cases) {
        free_all_bases();
        make_map(14, 14, TERRAIN_LAND);
        terrain[cell_index(c.wx, c.wy)] = TERRAIN_WATER;
        settings.num_mainbases = 1;
        settings.num_minibases = 0;
        said([] { random_bases(); });
        EXPECT_EQ(mainbase_count(), c.placed) << "water at " << c.wx << "," << c.wy;
    }
}
