// standing.cpp -- the match's standing from a server to its clients, and a
// client's word that it is out. The standing is a whole picture, sent again
// while nothing changes, so a lost datagram costs a delay and never leaves a
// client out of step; a client repeats its OUT until the standing has it out.
#include "net/standing.h"
#include "frame/clocks.h"
#include "frame/reader.h"
#include "sim/craft.h"
#include <cstring>

static uint8_t last_told[STANDING_LEN];     // the last standing sent, its time zeroed
static uint32_t told_at = 0;                // game_time it was sent
static bool told = false;
static bool out_heard = false;              // a client: the server has us out
static bool out_said = false;
static uint32_t out_said_at = 0;

void forget_standing()
{
    memset(last_told, 0, sizeof last_told);
    told = out_heard = out_said = false;
    told_at = out_said_at = 0;
}

void encode_standing(const Standing &s, uint8_t out[STANDING_LEN])
{
    Writer w = start_packet(out, STANDING_LEN, STANDING);
    put_u8(w, static_cast<uint8_t>((s.on ? 1 : 0) | (s.over ? 2 : 0)));
    put_u8(w, s.result);
    put_u8(w, s.winner);
    put_u32(w, s.elapsed_ms);
    put_bytes(w, s.in, sizeof s.in);
    put_bytes(w, s.out, sizeof s.out);
}

bool decode_standing(const uint8_t *p, int len, Standing &s)
{
    if (!p || len < STANDING_LEN)
        return false;
    Reader r = make_reader(p, static_cast<size_t>(len));
    read_u8(r);
    Standing got = {};
    uint8_t flags = read_u8(r);
    got.on = flags & 1;
    got.over = (flags & 2) != 0;
    got.result = read_u8(r);
    got.winner = read_u8(r);
    got.elapsed_ms = read_u32(r);
    read_bytes(r, got.in, sizeof got.in);
    read_bytes(r, got.out, sizeof got.out);
    if (r.bad)
        return false;
    s = got;
    return true;
}

// The standing as it is now, and the same with its time zeroed (what tells a change).
static void standing_now(uint8_t p[STANDING_LEN], uint8_t timeless[STANDING_LEN])
{
    Standing s = match_standing();
    encode_standing(s, p);
    s.elapsed_ms = 0;
    encode_standing(s, timeless);
}

void send_standing()
{
    if (!is_server() || !match_on)
        return;
    uint8_t p[STANDING_LEN];
    standing_now(p, last_told);
    for (int i = 0; i < peers_used(); i++)
        if (remote_peer(i))
            send_packet(p, STANDING_LEN, peer_table[i].address);
    told = true;
    told_at = game_time;
}

static void server_standing()
{
    if (!match_on)
        return;
    uint8_t p[STANDING_LEN], timeless[STANDING_LEN];
    standing_now(p, timeless);
    if (told && memcmp(timeless, last_told, STANDING_LEN) == 0 && game_time - told_at < STANDING_EVERY_MS)
        return;
    send_standing();
}

static void client_out()
{
    if (!local_out() || out_heard || peer_table[0].active != 1)
        return;
    if (out_said && game_time - out_said_at < OUT_EVERY_MS)
        return;
    uint8_t p[OUT_LEN] = {OUT, player.id};
    send_packet(p, OUT_LEN, peer_table[0].address);
    out_said = true;
    out_said_at = game_time;
}

void standing_service()
{
    if (is_server())
        server_standing();
    else if (is_client())
        client_out();
}

void on_standing(const uint8_t *p, int len, int s)
{
    Standing got;
    if (!is_client() || s != 0 || !decode_standing(p, len, got))
        return;
    if ((got.out[player.id / 8] >> (player.id % 8)) & 1)
        out_heard = true;
    take_standing(got);
}

void on_out(const uint8_t *p, int len, int s)
{
    if (!is_server() || len < OUT_LEN || !remote_peer(s) || p[1] != peer_table[s].id)
        return;
    if (says_out(p[1]))
        send_standing();
}
