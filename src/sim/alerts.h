// alerts.h -- when an attack begins: the first blow after a quiet spell, so
// that a player (or a computer player) is told of an attack once, not of
// every shot in it.
#pragma once
#include <cstdint>

enum { ATTACK_QUIET_MS = 30000 };   // this long without a blow and the attack is over

struct AttackWatch {
    bool ever;          // a blow has been seen
    uint32_t last;      // game_time of the last blow
};

bool attack_begins(AttackWatch &w, bool blow, uint32_t now);    // notes a blow (when blow); true when none came in the quiet spell before it
bool under_attack(const AttackWatch &w, uint32_t now);          // a blow within the last quiet spell
