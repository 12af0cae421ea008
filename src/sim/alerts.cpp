// alerts.cpp -- the start and the end of an attack.
#include "sim/alerts.h"

bool under_attack(const AttackWatch &w, uint32_t now) { return w.ever && now - w.last < ATTACK_QUIET_MS; }

bool attack_begins(AttackWatch &w, bool blow, uint32_t now)
{
    if (!blow)
        return false;
    bool begins = !under_attack(w, now);
    w.ever = true;
    w.last = now;
    return begins;
}
