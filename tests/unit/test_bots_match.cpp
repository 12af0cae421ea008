// test_bots_match.cpp -- a game against a computer player on "islands.map",
// played flat out without a screen, pass by pass as the game plays them.
#include "fixture.h"
#include "frame/clocks.h"
#include "frame/game.h"
#include "frame/mainloop.h"
#include "frame/messages.h"
#include "frame/settings.h"
#include "frame/startup.h"
#include "sim/bases.h"
#include "sim/bots.h"
#include "sim/checksum.h"
#include "sim/craft.h"
#include "sim/events.h"
#include "sim/match.h"
#include "sim/pathfind.h"
#include "sim/projectiles.h"
#include "sim/units.h"
#include "sim/start.h"
#include "world/grid.h"
#include "world/random.h"
#include "world/tiles.h"
#include <cstdio>
#include <cstdlib>

// A new game as the game begins one (`-bots 1 -seed n`) on the built map.
class IslandsMatch : public IslandsTest {
protected:
    void SetUp() override
    {
        IslandsTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        start_path_finder();
        snprintf(player.name, sizeof player.name, "Circler");
        player.id = 0;
    }

    void TearDown() override
    {
        remove_bots();
        destroy_all_units();
        clear_projectiles();
        free_all_bases();
        unload_tile_datafile();
        free_map_grids();
    }

    void new_match(unsigned seed)
    {
        settings.bots = 1;
        settings.skill = 2;
        settings.seeded = true;
        settings.seed = seed;
        make_room_for_bots();
        srand(seed);
        sim_seed(seed);
        testing::internal::CaptureStdout();     // the map's and the game's lines
        new_game();
        testing::internal::GetCapturedStdout();
    }

    // One pass of the game, its keys left out: the pilot's input, the
    // computer player's turn, the world's.
    void pass(const CraftInput &pilot)
    {
        play_pass(20, pilot);
    }
};

TEST_F(IslandsMatch, APilotWhoOnlyFliesInCirclesLosesItsBaseWithinTwentyMinutes)
{
    CraftInput circle = no_input();
    circle.forward = true;
    circle.right = true;
    for (unsigned seed : {1u, 2u, 3u}) {
        SCOPED_TRACE(testing::Message() << "seed " << seed);
        new_match(seed);
        ASSERT_EQ(bot_count, 1);
        ASSERT_NE(player.home_base, nullptr);
        ASSERT_TRUE(match_on);
        uint32_t start = game_time;
        while (has_mainbase(0) && game_time - start < 20 * 60000u)
            pass(circle);
        double minutes = (game_time - start) / 60000.0;
        EXPECT_FALSE(has_mainbase(0)) << "standing after " << minutes << " game minutes";
        EXPECT_TRUE(has_mainbase(1));
        EXPECT_GT(tallies[1].units_bought, 0);
        EXPECT_GE(tallies[1].bases_destroyed, 1);
        printf("seed %u: the circling pilot's base fell after %.1f game minutes\n", seed, minutes);
        EXPECT_TRUE(match_over) << "the last one with a main-base wins";
        EXPECT_STREQ(match_winner, "Bot 1");
    }
}

// A new game is a fresh world: the same seed after a game played gives the
// same world as the first start did. On a dedicated server the same start
// parks the server's craft outside the match and gives it no units.
TEST_F(IslandsMatch, EveryStartWithOneSeedIsTheSameFreshWorld)
{
    for (bool dedicated : {false, true}) {
        SCOPED_TRACE(dedicated ? "a dedicated server" : "a player's machine");
        settings.dedicated = dedicated;
        parked_owner = -1;
        settings.bots = 2;
        make_room_for_bots();
        new_match(7);
        const uint32_t first = world_checksum();
        const int units_first = unit_list_length();
        for (int i = 0; i < 3000; i++)
            pass(no_input());
        EXPECT_NE(world_checksum(), first) << "the game went on";
        new_match(7);
        EXPECT_EQ(world_checksum(), first);
        EXPECT_EQ(unit_list_length(), units_first);
        EXPECT_EQ(tallies[0].in_game, !dedicated);
        EXPECT_EQ(bot_count, 1) << "new_match's one computer player";
        int own = 0;
        for (const Unit *u = units; u; u = u->next)
            own += u->owner == player.id;
        EXPECT_EQ(own > 0, !dedicated) << "units of the server's own";
    }
    settings.dedicated = false;
    parked_owner = -1;
}
