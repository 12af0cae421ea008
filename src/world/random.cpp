// random.cpp -- the simulation's generator: xorshift32, the same on every
// machine and library, which rand is not.
#include "world/random.h"

uint32_t sim_random_state = 1;

// Small seeds (1, 2, 3 ...) would start xorshift on a run of small numbers:
// the seed is stirred first (a 32-bit finaliser) so every seed starts well.
void sim_seed(uint32_t seed)
{
    seed ^= seed >> 16;
    seed *= 0x7feb352du;
    seed ^= seed >> 15;
    seed *= 0x846ca68bu;
    seed ^= seed >> 16;
    sim_random_state = seed ? seed : 1;
}

int sim_rand()
{
    uint32_t x = sim_random_state;
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    sim_random_state = x;
    return static_cast<int>(x >> 1);
}
