// discovery.cpp -- who serves on the local network.
//
// Rules: anyone may ask, so a server answers a query with exactly one
// datagram no larger than the query, and only a query padded to the reply's
// size (FIND_LEN and the trailer): answering can never multiply what an
// attacker sends, whatever address it forges. A query from a peer in the
// game is answered the same way. Nothing else is sent, and the reply holds
// nothing beyond what any joining client is told.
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

void send_find_queries(Channel *c)
{
    uint8_t q[FIND_LEN + 4];
    memset(q, 0, sizeof q);
    q[0] = FINDQ;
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

void answer_find(const char *from, int len)
{
    if (!is_server() || len < FIND_LEN + 4)
        return;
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
    send_packet(p, FIND_LEN, from);
}

int decode_find_reply(const uint8_t *p, int len, const char *from, FoundServer &out)
{
    if (!p || len < FIND_LEN || p[0] != FINDR)
        return 1;
    Reader r = make_reader(p, static_cast<size_t>(len));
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

int add_found(FoundServer *list, int count, const FoundServer &f)
{
    for (int i = 0; i < count; i++)
        if (!strcmp(list[i].address, f.address))
            return count;
    if (count >= FOUND_MAX)
        return count;
    list[count] = f;
    return count + 1;
}
