// test_match_rules.cpp -- the rules of a match with computer players: seats
// that start alike, the time limit's points, and the skills they are given.
#include "test_units_world.h"
#include "frame/messages.h"
#include "frame/settings.h"
#include "sim/bots.h"
#include "sim/match.h"
#include "world/random.h"
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

// The main-bases random_bases lays on "islands.map" for a game of n seats.
class FairSeats : public IslandsTest {
protected:
    void TearDown() override
    {
        free_all_bases();
        free_map_grids();
    }

    std::vector<const MainBase *> lay(int seats, unsigned seed)
    {
        free_all_bases();
        settings.bots = seats - 1;
        settings.num_mainbases = seats;
        sim_seed(seed);
        CaptureStdout();
        load_default_map();
        GetCapturedStdout();
        std::vector<const MainBase *> v;
        for (const MainBase *b = mbases; b; b = b->next)
            v.push_back(b);
        return v;
    }

    // For each base, how many others have it as their nearest rival; and the
    // nearest rivals' distances, shortest over longest.
    static std::vector<int> targeted(const std::vector<const MainBase *> &v, double &ratio)
    {
        std::vector<int> t(v.size(), 0);
        double lo = 1e9, hi = 0;
        for (size_t i = 0; i < v.size(); i++) {
            double best = 1e9;
            size_t at = i;
            for (size_t j = 0; j < v.size(); j++) {
                double d = std::hypot(v[i]->tile_x - v[j]->tile_x, v[i]->tile_y - v[j]->tile_y);
                if (j != i && d < best) {
                    best = d;
                    at = j;
                }
            }
            t[at]++;
            lo = std::min(lo, best);
            hi = std::max(hi, best);
        }
        ratio = hi > 0 ? lo / hi : 0;
        return t;
    }
};

// Laid one after another, each as far as it could be from those before,
// the last base fell between the others and was every rival's first target.
TEST_F(FairSeats, EachBaseIsTheNearestRivalOfOneOtherAndStandsAsFarFromItsOwn)
{
    struct Case { int seats; int most_targeted; double ratio; };
    for (const Case c : {Case{2, 1, 0.99}, Case{4, 1, 0.7}, Case{7, 2, 0.5}}) {
        int balanced = 0;
        for (unsigned seed = 1; seed <= 20; seed++) {
            std::vector<const MainBase *> v = lay(c.seats, seed);
            ASSERT_EQ(static_cast<int>(v.size()), c.seats) << "seed " << seed;
            double ratio = 0;
            std::vector<int> t = targeted(v, ratio);
            int most = *std::max_element(t.begin(), t.end());
            EXPECT_LE(most, c.most_targeted + 1) << c.seats << " seats, seed " << seed;
            balanced += most <= c.most_targeted && ratio >= c.ratio;
        }
        EXPECT_GE(balanced, 18) << c.seats << " seats: layouts as fair as the map allows, in 18 of 20 seeds";
    }
}

TEST_F(FairSeats, WithoutComputerPlayersBasesStayWhereChanceSetsThem)
{
    free_all_bases();
    settings.bots = 0;
    settings.num_mainbases = 4;
    sim_seed(3);
    CaptureStdout();
    load_default_map();
    GetCapturedStdout();
    int n = 0;
    for (const MainBase *b = mbases; b; b = b->next)
        EXPECT_EQ(b->owner, 3 - n++) << "placed in order, the newest first";
    EXPECT_EQ(n, 4);
}

// Two players with bases on a land map; the match runs out of time.
class MatchRules : public UnitWorld {
protected:
    MainBase *home = nullptr, *theirs = nullptr;

    void SetUp() override
    {
        UnitWorld::SetUp();
        make_map(40, 40, TERRAIN_LAND);
        home = place_mainbase(4, 4, 0);
        theirs = place_mainbase(30, 30, 1);
        player.id = 0;
        snprintf(player.name, sizeof player.name, "Ann");
        peer_count = 1;
        peer_table[0] = Player{};
        peer_table[0].id = 1;
        peer_table[0].active = 1;
        peer_table[0].health = 100;
        snprintf(peer_table[0].name, sizeof peer_table[0].name, "Bot 1");
        game_time = 1000;
        start_match(true);
    }

    void TearDown() override
    {
        peer_count = 0;
        settings.time_limit = -1;
        free_all_bases();
        UnitWorld::TearDown();
    }
};

TEST_F(MatchRules, TheLeaderOnPointsWinsWhenTheTimeIsUpAndLevelLeadersDraw)
{
    struct Case { int health0, health1, trucks0, tanks1; const char *line; };
    const Case cases[] = {
        {1000, 1000, 0, 0, "The match is a draw."},
        {900, 1000, 0, 0, "Bot 1 wins on points!"},     // base health decides
        {1000, 1000, 1, 0, "Ann wins on points!"},      // then what the units are worth
        {1000, 1000, 1, 1, "Bot 1 wins on points!"},    // a tank is worth more than a truck
        {1000, 0, 0, 5, "Ann wins!"},                   // one base left is a plain win, whatever else
    };
    for (const Case &c : cases) {
        destroy_all_units();
        start_match(true);
        home->health = c.health0;
        theirs->health = c.health1;
        for (int i = 0; i < c.trucks0; i++)
            unit_create(0, 10 + i, 15, 0, 0);
        for (int i = 0; i < c.tanks1; i++)
            unit_create(2, 20 + i, 15, 0, 1);
        settings.time_limit = 1;
        game_time = match_started + 59980;
        match_tick();
        bool early = match_over;
        game_time = match_started + 60000;
        CaptureStdout();
        match_tick();
        GetCapturedStdout();
        ASSERT_TRUE(match_over) << c.line;
        char line[64];
        result_line(line, sizeof line);
        EXPECT_STREQ(line, c.line);
        if (strcmp(c.line, "Ann wins!") != 0) {
            EXPECT_FALSE(early) << c.line << ": not before the minute is up";
        }
        match_over = false;
    }
}

TEST_F(MatchRules, NoLimitNoEnd)
{
    settings.time_limit = 0;
    game_time = match_started + 1000u * 3600 * 24;
    match_tick();
    EXPECT_FALSE(match_over);
}

TEST_F(MatchRules, EachComputerPlayerTakesItsPlaceInASkillList)
{
    peer_count = 0;
    settings.skill_count = 2;
    settings.skills[0] = 3;
    settings.skills[1] = 1;
    ASSERT_EQ(add_bots(3, settings.skill), 3);
    EXPECT_EQ(bot_skill_of(0), 3);
    EXPECT_EQ(bot_skill_of(1), 1);
    EXPECT_EQ(bot_skill_of(2), 1) << "past the list: its last";
    remove_bots();
    peer_count = 0;
}
