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
#include "net/standing.h"
#include "net/password.h"
#include "frame/clocks.h"
#include "frame/game.h"
#include "frame/messages.h"
#include "frame/reader.h"
#include "frame/settings.h"
#include "net/discovery.h"
#include "net/dispatch.h"
#include "net/flood.h"
#include "net/gaps.h"
#include "net/bans.h"
#include "net/joins.h"
#include "net/proof.h"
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
int players_max = 0;
char entry_message[201];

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
    return pending_holds_id(k, -1);
}

// The smallest ID that no entry in use holds, nor one kept for the address
// that left it, nor a knock still waiting; 1 when all are.
static int free_id(int entry)
{
    for (int k = 1; k < 255; k++)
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

// The entry a joining client takes: the one its address had, a free one
// nobody is owed, or a new one; -1 when full.
static int entry_for(const char *from)
{
    for (int i = 0; i < peers_used(); i++)
        if (peer_table[i].active == 0 && strcmp(peer_table[i].address, from) == 0)
            return i;
    int e = -1;
    for (int i = 0; i < peers_used() && e < 0; i++)
        if (peer_table[i].active == 0 && !reserved_entry(i))
            e = i;
    if (e < 0 && peer_count < PEER_MAX)
        e = peer_count++;
    for (int i = 0; i < peers_used() && e < 0; i++)
        if (peer_table[i].active == 0)
            e = i;              // the table is full of kept entries: one claim goes
    if (e >= 0)
        freed_at[e] = 0;
    return e;
}

static bool room_for_newcomer()
{
    if (peer_count < PEER_MAX)
        return true;
    for (int i = 0; i < peers_used(); i++)
        if (peer_table[i].active == 0)
            return true;
    return false;
}

// The ID a knock from `from` is given: the one its address had, if nobody
// took it, else the smallest free.
static int knock_id(const char *from)
{
    for (int i = 0; i < peers_used(); i++)
        if (peer_table[i].active == 0 && strcmp(peer_table[i].address, from) == 0 && peer_table[i].id != 0 &&
            !id_taken(peer_table[i].id, i))
            return peer_table[i].id;
    return free_id(-1);
}

static void put_accept(uint8_t *p, int id)
{
    Writer w = make_writer(p, ACCEPT_LEN);
    put_u8(w, ACCEPT);
    put_field(w, player.name, 30);
    put_u8(w, static_cast<uint8_t>(id));
}

void send_accept(int entry)
{
    uint8_t p[ACCEPT_LEN];
    put_accept(p, peer_table[entry].id);
    send_packet(p, ACCEPT_LEN, peer_table[entry].address);
}

// A waiting knock's ACCEPT, with the session secret when it asked for one,
// within what the address may be sent.
static void answer_knock(int slot)
{
    PendingJoin &j = pending_joins[slot];
    uint8_t p[ACCEPT_EXT_LEN];
    memset(p, 0, sizeof p);
    put_accept(p, j.id);
    int len = ACCEPT_LEN;
    if (j.marked) {
        put_accept_mark(p, j.secret);
        len = ACCEPT_EXT_LEN;
    }
    if (pending_may_send(slot, len + 4, game_time))
        send_plain(p, len, j.address);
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

// The entry's link to its peer set up for a session starting now.
static void start_link(int e, const char *from, int id)
{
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
    password_forget(e);
}

int humans_in()
{
    int n = 0;
    for (int i = 0; i < peers_used(); i++)
        if (peer_table[i].active != 0 && !peer_table[i].local)
            n++;
    return n;
}

// No entry is free, or the players a server admits (maxplayers=) are in.
static bool game_full() { return !room_for_newcomer() || (players_max > 0 && humans_in() >= players_max); }

// A knock turned away: the log says why (`why` after the address), the knocker hears `text` after the server's name.
static void refuse_knock(const char *from, const char *why, const char *text)
{
    if (!noise_allowed(NOISE_REFUSED, game_time))
        return;
    msg_printf(MSG_INFO, "Refused %s: %s", from, why);
    char line[160];
    snprintf(line, sizeof line, text, player.name);
    uint8_t p[200];
    send_plain(p, make_text_packet(line, p, sizeof p), from);
}

static void refuse_full(const char *from)
{
    refuse_knock(from, "the game is full.", "Sorry, but the game is full!  %s has no room for another player.");
}

// A knock: a player in the game at that address that speaks no extension
// reconnects at once (its rule); anyone else waits in the table of knocks,
// holding no entry, until its INITREQ comes.
static void connection_request(const char *from, int n, bool marked)
{
    bool say = noise_allowed(NOISE_KNOCK, game_time);
    if (say)
        msg_printf(MSG_INFO, "Received connection request from %s", from);
    if (address_banned(from, ban_now())) {
        if (noise_allowed(NOISE_REFUSED, game_time))
            msg_printf(MSG_INFO, "Refused %s: that address is banned.", from);
        return;
    }
    int e = -1;
    for (int i = 0; i < peers_used() && e < 0; i++)
        if (peer_table[i].active == 1 && strcmp(peer_table[i].address, from) == 0 && !proof_on(i))
            e = i;
    if (e >= 0) {
        msg_printf(MSG_INFO, "%s is reconnecting...", peer_table[e].name);
        start_link(e, from, peer_table[e].id);
        send_accept(e);
        msg_printf(MSG_INFO, "Assigning ID %d to new client %s", peer_table[e].id, peer_table[e].name);
        return;
    }
    if (!marked && password_needed())
        return refuse_knock(from, "its client cannot send the password this server asks for.",
                            "%s asks for a password, which this client cannot send.");
    if (!marked && settings.secure) {
        if (noise_allowed(NOISE_REFUSED, game_time))
            msg_printf(MSG_INFO, "Refused %s: its client does not prove who it is, and this server is secure.", from);
        return;
    }
    int slot = pending_find(from);
    if (slot >= 0) {
        PendingJoin &j = pending_joins[slot];
        j.bytes_in += static_cast<uint32_t>(n);
        if (!marked && j.marked)
            return;             // a plain knock never takes a marked one's place
        if (marked && !j.marked) {
            j.marked = true;    // no forged plain knock keeps this game's client out
            proof_random(j.secret, SECRET_LEN);
        }
        j.since = game_time;
        if (say)
            msg_printf(MSG_INFO, "Someone from %s requested a new connection.", from);
        answer_knock(slot);
        return;
    }
    if (game_full())
        return refuse_full(from);
    int id = knock_id(from);
    slot = pending_knock(from, marked, id, game_time);
    if (slot < 0)
        return;
    pending_joins[slot].bytes_in = static_cast<uint32_t>(n);
    answer_knock(slot);
    int old = find_peer_by_address(from);
    if (say)
        msg_printf(MSG_INFO, "Assigning ID %d to new client %s", id, old >= 0 ? peer_table[old].name : "");
}

// A waiting knock's INITREQ: it becomes an entry, joining, with the ID its
// ACCEPT gave; -1 when there is no room after all.
static int take_knock(int slot)
{
    PendingJoin j = pending_joins[slot];
    pending_drop(slot);
    if (!j.marked && joining_from(j.address) >= JOINING_PER_HOST) {
        if (noise_allowed(NOISE_REFUSED, game_time))
            msg_printf(MSG_INFO, "Refused %s: %d connections from that host are joining already.", j.address,
                       JOINING_PER_HOST);
        return -1;
    }
    int e = game_full() ? -1 : entry_for(j.address);
    if (e < 0) {
        refuse_full(j.address);
        return -1;
    }
    Player fresh;
    memset(&fresh, 0, sizeof fresh);
    memcpy(fresh.name, peer_table[e].name, sizeof fresh.name);
    peer_table[e] = fresh;
    start_link(e, j.address, j.id);
    join_budget_reset(e);       // a reconnect keeps what it was sent lately
    if (j.marked)
        proof_set(e, j.secret);
    else
        proof_clear(e);
    return e;
}

void refuse_join(int entry, const char *text)
{
    if (entry < 0 || entry >= peers_used())
        return;
    Player &e = peer_table[entry];
    send_text_to(e.address, text);
    uint8_t k[KILLCL_LEN] = {KILLCL, e.id};
    send_packet(k, KILLCL_LEN, e.address);
    stop_run(entry);
    e.active = 0;
    freed_at[entry] = 0;        // its place and ID go to whoever comes next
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
    join_budget_reset(s);
    return true;
}

// The requests of a client's initial transfer, each answered once in a
// while to a client that cannot prove its address.
static bool transfer_step(int code)
{
    switch (code) {
    case CONNECT: case INITREQ: case MAPREQ: case CHUNKREQ: case BASESREQ:
    case MBASESREQ: case UNITSREQ: case PLAYERSREQ: case MAPSUMREQ:
        return true;
    }
    return false;
}

// A datagram from entry s, its proof (if any) checked and cut off.
static void from_peer(int s, int n, int code)
{
    Reader r = make_reader(receive_buffer + n - 4, 4);
    int32_t seq = read_i32(r);
    if (code != CONNECT && !take_sequence(s, static_cast<uint32_t>(seq))) {
        if (diagnostics && noise_allowed(NOISE_DROPPED, game_time))
            msg_printf(MSG_INFO, "Dropped a repeated packet of type %d from %s", code, sender);
        return;         // a replay, or a number too far ahead
    }
    if (is_server() && transfer_step(code) && !join_step_allowed(s, code, game_time))
        return;         // asked again too soon by a client that cannot prove its address
    Player &e = peer_table[s];
    e.last_heard = game_time;
    e.probes = 0;
    e.recv_count++;
    e.seq_in = seq;
    if (is_client() && game_state == STATE_CONNECT)
        transfer_noted(static_cast<uint32_t>(seq), code, n - 4);
    dispatch_packet(receive_buffer, n - 4, s);
}

static void unproven(int code)
{
    if (noise_allowed(NOISE_UNPROVEN, game_time))
        msg_printf(MSG_INFO, "Dropped a packet of type %d from %s without its proof", code, sender);
}

// A datagram from an address whose knock waits: a knock again, or the
// INITREQ that makes it an entry (tagged, when its knock was marked).
static void from_knock(int slot, int n, int code)
{
    PendingJoin &j = pending_joins[slot];
    bool tagged = j.marked && proof_check(j.secret, false, receive_buffer, n) && n - TAG_LEN >= 5;
    if (code == CONNECT && !tagged)
        return connection_request(sender, n, knock_has_mark(receive_buffer, n - 4));
    if (j.marked && !tagged)
        return unproven(code);
    j.bytes_in += static_cast<uint32_t>(n);
    if (tagged)
        n -= TAG_LEN;
    if (code != INITREQ)
        return;                 // nothing else comes before it
    int e = take_knock(slot);
    if (e >= 0)
        from_peer(e, n, code);
}

// A tagged datagram from an address a server does not know is a client of
// the session it had before it started again: it is told to join again, once
// a second at most per address.
static const uint8_t rejoin_code[1] = {REJOIN};
struct RejoinTold { char address[ADDRESS_MAX]; uint32_t at; };
static RejoinTold rejoin_told[16];

static bool rejoin_allowed(const char *from)
{
    RejoinTold *slot = &rejoin_told[0];
    for (RejoinTold &t : rejoin_told) {
        if (!strcmp(t.address, from)) {
            slot = &t;
            break;
        }
        if (t.at < slot->at)
            slot = &t;
    }
    if (!strcmp(slot->address, from) && game_time - slot->at < 1000)
        return false;
    snprintf(slot->address, sizeof slot->address, "%s", from);
    slot->at = game_time;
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
    if (is_client() && s == 0 && code == REJOIN && n == 5)
        return rejoin_server();     // untagged: the server lost the secret with the session
    bool tagged = false;
    if (s >= 0 && proof_on(s)) {
        tagged = proof_check(proofs[s].secret, is_client(), receive_buffer, n) && n - TAG_LEN >= 5;
        if (tagged)
            n -= TAG_LEN;
        else if (is_server() && peer_table[s].active == 0)
            s = -1;         // a new knock from where one that left was
        else
            return unproven(code);
    }
    if (is_server() && !tagged && (s < 0 || peer_table[s].active == 0)) {
        int slot = pending_find(sender);
        if (slot >= 0)
            return from_knock(slot, n, code);
    }
    // A known address asks again: a client in the game (or one that left)
    // reconnects; one still joining is only told about; one that proves
    // itself never knocks again.
    bool request = code == CONNECT && is_server() && (s < 0 || (peer_table[s].active != 2 && !tagged));
    if (s >= 0 && !request && is_server() && code == INITREQ && readmit(s))
        msg_printf(MSG_INFO, "%s asks to join again after timing out: admitted with ID %d.", sender, peer_table[s].id);
    if (s >= 0 && !request && is_server() && peer_table[s].active == 0) {
        if (diagnostics && noise_allowed(NOISE_DROPPED, game_time))
            msg_printf(MSG_INFO, "Dropped a packet of type %d from %s, who is not in the game", code, sender);
        return;             // a client that left or timed out speaks for nobody
    }
    if (s >= 0 && !request)
        return from_peer(s, n, code);
    if (request)
        return connection_request(sender, n, knock_has_mark(receive_buffer, n - 4));
    if (is_server() && n >= 5 + TAG_LEN && code != CONNECT && code != LEAVE && rejoin_allowed(sender))
        send_plain(rejoin_code, 1, sender);     // 5 bytes: less than the tagged datagram that asked
    if (code == CONNECT || code == LEAVE || !noise_allowed(NOISE_UNKNOWN_SENDER, game_time))
        return;
    msg_printf(MSG_INFO, "Received unknown packet of type %d, length %d, from %s", code, n - 4, sender);
}

// A datagram from an address not in the table, kept for after the players.
struct Stranger {
    int n;
    bool knocked;                   // its knock waits: it goes before the others
    char from[ADDRESS_MAX];
    uint8_t bytes[DATAGRAM_MAX];
};

static Stranger strangers[STRANGERS_PER_PASS];
static int strangers_kept = 0;

// A waiting knock's INITREQ, which goes before other strangers.
static bool knock_goes_on(int n) { return n >= 5 && receive_buffer[0] == INITREQ && is_server() && pending_find(sender) >= 0; }

// The place the last datagram read takes among the strangers of this pass:
// a free one, or (for a waiting knock's INITREQ) one that is not; -1 none.
static int stranger_place(int n)
{
    if (strangers_kept < STRANGERS_PER_PASS)
        return strangers_kept;
    if (!knock_goes_on(n))
        return -1;
    for (int i = 0; i < STRANGERS_PER_PASS; i++)
        if (!strangers[i].knocked)
            return i;
    return -1;
}

static bool stranger_wanted(int n)
{
    if (stranger_place(n) >= 0)
        return true;
    if (noise_allowed(NOISE_SHED, game_time))
        msg_printf(MSG_INFO, "Dropped a packet from %s unread: strangers send more than a pass takes", sender);
    return false;
}

// The last datagram read kept for after the players.
static void keep_stranger(int n)
{
    int at = stranger_place(n);
    if (at < 0)
        return;
    if (at == strangers_kept)
        strangers_kept++;
    bool knocked = knock_goes_on(n);
    Stranger &k = strangers[at];
    k.n = n;
    k.knocked = knocked;
    snprintf(k.from, sizeof k.from, "%s", sender);
    memcpy(k.bytes, receive_buffer, static_cast<size_t>(n));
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

// A server sends an idle client nothing, so silence alone means little: the
// client asks with a PING after SERVER_QUIET_MS and counts only PINGs that
// go unanswered (any datagram from the server is an answer).
static uint32_t unanswered_since = 0;   // game_time of the first PING not answered; 0 while none
static uint32_t pinged_at = 0;
static bool said_not_answering = false;

void forget_server_watch()
{
    unanswered_since = pinged_at = 0;
    said_not_answering = false;
}

static void watch_server()
{
    if (!is_client() || game_state != STATE_PLAY || peer_table[0].active == 0)
        return;
    uint32_t now = game_time;
    if (now - peer_table[0].last_heard < SERVER_QUIET_MS) {
        unanswered_since = 0;
        said_not_answering = false;
        return;
    }
    if (unanswered_since == 0 || now - pinged_at >= SERVER_PING_MS) {
        uint8_t ping = PING;
        send_packet(&ping, 1, peer_table[0].address);
        pinged_at = now;
        if (unanswered_since == 0)
            unanswered_since = now;
    }
    uint32_t unanswered = now - unanswered_since;
    if (unanswered >= SERVER_SILENT_MS && !said_not_answering) {
        msg_printf(MSG_INFO, "The server is not answering.");
        said_not_answering = true;
    }
    if (unanswered >= SERVER_GONE_MS) {
        msg_printf(MSG_INFO, "The server has gone.");
        for (int i = 0; i < peers_used(); i++)
            peer_table[i].active = 0;
        game_state = STATE_QUIT;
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
    // server is never throttled: its runs of records come fast. What the
    // peers in the table send is handled at once; strangers (knocks waiting
    // among them) share STRANGERS_PER_PASS datagrams handled after them, and
    // the rest of theirs is dropped unread, so a flood from any number of
    // addresses costs a read each and the players still get through.
    int parsed = 0, read = 0;
    strangers_kept = 0;
    while (parsed < PARSE_PER_PASS && read < DISCARD_PER_PASS && datagram_waiting(net_channel)) {
        int n = datagram_receive(net_channel, receive_buffer, sizeof receive_buffer, sender, sizeof sender);
        if (n < 0)
            break;
        read++;
        bool own_server = is_client() && strcmp(sender, server_target) == 0;
        bool known = own_server || find_peer_by_address(sender) >= 0;
        if (!known && !stranger_wanted(n))
            continue;           // the strangers' share is spent: nothing more is looked at
        if (!own_server && sender_throttled(sender, game_time))
            continue;
        if (known) {
            parsed++;
            handle_datagram(n);
        } else {
            keep_stranger(n);
        }
    }
    for (int i = 0; i < strangers_kept; i++) {
        Stranger &k = strangers[i];
        memcpy(receive_buffer, k.bytes, static_cast<size_t>(k.n));
        snprintf(sender, sizeof sender, "%s", k.from);
        handle_datagram(k.n);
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
        pending_expire(game_time);
    }
    standing_service();
    watch_server();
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
