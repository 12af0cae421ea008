// test_net_fake.h -- an in-memory transport and a network test fixture:
// datagrams the test queues arrive from the addresses it names, and every
// datagram the game sends is kept with its destination.
#pragma once
#include "fixture.h"
#include "peer_seat.h"
#include "frame/clocks.h"
#include "frame/game.h"
#include "frame/keys.h"
#include "frame/settings.h"
#include "net/claims.h"
#include "net/dispatch.h"
#include "net/gaps.h"
#include "net/packets.h"
#include "net/service.h"
#include "net/session.h"
#include "net/transport.h"
#include "sim/craft.h"
#include "world/grid.h"
#include <cstring>
#include <deque>
#include <string>
#include <vector>

struct FakeDatagram {
    std::string address;            // the sender (arriving) or the destination (sent)
    std::vector<uint8_t> bytes;     // payload and trailer
};

inline std::deque<FakeDatagram> &fake_inbox() { static std::deque<FakeDatagram> q; return q; }
inline std::vector<FakeDatagram> &fake_outbox() { static std::vector<FakeDatagram> v; return v; }
inline int &fake_start_result() { static int r = 0; return r; }

inline int fake_start() { return fake_start_result(); }
inline bool fake_select() { return true; }
inline void fake_stop() {}
inline Channel *fake_open(int) { static int token; return reinterpret_cast<Channel *>(&token); }
inline void fake_close(Channel *) {}
inline bool fake_waiting(Channel *) { return !fake_inbox().empty(); }
inline int fake_receive(Channel *, void *buf, int cap, char *from, int from_cap)
{
    if (fake_inbox().empty())
        return -1;
    FakeDatagram d = fake_inbox().front();
    fake_inbox().pop_front();
    int n = static_cast<int>(d.bytes.size()) < cap ? static_cast<int>(d.bytes.size()) : cap;
    if (n > 0)
        memcpy(buf, d.bytes.data(), static_cast<size_t>(n));
    snprintf(from, static_cast<size_t>(from_cap), "%s", d.address.c_str());
    return n;
}
inline void fake_send(Channel *, const char *address, const void *bytes, int len)
{
    const uint8_t *b = static_cast<const uint8_t *>(bytes);
    fake_outbox().push_back({address, std::vector<uint8_t>(b, b + len)});
}

// A broadcast is kept as sent to "broadcast:PORT".
inline void fake_broadcast(Channel *c, int port, const void *bytes, int len)
{
    fake_send(c, ("broadcast:" + std::to_string(port)).c_str(), bytes, len);
}

inline void use_fake_transport()
{
    transport = Transport{fake_start, fake_select, fake_stop, fake_open, fake_close,
                          fake_waiting, fake_receive, fake_send, fake_broadcast, nullptr};
    fake_inbox().clear();
    fake_outbox().clear();
    fake_start_result() = 0;
}

// The fake transport under a network game of that role (1 client, 2 server), its channel open.
inline void fake_network(uint8_t role)
{
    use_fake_transport();
    settings.net_driver = 1;
    settings.net_role = role;
    net_channel = channel_open(0);
    first_service = false;
}

// A datagram from `from`: the payload and a trailer.
inline void arrive(const std::string &from, std::vector<uint8_t> payload, int32_t seq = 0)
{
    for (int i = 0; i < 4; i++)
        payload.push_back(static_cast<uint8_t>(static_cast<uint32_t>(seq) >> (8 * i)));
    fake_inbox().push_back({from, payload});
}

// The payloads (trailers cut off) sent to `to`; every one when `to` is empty.
inline std::vector<std::vector<uint8_t>> sent_to(const std::string &to = "")
{
    std::vector<std::vector<uint8_t>> out;
    for (const FakeDatagram &d : fake_outbox())
        if (to.empty() || d.address == to)
            out.emplace_back(d.bytes.begin(), d.bytes.end() - (d.bytes.size() >= 4 ? 4 : d.bytes.size()));
    return out;
}

inline int32_t trailer_of(const FakeDatagram &d)
{
    size_t n = d.bytes.size();
    return static_cast<int32_t>(d.bytes[n - 4] | d.bytes[n - 3] << 8 | d.bytes[n - 2] << 16 |
                                static_cast<uint32_t>(d.bytes[n - 1]) << 24);
}

// The text of a TEXT payload.
inline std::string text_in(const std::vector<uint8_t> &p)
{
    char buf[512];
    text_of_packet(p.data(), static_cast<int>(p.size()), buf, sizeof buf);
    return buf;
}

// Dispatches a payload held in a buffer of exactly its length, so a read
// past it shows under the address sanitizer.
// A joining client's datagrams from its server are numbered one after
// another, as the service takes them.
inline void dispatch_exact(const std::vector<uint8_t> &payload, int sender)
{
    std::vector<uint8_t> exact(payload);
    exact.shrink_to_fit();
    if (is_client() && sender == 0 && game_state == STATE_CONNECT && !payload.empty()) {
        uint32_t seq = seq_windows[0].started ? seq_windows[0].top + 1 : 0;
        take_sequence(0, seq);
        peer_table[0].seq_in = static_cast<int32_t>(seq);
        transfer_noted(seq, payload[0], static_cast<int>(payload.size()));
    }
    dispatch_packet(exact.data(), static_cast<int>(exact.size()), sender);
}

// An INITREQ payload with a name.
inline std::vector<uint8_t> initreq_payload(const std::string &name)
{
    std::vector<uint8_t> p(INITREQ_LEN, 0);
    p[0] = INITREQ;
    memcpy(p.data() + 1, name.data(), name.size() < 31 ? name.size() : 31);
    return p;
}

// A client built without this game's extension knocks and sends its
// INITREQ (trailer 0), as it does once accepted: it then holds an entry.
inline void plain_join(const std::string &from, const std::string &name = "")
{
    arrive(from, std::vector<uint8_t>{CONNECT});
    net_service();
    arrive(from, initreq_payload(name), 0);
    net_service();
}


// The seated peers asked to join `ms` ago: each has earned that much income
// to buy units with, as far as the server believes it.
inline void seated_for(uint32_t ms)
{
    for (int i = 0; i < peers_used(); i++)
        claims_joined(i);
    game_time = game_time + ms;
}

// A quiet network game: the fake transport, an empty peer table, a small map.
class NetTest : public GameTest {
protected:
    std::vector<uint8_t> terrain_cells, unit_cells;
    std::vector<uint16_t> map_cells, overlay_cells;
    uint8_t *saved_terrain = nullptr, *saved_unit_at = nullptr;
    uint16_t *saved_map = nullptr, *saved_overlay = nullptr;
    int saved_w = 0, saved_h = 0;

    void SetUp() override
    {
        GameTest::SetUp();
        use_fake_transport();
        snprintf(player.name, sizeof player.name, "%s", "Hostess");
        player.max_speed = 5 << 16;
        settings.net_driver = 1;
        settings.net_role = 2;
        net_channel = channel_open(0);
        first_service = false;
        saved_terrain = terrain;
        saved_unit_at = unit_at;
        saved_map = map;
        saved_overlay = overlay;
        saved_w = map_width;
        saved_h = map_height;
        small_map(64, 64);
    }

    void TearDown() override
    {
        terrain = saved_terrain;
        unit_at = saved_unit_at;
        map = saved_map;
        overlay = saved_overlay;
        map_width = saved_w;
        map_height = saved_h;
        reset_peer_table();
        settings.net_role = 0;
        settings.net_driver = 0;
        net_channel = nullptr;
        fake_inbox().clear();
        fake_outbox().clear();
    }

    // The map's size and grids of our own; terrain numbered cell by cell.
    void small_map(int w, int h)
    {
        map_width = w;
        map_height = h;
        size_t cells = static_cast<size_t>(w) * h;
        map_cells.assign(cells, 5);
        overlay_cells.assign(cells, 0);
        unit_cells.assign(cells, 0);
        map = map_cells.data();
        overlay = overlay_cells.data();
        unit_at = unit_cells.data();
        terrain_cells.assign(cells, 0);
        for (size_t i = 0; i < terrain_cells.size(); i++)
            terrain_cells[i] = static_cast<uint8_t>(i * 7 + i / 1000);
        terrain = terrain_cells.data();
    }
};

// A CRAFT payload as the other end sends it: cell, pixel, speed (1/65536),
// direction, health, input bits and id.
inline std::vector<uint8_t> craft_payload(int tx, int ty, int px, int py, int32_t speed, int dir,
                                          int health, int bits, int id)
{
    std::vector<uint8_t> p(CRAFT_LEN, 0);
    p[0] = CRAFT;
    p[1] = static_cast<uint8_t>(tx);
    p[2] = static_cast<uint8_t>(ty);
    p[3] = static_cast<uint8_t>(px);
    p[4] = static_cast<uint8_t>(py);
    for (int i = 0; i < 4; i++)
        p[8 + i] = static_cast<uint8_t>(static_cast<uint32_t>(speed) >> (8 * i));
    p[12] = static_cast<uint8_t>(dir);
    p[14] = static_cast<uint8_t>(health);
    p[15] = static_cast<uint8_t>(health >> 8);
    p[16] = static_cast<uint8_t>(bits);
    p[17] = static_cast<uint8_t>(id);
    return p;
}
