// test_frame_startup.cpp -- the random units of a fresh game.
#include "test_frame_fixture.h"
#include "frame/messages.h"
#include "frame/settings.h"
#include "frame/startup.h"
#include "sim/bases.h"
#include "sim/units.h"
#include "sim/start.h"
#include "world/grid.h"
#include "world/random.h"
#include <string>

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

// Tears down in a fixed order: the units a test placed go first, then the shared fixture cleans
// up.
class RandomUnitsTest : public FrameTest {
protected:
    void TearDown() override
    {
        destroy_all_units();
        FrameTest::TearDown();
    }
};

TEST_F(RandomUnitsTest, UnitsStandOnTheirOwnTerrainSplitBetweenTwoOwners)
{
    make_world(30, 30, TERRAIN_LAND, 26);
    // Water fills columns 0 to 14 and land the rest, so both kinds of unit can find a place.
    for (int y = 0; y < 30; y++)
        for (int x = 0; x < 15; x++)
            terrain[cell_index(x, y)] = TERRAIN_WATER;
    settings.num_units = 10;
    place_random_units();
    ASSERT_EQ(unit_list_length(), 10);
    int owner1 = 0;
    for (Unit *u = units; u; u = u->next) {
        EXPECT_EQ(terrain[cell_index(u->tile_x, u->tile_y)], unit_types[u->type].terrain);
        // Positions are drawn from the map's size less 4, so on 30 cells the highest coordinate is
        // 25.
        EXPECT_LT(u->tile_x, 26);
        EXPECT_LT(u->tile_y, 26);
        owner1 += u->owner == 1;
        EXPECT_LE(u->owner, 1);
    }
    EXPECT_EQ(owner1, 4) << "units 6..9 belong to owner 1 (i > 10 / 2)";
}

TEST_F(RandomUnitsTest, NoneForAClientOrWhenNoneAreWanted)
{
    make_world(30, 30, TERRAIN_LAND, 26);
    settings.num_units = 0;
    place_random_units();
    EXPECT_EQ(units, nullptr);
    settings.num_units = 50;
    // Units are wanted this time, so only the client role can keep the list empty.
    settings.net_role = 1;
    place_random_units();
    EXPECT_EQ(units, nullptr);
}

// No cell suits any unit, so the search has to give up by itself and report how many it placed.
TEST_F(RandomUnitsTest, ABlockedMapEndsTheSearchWithAMessage)
{
    make_world(30, 30, TERRAIN_BLOCKED, 42);
    settings.num_units = 5;
    CaptureStdout();
    place_random_units();
    std::string out = GetCapturedStdout();
    EXPECT_EQ(units, nullptr);
    EXPECT_NE(out.find("Placed 0 of 5 units"), std::string::npos) << out;
}

TEST_F(RandomUnitsTest, TinyMapPlacesNothingAndDrawsNothing)
{
    make_world(4, 40, TERRAIN_LAND, 26);
    settings.num_units = 5;
    // Seeding twice with the same value makes the check exact: the number noted first comes up
    // again only if placing took none in between.
    sim_seed(9);
    int expected = sim_rand();
    sim_seed(9);
    place_random_units();
    EXPECT_EQ(units, nullptr);
    EXPECT_EQ(sim_rand(), expected) << "no random number was drawn";
}

TEST_F(RandomUnitsTest, NoTwoUnitsShareACell)
{
    make_world(10, 10, TERRAIN_LAND, 26);
    settings.num_units = 30;    // 36 cells in the drawn range, 30 units
    place_random_units();
    ASSERT_EQ(unit_list_length(), 30);
    for (Unit *a = units; a; a = a->next) {
        EXPECT_EQ(unit_at[cell_index(a->tile_x, a->tile_y)], 1);
        // Starting at the next unit compares each pair once and never a unit with itself.
        for (Unit *b = a->next; b; b = b->next)
            EXPECT_FALSE(a->tile_x == b->tile_x && a->tile_y == b->tile_y);
    }
}
