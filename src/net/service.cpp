// service.cpp -- the network service.
//
// Once per frame: take in every waiting datagram (a datagram is at least the
// code byte and the 4-byte trailer), hand those of known peers to the
// dispatcher, admit new clients on a server, run a client's initial transfer,
// send the local craft when it changed, and on a server probe and drop
// silent clients. A client takes packets from its server (entry 0) alone.
// A datagram whose trailer number was taken from that peer before (or is
// older than the window of recent numbers) is a replay and is dropped; a
// knock is never checked, and the check starts afresh on each acceptance,
// since a client that starts again counts from 0 again.
#include "net/service.h"
#include "frame/clocks.h"
#include "frame/game.h"
#include "frame/messages.h"
#include "frame/reader.h"
#include "frame/settings.h"
#include "net/discovery.h"
#include "net/dispatch.h"
#include "net/flood.h"
#include "net/gaps.h"
#include "net/runs.h"
#include "net/packets.h"
#include "net/session.h"
#include "net/transport.h"
#include "sim/craft.h"
#include <cstdio>
#include <cstring>

bool first_service = true;
uint8_t last_craft[20];
uint32_t peer_timeout_ms = 60000;
uint32_t freed_at[PEER_MAX];

static uint8_t receive_buffer[DATAGRAM_MAX];
static char sender[ADDRESS_MAX];

static void debug_text(int x, int y, const char *text)
{
    if (!diagnostics || !shown_page)
        return;
    textout_ex(shown_page, font, text, x, y, debug_text_colour(), -1);
}

bool reserved_entry(int i)
{
    return i >= 0 && i < PEER_MAX && peer_table[i].active == 0 && freed_at[i] != 0 &&
           game_time - freed_at[i] < ID_RESERVED_MS;
}

static bool id_taken(int k, int except)
{
    for (int i = 0; i < peers_used(); i++)
        if (i != except && peer_table[i].id == k && (peer_table[i].active != 0 || reserved_entry(i)))
            return true;
    return false;
}

// The smallest ID from 1 to peer_count that no entry in use holds, nor one
// kept for the address that left it; 1 when all are.
static int free_id(int entry)
{
    for (int k = 1; k <= peers_used(); k++)
        if (!id_taken(k, entry))
            return k;
    return 1;
}

void free_entry(int i)
{
    if (i < 0 || i >= PEER_MAX)
        return;
    peer_table[i].active = 0;
    uint32_t now = game_time;
    freed_at[i] = now ? now : 1;     // 0 means never freed
    stop_run(i);
}

// The entry for a new knock from `from`: the one it had (its ID kept if
// nobody took it), a free one nobody is owed, or a new one; -1 when full.
static int entry_for(const char *from, int *id)
{
    for (int i = 0; i < peers_used(); i++)
        if (peer_table[i].active == 0 && strcmp(peer_table[i].address, from) == 0) {
            *id = id_taken(peer_table[i].id, i) || peer_table[i].id == 0 ? free_id(i) : peer_table[i].id;
            return i;
        }
    int e = -1;
    for (int i = 0; i < peers_used() && e < 0; i++)
        if (peer_table[i].active == 0 && !reserved_entry(i))
            e = i;
    if (e < 0 && peer_count < PEER_MAX)
        e = peer_count++;
    for (int i = 0; i < peers_used() && e < 0; i++)
        if (peer_table[i].active == 0)
            e = i;              // the table is full of kept entries: one claim goes
    if (e >= 0) {
        freed_at[e] = 0;
        *id = free_id(e);
    }
    return e;
}

void send_accept(int entry)
{
    uint8_t p[ACCEPT_LEN];
    Writer w = make_writer(p, sizeof p);
    put_u8(w, ACCEPT);
    put_field(w, player.name, 30);
    put_u8(w, peer_table[entry].id);
    send_packet(p, ACCEPT_LEN, peer_table[entry].address);
}

// Entries of that host still joining (active 2).
static int joining_from(const char *from)
{
    int n = 0;
    for (int i = 0; i < peers_used(); i++)
        if (peer_table[i].active == 2 && same_host(peer_table[i].address, from))
            n++;
    return n;
}

static void connection_request(const char *from)
{
    bool say = noise_allowed(NOISE_KNOCK, game_time);
    if (say)
        msg_printf(MSG_INFO, "Received connection request from %s", from);
    int e = -1;
    for (int i = 0; i < peers_used() && e < 0; i++)
        if (peer_table[i].active == 1 && strcmp(peer_table[i].address, from) == 0)
            e = i;
    int id;
    if (e >= 0) {
        msg_printf(MSG_INFO, "%s is reconnecting...", peer_table[e].name);
        id = peer_table[e].id;
    } else {
        if (joining_from(from) >= JOINING_PER_HOST) {
            if (noise_allowed(NOISE_REFUSED, game_time))
                msg_printf(MSG_INFO, "Refused %s: %d connections from that host are joining already.", from,
                           JOINING_PER_HOST);
            return;
        }
        e = entry_for(from, &id);
        if (e < 0) {
            if (!noise_allowed(NOISE_REFUSED, game_time))
                return;
            msg_printf(MSG_INFO, "Refused %s: the game is full.", from);
            char text[128];
            snprintf(text, sizeof text, "Sorry, but the game is full!  %s has no room for another player.",
                     player.name);
            send_text_to(from, text);
            return;
        }
        Player fresh;
        memset(&fresh, 0, sizeof fresh);
        memcpy(fresh.name, peer_table[e].name, sizeof fresh.name);
        peer_table[e] = fresh;
        peer_table[e].active = 0;
    }
    Player &c = peer_table[e];
    c.active = 0;
    snprintf(c.address, sizeof c.address, "%.81s", from);
    c.id = static_cast<uint8_t>(id);
    c.last_heard = game_time;
    c.probes = 0;
    c.seq_out = c.recv_count = c.seq_in = 0;
    c.active = 2;
    restart_sequence(e);
    stop_run(e);
    send_accept(e);
    if (say)
        msg_printf(MSG_INFO, "Assigning ID %d to new client %s", id, c.name);
}

// A client accepted long ago that was timed out in its title and dialogs
// never knocks again: its late INITREQ takes its kept entry and ID back.
static bool readmit(int s)
{
    if (!reserved_entry(s) || id_taken(peer_table[s].id, s))
        return false;
    Player &c = peer_table[s];
    c.active = 2;
    c.last_heard = game_time;
    c.probes = 0;
    freed_at[s] = 0;
    restart_sequence(s);
    return true;
}

static void handle_datagram(int n)
{
    if (n < 5)
        return;
    last_rx_time = game_time;
    int code = receive_buffer[0];
    if (code == FINDQ) {
        answer_find(receive_buffer, n, sender);     // anyone may ask who serves here
        return;
    }
    int s = find_peer_by_address(sender);
    if (is_client() && s > 0)
        s = -1;             // another client speaks to us only through the server
    // A known address asks again: a client in the game (or one that left)
    // reconnects; one still joining is only told about.
    bool request = code == CONNECT && is_server() && (s < 0 || peer_table[s].active != 2);
    if (s >= 0 && !request && is_server() && code == INITREQ && readmit(s))
        msg_printf(MSG_INFO, "%s asks to join again after timing out: admitted with ID %d.", sender, peer_table[s].id);
    if (s >= 0 && !request && is_server() && peer_table[s].active == 0) {
        if (diagnostics && noise_allowed(NOISE_DROPPED, game_time))
            msg_printf(MSG_INFO, "Dropped a packet of type %d from %s, who is not in the game", code, sender);
        return;             // a client that left or timed out speaks for nobody
    }
    if (s >= 0 && !request) {
        Reader r = make_reader(receive_buffer + n - 4, 4);
        int32_t seq = read_i32(r);
        if (code != CONNECT && !take_sequence(s, static_cast<uint32_t>(seq))) {
            if (diagnostics && noise_allowed(NOISE_DROPPED, game_time))
                msg_printf(MSG_INFO, "Dropped a repeated packet of type %d from %s", code, sender);
            return;         // a replay: taken once already, or older than the window
        }
        Player &e = peer_table[s];
        e.last_heard = game_time;
        e.probes = 0;
        e.recv_count++;
        e.seq_in = seq;
        if (is_client() && game_state == STATE_CONNECT)
            transfer_noted(static_cast<uint32_t>(seq), code, n - 4);
        dispatch_packet(receive_buffer, n - 4, s);
        return;
    }
    if (request) {
        connection_request(sender);
        return;
    }
    if (code == CONNECT || code == LEAVE || !noise_allowed(NOISE_UNKNOWN_SENDER, game_time))
        return;
    msg_printf(MSG_INFO, "Received unknown packet of type %d, length %d, from %s", code, n - 4, sender);
}

static void craft_payload_of(const Player &c, uint8_t out[CRAFT_LEN])
{
    Writer w = start_packet(out, CRAFT_LEN, CRAFT);
    put_place(w, c.tile_x, c.tile_y, c.pix_x, c.pix_y, c.speed);
    put_u8(w, static_cast<uint8_t>(c.dir));
    put_u8(w, 0);
    put_i16(w, static_cast<int16_t>(c.health));
    put_u8(w, c.input_bits);
    put_u8(w, c.id);
}

void build_craft_payload(uint8_t out[CRAFT_LEN]) { craft_payload_of(player, out); }

// A server flies its computer players' craft here: each goes to the clients
// under its own ID, like a client's craft relayed, when it changed.
static void send_hosted_craft()
{
    static uint8_t last[PEER_MAX][CRAFT_LEN];
    for (int k = 0; k < peers_used(); k++) {
        if (peer_table[k].active != 1 || !peer_table[k].local)
            continue;
        uint8_t p[CRAFT_LEN];
        craft_payload_of(peer_table[k], p);
        if (memcmp(p, last[k], CRAFT_LEN) == 0)
            continue;
        int sent = 0;
        for (int i = 0; i < peers_used(); i++)
            if (remote_peer(i)) {
                send_packet(p, CRAFT_LEN, peer_table[i].address);
                sent++;
            }
        if (sent > 0)           // one who joins later still hears of it
            memcpy(last[k], p, CRAFT_LEN);
    }
}

static void send_craft_state()
{
    uint8_t p[CRAFT_LEN];
    build_craft_payload(p);
    if (memcmp(p, last_craft, CRAFT_LEN) == 0)
        return;
    char line[64];
    snprintf(line, sizeof line, "Sent: %d,%d (%d, %d)", static_cast<int8_t>(p[1]), static_cast<int8_t>(p[2]),
             static_cast<int8_t>(p[3]), static_cast<int8_t>(p[4]));
    debug_text(64, 140, line);
    int sent = 0;
    for (int i = 0; i < peers_used(); i++) {
        if (is_client() && i > 0)
            break;              // a client speaks to its server alone
        if (!remote_peer(i))
            continue;
        send_packet(p, CRAFT_LEN, peer_table[i].address);
        sent++;
        if (is_client())
            break;
    }
    if (sent > 0)
        memcpy(last_craft, p, CRAFT_LEN);
}

static void check_silence()
{
    for (int i = 0; i < peers_used(); i++) {
        Player &e = peer_table[i];
        if (e.active == 0 || e.local)
            continue;           // a computer player hosted here is never silent
        uint32_t silent = game_time - e.last_heard;
        if (silent > peer_timeout_ms) {
            bool entered = e.active == 1;
            free_entry(i);
            char text[200];
            snprintf(text, sizeof text,
                     "Sorry, but you timed out of the game!  %s had not received anything from you in over a minute.",
                     player.name);
            send_text_to(e.address, text);
            if (!entered) {     // the others never saw this one enter
                msg_printf(MSG_INFO, "%s timed out while joining.", e.address);
                continue;
            }
            snprintf(text, sizeof text, "%s timed out of the game!", e.name);
            uint8_t p[80];
            int n = make_text_packet(text, p, sizeof p);
            relay_packet(p, n, i);
            uint8_t k[KILLCL_LEN] = {KILLCL, e.id};
            relay_packet(k, KILLCL_LEN, i);
        } else if (silent > (static_cast<uint32_t>(e.probes) + 5) * 2000) {
            e.probes++;
            uint8_t probe = PROBE;
            send_packet(&probe, 1, e.address);
        }
    }
}

static bool network_on() { return settings.net_driver == 1 && settings.net_role != 0; }

void net_receive()
{
    if (!network_on())
        return;
    if (first_service) {
        while (datagram_waiting(net_channel))
            if (datagram_receive(net_channel, receive_buffer, sizeof receive_buffer, sender, sizeof sender) < 0)
                break;
        first_service = false;
    }
    // The socket is emptied, but only so much is parsed in one call, and
    // what a sender over its rate sends is dropped unread. A client's own
    // server is never throttled: its runs of records come fast.
    int parsed = 0, discarded = 0;
    while (parsed < PARSE_PER_PASS && discarded < DISCARD_PER_PASS && datagram_waiting(net_channel)) {
        int n = datagram_receive(net_channel, receive_buffer, sizeof receive_buffer, sender, sizeof sender);
        if (n < 0)
            break;
        bool own_server = is_client() && strcmp(sender, server_target) == 0;
        if (!own_server && sender_throttled(sender, game_time)) {
            discarded++;
            continue;
        }
        parsed++;
        handle_datagram(n);
    }
    summarise_noise(game_time);
}

void net_service()
{
    if (!network_on())
        return;
    net_receive();
    if (game_state == STATE_CONNECT) {
        client_init_step();
        return;
    }
    uint32_t interval = settings.send_interval > 0 ? static_cast<uint32_t>(settings.send_interval) : 1;
    while (send_clock > interval) {
        send_clock -= interval;
        send_craft_state();
        if (is_server())
            send_hosted_craft();
    }
    if (is_server()) {
        send_runs();
        check_silence();
    }
}

void relay_packet(const uint8_t *payload, int len, int source)
{
    if (!is_server() || !payload || len < 1)
        return;
    static uint8_t copy[DATAGRAM_MAX];
    int n = len < DATAGRAM_MAX ? len : DATAGRAM_MAX;
    memcpy(copy, payload, static_cast<size_t>(n));
    bool craft = copy[0] == CRAFT && n > 17 && source >= 0 && source < peers_used();
    if (craft)
        copy[17] = peer_table[source].id;
    for (int i = 0; i < peers_used(); i++) {
        if (i == source || !remote_peer(i))
            continue;
        if (craft && diagnostics && shown_page)
            textprintf_ex(shown_page, font, 64, 120 + 10 * i, debug_text_colour(), -1,
                          "Relaying data from %s to %s ID=%d", peer_table[source].name, peer_table[i].name,
                          peer_table[source].id);
        send_packet(copy, n, peer_table[i].address);
    }
}
