// test_world_random.cpp -- the simulation's generator: the same game for the
// same seed, and nothing but the world draws from it.
#include "fixture.h"
#include "world/random.h"
#include <vector>

static std::vector<int> draws(uint32_t seed, int n)
{
    sim_seed(seed);
    std::vector<int> out;
    for (int i = 0; i < n; i++)
        out.push_back(sim_rand());
    return out;
}

TEST(SimRandom, ASeedGivesItsOwnSequenceEveryTime)
{
    EXPECT_EQ(draws(7, 50), draws(7, 50));
    EXPECT_NE(draws(7, 50), draws(8, 50));
    srand(3);
    std::vector<int> before = draws(7, 20);
    srand(4);
    for (int i = 0; i < 100; i++)
        (void)rand();
    EXPECT_EQ(draws(7, 20), before) << "the library's rand reached the world's generator";
}

// xorshift started on a small state gives small numbers for a while; the
// stirred seed spreads the first draws of small seeds over the whole range.
TEST(SimRandom, SmallSeedsStartAnywhere)
{
    int low = 0, high = 0;
    for (uint32_t seed = 0; seed < 64; seed++) {
        sim_seed(seed);
        int r = sim_rand();
        EXPECT_GE(r, 0);
        low += r < 0x40000000;
        high += r >= 0x40000000;
    }
    EXPECT_GT(low, 16);
    EXPECT_GT(high, 16);
}
