// discovery.cpp -- who serves on the local network.
//
// Rules: anyone may ask, so a server answers a query with exactly one
// datagram no larger than the query, and only a query padded to the reply's
// size (FIND_LEN and the trailer): answering can never multiply what an
// attacker sends, whatever address it forges. A query from a peer in the
// game is answered the same way. Nothing else is sent, and the reply holds
// nothing beyond what any joining client is told.
// The asker believes only replies that carry its query's random number, so
// a stranger who did not see the query cannot fill the list; at most
// FOUND_MAX are listed, and a server on this host is never pushed off.
#include "net/discovery.h"
#include "frame/reader.h"
#include "frame/settings.h"
#include "net/packets.h"
#include "net/transport.h"
#include "sim/craft.h"
#include "sim/match.h"
#include "world/mapfile.h"
#include <cstdio>
#include <cstring>
#include <ctime>
#include <sys/random.h>

uint32_t find_nonce()
{
    uint32_t n = 0;
    if (getrandom(&n, sizeof n, 0) == static_cast<ssize_t>(sizeof n))
        return n;
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);     // no random source: a number of the moment
    return static_cast<uint32_t>(t.tv_nsec) ^ static_cast<uint32_t>(t.tv_sec) * 2654435761u;
}

void send_find_queries(Channel *c, uint32_t nonce)
{
    uint8_t q[FIND_LEN + 4];
    memset(q, 0, sizeof q);
    Writer w = make_writer(q, sizeof q);
    put_u8(w, FINDQ);
    seek_writer(w, FIND_NONCE_AT);
    put_u32(w, nonce);
    for (int port = FIND_FIRST_PORT; port < FIND_FIRST_PORT + FIND_PORTS; port++) {
        char to[32];
        snprintf(to, sizeof to, "127.0.0.1:%d", port);
        datagram_send(c, to, q, sizeof q);
        datagram_broadcast(c, port, q, sizeof q);
    }
}

static int peers_in_game()
{
    int n = 0;
    for (int i = 0; i < peers_used(); i++)
        if (peer_table[i].active == 1)
            n++;
    return n;
}

void answer_find(const uint8_t *q, int len, const char *from)
{
    if (!is_server() || !q || len < FIND_LEN + 4)
        return;
    Reader r = make_reader(q, static_cast<size_t>(len));
    seek_to(r, FIND_NONCE_AT);
    uint32_t nonce = read_u32(r);
    uint8_t p[FIND_LEN];
    Writer w = make_writer(p, sizeof p);
    put_zeros(w, FIND_LEN);
    seek_writer(w, 0);
    put_u8(w, FINDR);
    put_field(w, player.name, 16);
    const char *base = strrchr(map_path, '/');
    put_field(w, base ? base + 1 : map_path, 40);
    int peers = peers_in_game();
    int in = peers + (stands_outside(player.id) ? 0 : 1);  // the server's own entry, as its clients count it, unless it is parked
    put_u8(w, static_cast<uint8_t>(in));
    put_u8(w, static_cast<uint8_t>(PEER_MAX > peers ? PEER_MAX - peers : 0));
    put_u16(w, static_cast<uint16_t>(settings.port));
    seek_writer(w, FIND_NONCE_AT);
    put_u32(w, nonce);
    send_packet(p, FIND_LEN, from);
}

int decode_find_reply(const uint8_t *p, int len, const char *from, uint32_t nonce, FoundServer &out)
{
    if (!p || len < FIND_LEN || p[0] != FINDR)
        return 1;
    Reader r = make_reader(p, static_cast<size_t>(len));
    seek_to(r, FIND_NONCE_AT);
    if (read_u32(r) != nonce || r.bad)
        return 1;           // no answer to our query
    seek_to(r, 1);
    memset(&out, 0, sizeof out);
    read_field(r, out.name, 16, sizeof out.name);
    read_field(r, out.map, 40, sizeof out.map);
    out.players = read_u8(r);
    out.room = read_u8(r);
    out.port = read_u16(r);
    if (r.bad)
        return 1;
    for (char *c = out.name; *c; c++)
        if (*c < 32 || *c == 127)
            *c = '?';
    for (char *c = out.map; *c; c++)
        if (*c < 32 || *c == 127)
            *c = '?';
    snprintf(out.address, sizeof out.address, "%s", from);
    return 0;
}

static bool on_this_host(const FoundServer &f) { return strncmp(f.address, "127.", 4) == 0; }

int add_found(FoundServer *list, int count, const FoundServer &f)
{
    for (int i = 0; i < count; i++)
        if (!strcmp(list[i].address, f.address))
            return count;
    if (count < FOUND_MAX) {
        list[count] = f;
        return count + 1;
    }
    if (!on_this_host(f))
        return count;
    for (int i = count - 1; i >= 0; i--)
        if (!on_this_host(list[i])) {
            list[i] = f;        // one elsewhere makes room
            break;
        }
    return count;
}
