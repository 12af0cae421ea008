// fuzz_dispatch.cpp -- arbitrary packets from a peer. The first byte chooses
// the side (high bit: server, else client in the initial-transfer state of
// its low bits) and the sending entry; the rest is the payload.
#include <cstdio>
#include <cstring>
#include "frame/settings.h"
#include "fuzz_common.h"
#include "net/dispatch.h"
#include "net/packets.h"
#include "net/session.h"
#include "sim/units.h"

static void set_side(uint8_t pick)
{
    settings.net_driver = 1;
    settings.net_role = (pick & 0x80) ? 2 : 1;
    init_state = static_cast<int8_t>((pick & 0x0f) % 13);
    if (peer_count < 4)
        peer_count = 4;
    for (int i = 0; i < 4; i++) {
        peer_table[i].active = 1;
        peer_table[i].id = static_cast<uint8_t>(i + 1);
        snprintf(peer_table[i].address, sizeof peer_table[i].address, "127.0.0.1:%d", 30000 + i);
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz_init();
    if (size < 2)
        return 0;
    set_side(data[0]);
    int sender = (data[0] >> 4) & 3;
    dispatch_packet(data + 1, static_cast<int>(size - 1), sender);
    if (unit_list_length() > 1000)
        destroy_all_units();
    return 0;
}
