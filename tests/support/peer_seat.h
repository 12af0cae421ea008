// peer_seat.h -- a peer entry set up in a given state, for the unit tests
// and the fuzz targets alike.
#pragma once
#include "sim/craft.h"
#include <cstdio>
#include <cstring>

inline Player &seat(int index, int id, const char *name, const char *address, int active = 1)
{
    Player &e = peer_table[index];
    memset(&e, 0, sizeof e);
    e.id = static_cast<uint8_t>(id);
    e.active = static_cast<uint8_t>(active);
    snprintf(e.name, sizeof e.name, "%s", name);
    snprintf(e.address, sizeof e.address, "%s", address);
    if (peer_count <= index)
        peer_count = index + 1;
    return e;
}
