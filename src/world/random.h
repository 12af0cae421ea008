// random.h -- the simulation's own random numbers.
//
// Everything that decides what happens in the world draws from here; what
// only looks or sounds different (window jitter, a sample's pitch, a lucky
// number) keeps the C library's rand, so a drawing or a sound can never move
// the world off the course a recording holds.
#pragma once
#include <cstdint>

extern uint32_t sim_random_state;   // the generator's whole state; never 0

void sim_seed(uint32_t seed);       // a new sequence, the same for the same seed
int  sim_rand();                    // 0 .. 0x7fffffff, like rand
