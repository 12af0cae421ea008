// fuzz_service.cpp -- arbitrary datagrams through the network service, from
// addresses of every kind: a player that proves itself, one that does not,
// one still joining, a knock waiting, strangers. The first byte chooses the
// side (high bit: server, else client) and whether the server is -secure
// (bit 6); 0xff instead makes the rest a ban list, read and written again.
// Then a series: a byte picking the sender (low three bits) and whether the
// datagram gets a good tag under that sender's secret (bit 3), a length
// byte and that many bytes (payload and trailer).
#include <cstdio>
#include <cstring>
#include <deque>
#include <string>
#include <vector>
#include "frame/clocks.h"
#include "frame/game.h"
#include "frame/settings.h"
#include "fuzz_common.h"
#include "../support/peer_seat.h"
#include "net/bans.h"
#include "net/joins.h"
#include "net/packets.h"
#include "net/proof.h"
#include "net/service.h"
#include "net/session.h"
#include "net/transport.h"

struct Datagram {
    std::string from;
    std::vector<uint8_t> bytes;
};

static std::deque<Datagram> inbox;
static int token;

static int quiet_start() { return 0; }
static bool quiet_select() { return true; }
static void quiet_stop() {}
static Channel *quiet_open(int) { return reinterpret_cast<Channel *>(&token); }
static void quiet_close(Channel *) {}
static bool queued(Channel *) { return !inbox.empty(); }
static void nowhere(Channel *, const char *, const void *, int) {}
static void no_broadcast(Channel *, int, const void *, int) {}

static int take(Channel *, void *buf, int cap, char *from, int from_cap)
{
    if (inbox.empty())
        return -1;
    Datagram d = inbox.front();
    inbox.pop_front();
    int n = static_cast<int>(d.bytes.size()) < cap ? static_cast<int>(d.bytes.size()) : cap;
    if (n > 0)
        memcpy(buf, d.bytes.data(), static_cast<size_t>(n));
    snprintf(from, static_cast<size_t>(from_cap), "%s", d.from.c_str());
    return n;
}

static const char *const senders[8] = {"10.0.0.1:1", "10.0.0.2:1", "10.0.0.3:1", "10.0.0.4:1",
                                       "10.0.0.5:1", "10.0.0.5:2", "10.0.0.6:1", "127.0.0.1:24785"};
static const uint8_t secret[SECRET_LEN] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};

static void seat_peer(int i, int id, const char *address, int active, bool proven)
{
    seat(i, id, "P", address, active);
    if (proven)
        proof_set(i, secret);
}

static void fixed_random(uint8_t *out, size_t n)
{
    for (size_t i = 0; i < n; i++)
        out[i] = secret[i % SECRET_LEN];
}

static void set_side(uint8_t pick)
{
    transport.start = quiet_start;
    transport.select_udp = quiet_select;
    transport.stop = quiet_stop;
    transport.open = quiet_open;
    transport.close = quiet_close;
    transport.waiting = queued;
    transport.receive = take;
    transport.send = nowhere;
    transport.broadcast = no_broadcast;
    inbox.clear();
    reset_peer_table();
    proof_random = fixed_random;
    settings.net_driver = 1;
    settings.net_role = (pick & 0x80) ? 2 : 1;
    settings.secure = (pick & 0x40) != 0;
    net_channel = channel_open(0);
    first_service = false;
    game_state = STATE_PLAY;
    if (settings.net_role == 1) {
        snprintf(server_target, sizeof server_target, "%s", senders[0]);
        seat_peer(0, 0, senders[0], 1, true);
        seat_peer(1, 2, "", 1, false);
        return;
    }
    seat_peer(0, 1, senders[0], 1, true);
    seat_peer(1, 2, senders[1], 1, false);
    seat_peer(2, 3, senders[2], 2, true);
    int slot = pending_knock(senders[3], true, 9, game_time);
    if (slot >= 0)
        pending_joins[slot].bytes_in = 100;
}

static void ban_list(const uint8_t *data, size_t size)
{
    FILE *f = fopen("bans.txt", "wb");
    if (!f)
        return;
    fwrite(data, 1, size, f);
    fclose(f);
    bans_load("bans.txt");
    for (const char *a : senders)
        address_banned(a, ban_now());
    int listed = 0;
    while (ban_at(listed))
        listed++;
    if (listed != ban_count(ban_now()))
        __builtin_trap();       // the list and its count disagree
    bans_save("bans_again.txt");
    bans_reset();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz_init();
    if (size < 2)
        return 0;
    if (data[0] == 0xff) {
        ban_list(data + 1, size - 1);
        return 0;
    }
    set_side(data[0]);
    size_t at = 1;
    while (at + 2 <= size) {
        int pick = data[at++];
        size_t n = data[at++];
        if (n > size - at)
            n = size - at;
        Datagram d{senders[pick & 7], std::vector<uint8_t>(data + at, data + at + n)};
        at += n;
        if ((pick & 8) && n > 0) {
            uint8_t t[TAG_LEN];
            proof_tag(secret, settings.net_role == 1, d.bytes.data(), static_cast<int>(n), t);
            d.bytes.insert(d.bytes.end(), t, t + TAG_LEN);
        }
        inbox.push_back(d);
        if (pick & 0x80)
            net_service();      // a pass between, so later datagrams meet what earlier ones did
    }
    net_service();
    return 0;
}
