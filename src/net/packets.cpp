// packets.cpp -- the peer table and the send path.
//
// Rules of the wire:
// - A datagram is the payload (code byte first) and a 4-byte little-endian
//   trailer: the seq_out of the peer entry whose address is the destination,
//   which then grows by 1; 0 when no entry has that address (a client's
//   connection requests).
// - "To the peers" is, from a client, entry 0 (the server); from a server,
//   every entry in the game (active 1). Unit packets from a server go to every
//   entry ever used, whatever its state.
// - To an entry whose run of records is out, nothing but the run goes: the
//   rest waits for the run's end (runs.cpp).
// - Records are encoded field by field by their owners' encoders; pointer
//   fields travel as 0.
// - Nothing is sent while net_role is 0.
#include "net/packets.h"
#include "frame/clocks.h"
#include "frame/game.h"
#include "frame/messages.h"
#include "frame/reader.h"
#include "frame/settings.h"
#include "net/claims.h"
#include "net/flood.h"
#include "net/gaps.h"
#include "net/joins.h"
#include "net/proof.h"
#include "net/runs.h"
#include "net/service.h"
#include "net/transport.h"
#include "sim/events.h"
#include "sim/projectiles.h"
#include "sim/units.h"
#include <cstdlib>
#include <cstring>

SeqWindow seq_windows[PEER_MAX];
Channel *net_channel = nullptr;

static uint8_t *send_buffer = nullptr;
static int send_capacity = 0;


bool is_server() { return settings.net_role == 2; }
bool is_client() { return settings.net_role == 1; }

int find_peer_by_address(const char *address)
{
    if (!address)
        return -1;
    for (int i = 0; i < peers_used(); i++)
        if (strncmp(peer_table[i].address, address, sizeof peer_table[i].address) == 0)
            return i;
    return -1;
}

int send_packet(const void *payload, int len, const char *address)
{
    if (settings.net_role == 0)
        return 1;
    if (!payload || len < 0 || !address)
        return 0;
    if (send_capacity < len + 4 + TAG_LEN) {
        uint8_t *grown = static_cast<uint8_t *>(realloc(send_buffer, static_cast<size_t>(len) + 4 + TAG_LEN));
        if (!grown)
            return 0;
        send_buffer = grown;
        send_capacity = len + 4 + TAG_LEN;
    }
    int e = find_peer_by_address(address);
    if (e >= 0 && is_server() && hold_for_run(e, payload, len))
        return 0;               // its run of records is out: after the run
    if (e >= 0 && !join_bytes_allowed(e, len + 4, game_time))
        return 0;               // an unproven client's share of this second is spent
    memcpy(send_buffer, payload, static_cast<size_t>(len));
    int32_t seq = 0;
    if (e >= 0) {   // the numbering wraps round instead of overflowing
        seq = peer_table[e].seq_out;
        peer_table[e].seq_out = static_cast<int32_t>(static_cast<uint32_t>(seq) + 1u);
    }
    Writer w = make_writer(send_buffer + len, 4);
    put_i32(w, seq);
    int total = len + 4;
    if (e >= 0 && proof_on(e)) {
        proof_tag(proofs[e].secret, is_server(), send_buffer, total, send_buffer + total);
        total += TAG_LEN;
    }
    datagram_send(net_channel, address, send_buffer, total);
    return 0;
}

int send_plain(const void *payload, int len, const char *address)
{
    if (settings.net_role == 0)
        return 1;
    if (!payload || len < 0 || len > DATAGRAM_MAX - 4 || !address)
        return 0;
    static uint8_t out[DATAGRAM_MAX];
    memcpy(out, payload, static_cast<size_t>(len));
    memset(out + len, 0, 4);
    datagram_send(net_channel, address, out, len + 4);
    return 0;
}

Writer start_packet(uint8_t *p, size_t len, int code)
{
    Writer w = make_writer(p, len);
    put_zeros(w, len);
    seek_writer(w, 0);
    put_u8(w, static_cast<uint8_t>(code));
    return w;
}

void put_place(Writer &w, int32_t tx, int32_t ty, int32_t px, int32_t py, int32_t speed)
{
    put_u8(w, static_cast<uint8_t>(tx));
    put_u8(w, static_cast<uint8_t>(ty));
    put_u8(w, static_cast<uint8_t>(px));
    put_u8(w, static_cast<uint8_t>(py));
    seek_writer(w, 8);
    put_i32(w, speed);
}

// A client's packets all go to its server; true when this one is done with
// (sent there, or there is nobody to send it to).
static bool sent_to_server(const void *payload, int len)
{
    if (settings.net_role == 0 || peers_used() == 0)
        return true;
    if (!is_client())
        return false;
    send_packet(payload, len, peer_table[0].address);
    return true;
}

bool remote_peer(int i)
{
    return i >= 0 && i < peers_used() && peer_table[i].active == 1 && !peer_table[i].local;
}

void send_to_peers(const void *payload, int len)
{
    if (sent_to_server(payload, len))
        return;
    for (int i = 0; i < peers_used(); i++)
        if (remote_peer(i))
            send_packet(payload, len, peer_table[i].address);
}

// Unit packets: a client to the server, a server to every entry ever used.
static void send_to_all_entries(const void *payload, int len)
{
    if (sent_to_server(payload, len))
        return;
    for (int i = 0; i < peers_used(); i++)
        if (peer_table[i].address[0] && !peer_table[i].local)
            send_packet(payload, len, peer_table[i].address);
}

// A respawn names its player in a second byte, so every receiver marks
// the right craft; readers of the one-byte form still understand it.
static void send_code_of(int code, uint8_t id)
{
    if (settings.net_role == 0 || settings.net_driver != 1 || peers_used() == 0)
        return;
    uint8_t p[2] = {static_cast<uint8_t>(code), id};
    send_to_peers(p, code == RESPAWN ? 2 : 1);
}

void send_code(int code) { send_code_of(code, player.id); }

static void send_unit_packet(int code, const Unit *u)
{
    uint8_t p[UNEW_LEN];
    p[0] = static_cast<uint8_t>(code);
    encode_unit(*u, p + 1);
    send_to_all_entries(p, UNEW_LEN);
}

// Units this game speaks for: the local player's, and on a server its computer players'.
static bool owned_here(int owner)
{
    if (owner == player.id)
        return true;
    for (int i = 0; is_server() && i < peers_used(); i++)
        if (peer_table[i].active == 1 && peer_table[i].local && peer_table[i].id == owner)
            return true;
    return false;
}

void send_unit_state(const Unit *u)
{
    if (settings.net_role == 0 || !u || !owned_here(u->owner))
        return;
    if (diagnostics)
        msg_printf(MSG_INFO, "Sending USTATE ID #%d", u->uid);
    send_unit_packet(USTATE, u);
}

void send_unit_new(const Unit *u)
{
    if (settings.net_role == 0 || !u)
        return;
    send_unit_packet(UNEW, u);
}

void send_unit_kill(const Unit *u)
{
    if (settings.net_role == 0 || !u)
        return;
    uint8_t p[UKILL_LEN];
    Writer w = make_writer(p, sizeof p);
    put_u8(w, UKILL);
    put_i32(w, u->uid);
    send_to_all_entries(p, UKILL_LEN);
}

void send_projectile(int slot, int owner)
{
    if (settings.net_role == 0 || slot < 0 || slot >= PROJECTILE_SLOTS)
        return;
    const Projectile &s = projectiles[slot];
    if (s.kind == KIND_FREE || s.owner != owner)
        return;
    if (is_client() && (peers_used() == 0 || peer_table[0].active != 1))
        return;
    uint8_t p[PROJECTILE_LEN];
    Writer w = start_packet(p, sizeof p, PROJECTILE);
    put_u8(w, s.kind);
    put_place(w, s.tile_x, s.tile_y, s.pix_x, s.pix_y, s.speed);
    put_u8(w, static_cast<uint8_t>(s.dir));
    put_u8(w, s.owner);
    put_i16(w, s.target_unit ? static_cast<int16_t>(s.target_unit->uid) : -1);
    const Player *target = craft_target(s);
    put_u8(w, target ? target->id : 255);
    send_to_peers(p, PROJECTILE_LEN);
}

void send_burst(float speed, int tx, int ty, int px, int py, int owner)
{
    if (settings.net_role == 0)
        return;
    double f = static_cast<double>(speed) * 65536.0;
    if (f > 2147483647.0)
        f = 2147483647.0;
    if (f < -2147483648.0)
        f = -2147483648.0;
    uint8_t p[BURST_LEN];
    Writer w = start_packet(p, sizeof p, BURST);
    put_place(w, tx, ty, px, py, static_cast<int32_t>(f));
    seek_writer(w, 17);
    put_u8(w, static_cast<uint8_t>(owner));
    send_to_peers(p, BURST_LEN);
}

void send_hurt(const Player *victim, int damage)
{
    if (settings.net_role == 0 || !victim || peers_used() == 0)
        return;
    uint8_t p[HURT_LEN];
    Writer w = start_packet(p, sizeof p, HURT);
    put_u8(w, victim->id);
    put_u8(w, player.id);
    put_u8(w, 0);
    put_i16(w, static_cast<int16_t>(damage));
    if (is_client()) {
        send_packet(p, HURT_LEN, peer_table[0].address);
        return;
    }
    for (int i = 0; i < peers_used(); i++)
        if (remote_peer(i) && peer_table[i].id == victim->id) {
            send_packet(p, HURT_LEN, peer_table[i].address);
            return;
        }
}

void send_died(int killer, int victim)
{
    if (settings.net_role == 0)
        return;
    uint8_t p[DIED_LEN] = {DIED, static_cast<uint8_t>(victim), static_cast<uint8_t>(killer)};
    send_to_peers(p, DIED_LEN);
}

void send_seen(bool seen) { send_code(seen ? SEEN : UNSEEN); }

int make_text_packet(const char *text, uint8_t *out, int cap)
{
    if (cap < 2)
        return 0;
    out[0] = TEXT;
    int n = 0;
    while (text && text[n] && n + 2 < cap) {
        out[n + 1] = static_cast<uint8_t>(text[n]);
        n++;
    }
    out[n + 1] = 0;
    return n + 2;
}

void send_text_to(const char *address, const char *text)
{
    static uint8_t p[DATAGRAM_MAX - 4];
    int len = make_text_packet(text, p, sizeof p);
    send_packet(p, len, address);
}

void send_chat(const char *text)
{
    if (settings.net_role == 0 || settings.net_driver != 1 || peers_used() == 0)
        return;
    static uint8_t p[DATAGRAM_MAX - 4];
    int len = make_text_packet(text, p, sizeof p);
    send_to_peers(p, len);
}

int find_peer_by_id(int id)
{
    for (int i = 0; i < peers_used(); i++)
        if (peer_table[i].id == id)
            return i;
    msg_printf(MSG_INFO, "WARNING: Couldn't resolve player ID #%d", id);
    return 0;
}

void reset_peer_table()
{
    memset(peer_table, 0, sizeof peer_table);
    memset(seq_windows, 0, sizeof seq_windows);
    reset_flood_state();
    stop_all_runs();
    transfer_reset();
    memset(freed_at, 0, sizeof freed_at);
    proof_reset();
    pending_reset();
    claims_reset();
    peer_count = 0;
}

void restart_sequence(int entry)
{
    if (entry >= 0 && entry < PEER_MAX)
        seq_windows[entry] = SeqWindow{false, 0, 0};
}

// Numbers are compared as a wrapping distance from the highest taken, so the
// window survives the counter's wrap; a late datagram not seen before counts.
bool take_sequence(int entry, uint32_t seq)
{
    if (entry < 0 || entry >= PEER_MAX)
        return false;
    SeqWindow &w = seq_windows[entry];
    if (!w.started) {
        w = SeqWindow{true, seq, 1};
        return true;
    }
    int32_t ahead = static_cast<int32_t>(seq - w.top);
    if (ahead > SEQ_JUMP_MAX)
        return false;           // far ahead: a forger's guess, never a peer back from an outage
    if (ahead > 0) {
        w.seen = ahead >= SEQ_WINDOW ? 0 : w.seen << ahead;
        w.seen |= 1;
        w.top = seq;
        return true;
    }
    uint32_t age = static_cast<uint32_t>(-static_cast<int64_t>(ahead));
    if (age >= SEQ_WINDOW || (w.seen >> age & 1))
        return false;
    w.seen |= uint64_t(1) << age;
    return true;
}

void net_take_event(const Event &e)
{
    int pilot = e.pilot_id >= 0 ? e.pilot_id : player.id;     // a computer pilot's own events name its craft
    switch (e.kind) {
    case EV_SHOT: send_projectile(e.slot, pilot); break;
    case EV_BURST: send_burst(e.speed, e.tx, e.ty, e.px, e.py, pilot); break;
    case EV_HURT:
        if (e.who < 0 || e.who >= PEER_MAX)
            break;
        if (is_server())
            note_hit(pilot, peer_table[e.who].id);
        send_hurt(&peer_table[e.who], e.amount);
        break;
    case EV_HIT_SEEN:
        if (is_server() && e.who >= 0 && e.who < PEER_MAX)
            note_hit(e.amount, peer_table[e.who].id);
        break;
    case EV_DIED: send_died(e.who, pilot); break;
    case EV_RESPAWN: send_code_of(RESPAWN, static_cast<uint8_t>(pilot)); break;
    case EV_UNIT_MADE: send_unit_new(e.unit); break;
    case EV_UNIT_CHANGED: send_unit_state(e.unit); break;
    case EV_UNIT_DESTROYED:
        if (is_server())
            saw_unit_die(e.uid);
        send_unit_kill(e.unit);
        break;
    case EV_SEEN: send_seen(e.amount != 0); break;
    case EV_SAY:
        if (is_server())    // a server speaks for the computer players it hosts, and for nobody else
            send_chat(e.text);
        break;
    }
}
