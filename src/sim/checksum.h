// checksum.h -- one number for the state of the world, so two runs of the
// same game (a game and its replay) can be compared in passing.
#pragma once
#include <cstdint>

uint32_t world_checksum();  // the craft (own and peers'), units, bases, shots in flight and funds, field by field
