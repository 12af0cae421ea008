// fuzz_dispatch.cpp -- arbitrary packets from a peer. The first byte chooses
// the side (high bit: server, else client), the initial-transfer state (low
// four bits, 0 to 15, so states past 12 are tried too), the sending entry
// (bits 4 and 5) and whether one packet follows (bit 6 clear: the rest is
// its payload) or a series (bit 6 set: each packet is a length byte and
// that many bytes, so one input can build on what an earlier packet did).
// The world holds units of every type and owner and bases of both kinds,
// topped up through the units' and bases' own functions.
#include <cstdio>
#include <cstring>
#include "frame/settings.h"
#include "fuzz_common.h"
#include "net/dispatch.h"
#include "net/packets.h"
#include "net/session.h"
#include "sim/bases.h"
#include "sim/units.h"
#include "world/grid.h"

static void set_side(uint8_t pick)
{
    settings.net_driver = 1;
    settings.net_role = (pick & 0x80) ? 2 : 1;
    init_state = static_cast<int8_t>(pick & 0x0f);
    if (peer_count < 4)
        peer_count = 4;
    for (int i = 0; i < 4; i++) {
        peer_table[i].active = 1;
        peer_table[i].id = static_cast<uint8_t>(i + 1);
        snprintf(peer_table[i].address, sizeof peer_table[i].address, "127.0.0.1:%d", 30000 + i);
    }
}

// A small world for the records to act on, made again when packets removed it.
static void top_up_world()
{
    if (map_width != 100 || map_height != 100)
        resize_map_grids(100, 100);
    if (unit_list_length() > 1000)
        destroy_all_units();
    for (int i = unit_list_length(); i < 8; i++)
        unit_create(i % 4, 10 + i * 3, 20, i * 32, i % 3 == 2 ? 255 : i % 3);
    int n = 0;
    for (MainBase *b = mbases; b; b = b->next)
        n++;
    if (n == 0) {
        place_mainbase(40, 40, 0);
        place_mainbase(70, 70, 1);
    }
    if (!bases)
        place_minibase(20, 60, 0);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz_init();
    if (size < 2)
        return 0;
    top_up_world();
    set_side(data[0]);
    int sender = (data[0] >> 4) & 3;
    if (!(data[0] & 0x40)) {
        dispatch_packet(data + 1, static_cast<int>(size - 1), sender);
        return 0;
    }
    size_t at = 1;
    while (at < size) {
        size_t n = data[at++];
        if (n > size - at)
            n = size - at;
        if (n > 0)
            dispatch_packet(data + at, static_cast<int>(n), sender);
        at += n;
    }
    return 0;
}
