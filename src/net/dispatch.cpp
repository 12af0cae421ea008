// dispatch.cpp -- packet dispatch.
//
// Rules every handler keeps:
// - The payload is read through a bounded Reader; a packet shorter than its
//   layout is dropped whole (a diagnostic says so) before anything changes.
// - Values that index anything (unit types, projectile kinds, cells, entry
//   IDs) are checked first; a record that fails is dropped.
// - Peers are who they are: on the server, what a client reports speaks for
//   that client alone. Its ID is written into the victim of a DIED, the
//   attacker of a HURT, the owner of a PROJECTILE, BURST or UNEW, the origin
//   of a CRAFT and a RESPAWN; a KILLCL naming anyone else is ignored. What
//   it claims of units, hits, kills and chat is checked first (claims.cpp):
//   a claim that fails is dropped, not relayed; a refused UNEW is answered
//   with a UKILL to its sender alone, and a kill nobody earned is relayed
//   with the killer byte NO_KILLER.
// - A peer speaks once: a UNEW for a uid that exists is refused, a HURT does
//   1 to 5 damage (a hit on a craft does 5) or nothing. A chat line relayed
//   by the server starts with its sender's own name, whatever name the
//   client put in front; names holding "<", ">" or "/" are refused.
// - Only the server answers the requests of the initial transfer; only a
//   client takes its records; the server takes no PLAYER records.
// - A DIED marks its victim's entry dead; a RESPAWN marks the entry named in
//   its second byte when it has one, else the peer it came from.
#include "net/dispatch.h"
#include "net/claims.h"
#include "net/download.h"
#include "net/flood.h"
#include "net/gaps.h"
#include "frame/clocks.h"
#include "frame/game.h"
#include "frame/messages.h"
#include "frame/platform.h"
#include "frame/reader.h"
#include "frame/settings.h"
#include "net/packets.h"
#include "net/runs.h"
#include "net/password.h"
#include "net/service.h"
#include "net/session.h"
#include "net/standing.h"
#include "net/transport.h"
#include "sim/bases.h"
#include "sim/craft.h"
#include "sim/events.h"
#include "sim/effects.h"
#include "sim/pathfind.h"
#include "sim/pilot.h"
#include "sim/projectiles.h"
#include "sim/units.h"
#include "world/grid.h"
#include "world/mapfile.h"
#include <cstdio>
#include <cstdlib>
#include <cstring>

int unknown_packets = 0;
bool server_record_taken = false;


static const char *peer_name(int s) { return peer_table[s].name; }

// The diagnostic read-out of some handlers, on the shown page until the next frame.
static void readout(const char *text)
{
    if (!diagnostics || !shown_page)
        return;
    textout_ex(shown_page, font, text, 64, 100,
               debug_text_colour(), -1);
}

// False, with a diagnostic, when the payload is shorter than `need`.
static bool long_enough(int code, int len, int need, int s)
{
    if (len >= need)
        return true;
    if (diagnostics && noise_allowed(NOISE_DROPPED, game_time))
        msg_printf(MSG_INFO, "Dropped a short packet of type %d, length %d from %s",
                   code, len, peer_table[s].address);
    return false;
}

static void dropped(const char *what, int s)
{
    if (diagnostics && noise_allowed(NOISE_DROPPED, game_time))
        msg_printf(MSG_INFO, "Dropped %s from %s", what, peer_table[s].address);
}

// A claim the server does not believe: dropped, and said in the log (a flood
// of them summarised).
static void refused(const char *what, int s, int kind)
{
    if (noise_allowed(kind, game_time))
        msg_printf(MSG_INFO, "Refused %s from %s", what, peer_table[s].name);
}

static int entry_in_game(int id)
{
    for (int i = 0; i < peers_used(); i++)
        if (peer_table[i].active == 1 && peer_table[i].id == id)
            return i;
    return -1;
}

static int entry_known(int id)
{
    for (int i = 0; i < peers_used(); i++)
        if (peer_table[i].id == id)
            return i;
    return -1;
}

static int entry_not_free(int id)
{
    for (int i = 0; i < peers_used(); i++)
        if (peer_table[i].active != 0 && peer_table[i].id == id)
            return i;
    return -1;
}

// A position carried as signed bytes lands on the map.
static bool cell_ok(int x, int y) { return x >= 0 && y >= 0 && x < map_width && y < map_height; }

static void unknown_packet(int code, int len, int s)
{
    if (!noise_allowed(NOISE_UNKNOWN_CODE, game_time)) {
        unknown_packets++;
        return;
    }
    msg_printf(MSG_INFO, "Received unknown packet #%d of type %d, length %d from %s",
               unknown_packets, static_cast<int8_t>(code), len, peer_name(s));
    unknown_packets++;
}

// A joining client knocks again: its ACCEPT may have been lost, so it gets
// the same answer again, and no second entry.
static void on_connect(int s)
{
    if (noise_allowed(NOISE_KNOCK, game_time))
        msg_printf(MSG_INFO, "Someone from %s requested a new connection.", peer_table[s].address);
    if (peer_table[s].active == 2)
        send_accept(s);
}

static void send_one(int code, int s)
{
    uint8_t p = static_cast<uint8_t>(code);
    send_packet(&p, 1, peer_table[s].address);
}

// ---- the initial transfer, server side ----

static void on_initreq(const uint8_t *p, int len, int s)
{
    if (!long_enough(INITREQ, len, INITREQ_LEN, s))
        return;
    if (password_holds(s, p, len))
        return;     // answered once the password came (on_joinpass)
    Player &e = peer_table[s];
    msg_printf(MSG_INFO, "Received initialization request from %s", e.address);
    Reader r = make_reader(p, static_cast<size_t>(len));
    seek_to(r, 1);
    char name[INITREQ_LEN];
    read_field(r, name, INITREQ_LEN - 1, sizeof name);
    char text[200];
    if (!name[0]) {     // a quick start sends none: the server gives one nobody else has
        snprintf(name, sizeof name, "Player %d", e.id);
        snprintf(text, sizeof text, "You gave no name: here you are %s.", name);
        send_text_to(e.address, text);
    } else if (name_refused(name, s, text, sizeof text)) {
        msg_printf(MSG_INFO, "Refused the player name \"%s\" from %s.", name, e.address);
        refuse_join(s, text);
        return;
    }
    snprintf(e.name, sizeof e.name, "%.15s", name);     // name_refused let no longer one through
    // the players hear the name alone; the address stays in the server's own log
    snprintf(text, sizeof text, "%s is connecting...", e.name);
    for (int i = 0; i < peers_used(); i++)
        if (remote_peer(i))
            send_text_to(peer_table[i].address, text);
    msg_printf(MSG_INFO, "%s from %s is connecting...", e.name, e.address);
    claims_joined(s);
    send_one(INITACK, s);
}

static void on_mapreq(int s)
{
    msg_printf(MSG_INFO, "Sending map info to %s...", peer_name(s));
    uint8_t p[MAPINFO_LEN];
    Writer w = make_writer(p, sizeof p);
    put_u8(w, MAPINFO);
    put_field(w, map_path, 83);
    put_i32(w, map_width);
    put_i32(w, map_height);
    send_packet(p, MAPINFO_LEN, peer_table[s].address);
}

static void on_chunkreq(const uint8_t *p, int len, int s)
{
    if (!long_enough(CHUNKREQ, len, CHUNKREQ_LEN, s))
        return;
    Reader r = make_reader(p, static_cast<size_t>(len));
    seek_to(r, 2);
    int n = read_u16(r);
    msg_printf(MSG_INFO, "%s requested packet #%d...", peer_name(s), n);
    long cells = static_cast<long>(map_width) * map_height;
    if (!terrain || (static_cast<long>(n) + 1) * 1000 > cells)
        return;
    static uint8_t chunk[CHUNK_LEN];
    chunk[0] = CHUNK;
    memcpy(chunk + 1, p + 1, 3);
    memcpy(chunk + 4, terrain + static_cast<long>(n) * 1000, 1000);
    send_packet(chunk, CHUNK_LEN, peer_table[s].address);
}

static void on_basesreq(int s)
{
    msg_printf(MSG_INFO, "Sending bases to %s...", peer_name(s));
    start_run(s, BASE);
}

static void on_mbasesreq(int s)
{
    msg_printf(MSG_INFO, "Sending main-bases to %s...", peer_name(s));
    start_run(s, MBASE);
}

static void on_unitsreq(int s)
{
    msg_printf(MSG_INFO, "Sending units to %s...", peer_name(s));
    start_run(s, UNIT);
}

// A player's record as the clients get it: no address but the server's own,
// so no client learns where another plays from.
static void send_player_record(const Player &who, const char *address)
{
    uint8_t p[PLAYER_LEN];
    p[0] = PLAYER;
    Player shown = who;
    if (&who != &player)
        memset(shown.address, 0, sizeof shown.address);
    encode_player(shown, p + 1);
    send_packet(p, PLAYER_LEN, address);
}

static void on_playersreq(int s)
{
    Player &e = peer_table[s];
    send_player_record(player, e.address);
    int n = 1;
    for (int i = 0; i < peers_used(); i++)
        if (i != s && peer_table[i].active == 1) {
            send_player_record(peer_table[i], e.address);
            n++;
        }
    msg_printf(MSG_INFO, "Sending information to %s about %d player%c...", e.name, n, n <= 1 ? '.' : 's');
    send_one(PLAYER, s);
    if (e.active == 1)
        return;                 // the run asked for again: it entered already
    e.sprite = static_cast<uint8_t>(ship_count > 0 ? e.id % ship_count : 0);
    e.active = 1;
    // Those still joining hear of it in their own player run: a client built
    // from the Parts takes the first PLAYER record it gets as the server's.
    for (int i = 0; i < peers_used(); i++)
        if (i != s && remote_peer(i))
            send_player_record(e, peer_table[i].address);
    msg_printf(MSG_INFO, "%s has entered the game.", e.name);
    if (entry_message[0])
        send_text_to(e.address, entry_message);
    join_match(e.id);   // a match in play: it plays from now on, and hears so
    send_standing();
}

// ---- the initial transfer, client side ----

static void on_initack(int)
{
    if (init_state != 1)
        return;
    msg_printf(MSG_INFO, "Initialize request acknowledged by %s.", peer_table[0].name);
    init_state++;
}

static void on_mapinfo(const uint8_t *p, int len, int s)
{
    if (init_state != 3 || !long_enough(MAPINFO, len, MAPINFO_LEN, s))
        return;
    Reader r = make_reader(p, static_cast<size_t>(len));
    seek_to(r, 1);
    char name[256];
    read_field(r, name, 83, 83);
    map_info_received(name);    // the transfer goes on once the map is settled
}

// At a run's end packet: a run that came whole moves the transfer on; one
// with records lost is asked for again, and the rounds merge.
static void run_ended(const char *done)
{
    if (!run_whole(static_cast<uint32_t>(peer_table[0].seq_in))) {
        msg_printf(MSG_INFO, "Records were lost on the way: asking for them again (round %d)...", run_rounds + 1);
        init_state--;
        return;
    }
    msg_printf(MSG_INFO, "%s", done);
    transfer_reset();
    init_state++;
}

// A record of a run counts only in the run's own state of the transfer; the
// run's end packet (the code alone) closes it.
static bool not_a_record(int state, int len, const char *done)
{
    if (init_state != state)
        return true;
    if (len != END_LEN)
        return false;
    run_ended(done);
    return true;
}

// What tells the two base runs apart: the state that waits for the run, the
// line at its end, the record and the block's size in cells.
struct BaseRun { int state; const char *done; int code; int need; int span; const char *off_map; };
static const BaseRun minibase_run = {5, "Received base information.", BASE, BASE_LEN, 3, "a mini-base off the map"};
static const BaseRun mainbase_run = {7, "Received main-base information.", MBASE, MBASE_LEN, 5,
                                     "a main-base off the map"};

// A base record of the run now awaited, decoded, its whole block on the map.
template <class Base>
static bool base_image(const uint8_t *p, int len, int s, const BaseRun &r,
                       int (*decode)(const uint8_t *, int, Base &), Base &img)
{
    if (not_a_record(r.state, len, r.done))
        return false;
    if (!long_enough(r.code, len, r.need, s) || decode(p + 1, len - 1, img))
        return false;
    int far = r.span - 1;
    if (cell_ok(img.tile_x, img.tile_y) && cell_ok(img.tile_x + far, img.tile_y + far))
        return true;
    dropped(r.off_map, s);
    return false;
}

static void on_base(const uint8_t *p, int len, int s)
{
    MiniBase img;
    if (!base_image(p, len, s, minibase_run, decode_minibase, img))
        return;
    for (MiniBase *o = bases; o; o = o->next)
        if (o->tile_x == img.tile_x && o->tile_y == img.tile_y)
            return;         // a run asked for again: this one is here already
    MiniBase *b = place_minibase(img.tile_x, img.tile_y, img.owner);
    if (b)
        memcpy(b->reserved, img.reserved, sizeof b->reserved);
}

static void on_mbase(const uint8_t *p, int len, int s)
{
    MainBase img;
    if (!base_image(p, len, s, mainbase_run, decode_mainbase, img))
        return;
    MainBase *b = mbases;
    while (b && (b->tile_x != img.tile_x || b->tile_y != img.tile_y))
        b = b->next;
    if (!b)
        b = place_mainbase(img.tile_x, img.tile_y, img.owner);
    if (!b)
        return;
    b->health = img.health;
    if (b->owner == player.id) {
        player.home_base = b;
        player.tile_x = b->tile_x + 2;
        player.tile_y = b->tile_y + 2;
    }
}

// A unit image from a peer, checked before it touches the world.
static bool unit_image(const uint8_t *p, int len, int code, int need, int s, Unit &img, bool &has_path)
{
    if (!long_enough(code, len, need, s) || decode_unit(p + 1, len - 1, img, has_path))
        return false;
    if (img.type > 3 || !cell_ok(img.tile_x, img.tile_y)) {
        dropped("a unit with a bad type or cell", s);
        return false;
    }
    return true;
}

// The unit takes the received image; its place in `units` stays.
static void take_over_unit(Unit *u, const Unit &img, bool has_path, bool mark_cells)
{
    Unit *next = u->next;
    *u = img;
    u->next = next;
    u->target = nullptr;
    u->path = u->open_nodes = u->closed_nodes = nullptr;
    if (!has_path || !cell_ok(u->dest_x, u->dest_y))
        return;
    search_terrain = unit_types[u->type].terrain;
    int cell = u->tile_x + u->tile_y * map_width;
    if (mark_cells && unit_at)
        unit_at[cell] = 0;
    u->path = path_find(u->dest_x, u->dest_y, u->tile_x, u->tile_y);
    u->open_nodes = open_head;
    u->closed_nodes = closed_head;
    if (mark_cells && unit_at)
        unit_at[cell] = 1;
}

static void on_unit(const uint8_t *p, int len, int s)
{
    char done[64];
    snprintf(done, sizeof done, "Received unit information for %d units.", units_received);
    if (not_a_record(9, len, done))
        return;
    Unit img;
    bool has_path = false;
    if (!unit_image(p, len, UNIT, UNEW_LEN, s, img, has_path))
        return;
    if (find_unit_by_uid(img.uid))
        return;             // a run asked for again: this one is here already
    Unit *u = unit_create(0, 0, 0, 0, 0);
    if (!u)
        return;
    take_over_unit(u, img, has_path, false);
    msg_printf(MSG_STATUS, "Received unit #%d", units_received);
    units_received++;
}

// Fills `into` from a record image; on entry 0 the link's own bookkeeping stays.
static void store_player(Player &into, const Player &img, bool keep_link)
{
    if (!keep_link) {
        into = img;
        return;
    }
    Player kept = into;
    into = img;
    memcpy(into.address, kept.address, sizeof into.address);
    into.active = kept.active;
    into.last_heard = kept.last_heard;
    into.probes = kept.probes;
    into.ping_sent = kept.ping_sent;
    into.seq_out = kept.seq_out;
    into.recv_count = kept.recv_count;
    into.seq_in = kept.seq_in;
}

static void on_player(const uint8_t *p, int len, int s)
{
    if (len == END_LEN) {
        char done[64];
        snprintf(done, sizeof done, "Received enemy information about %d enemies.", peer_count);
        if (init_state == 11)
            run_ended(done);
        else
            msg_printf(MSG_INFO, "%s", done);
        return;
    }
    Player img;
    if (!long_enough(PLAYER, len, PLAYER_LEN, s) || decode_player(p + 1, len - 1, img))
        return;
    img.carried = nullptr;
    img.home_base = nullptr;
    img.name[sizeof img.name - 1] = 0;
    img.address[sizeof img.address - 1] = 0;
    img.sprite = static_cast<uint8_t>(ship_count > 0 ? img.sprite % ship_count : 0);
    int e;
    if (game_state == STATE_CONNECT) {
        // The server's own record is the one with its ID, whatever comes
        // first; a run asked for again lands on the entries it filled.
        if (img.id == player.id)
            return dropped("a player record of our own", s);
        if (img.id == peer_table[0].id) {
            store_player(peer_table[0], img, true);
            server_record_taken = true;
            e = 0;
        } else {
            e = -1;
            for (int i = 1; i < peers_used() && e < 0; i++)
                if (peer_table[i].id == img.id)
                    e = i;
            if (e < 0 && peer_count >= PEER_MAX)
                return dropped("a player record past the table's end", s);
            if (e < 0)
                e = peer_count++;
            store_player(peer_table[e], img, false);
        }
        msg_printf(MSG_INFO, "Received info about %s (ID %d) from %s", peer_table[e].name,
                   peer_table[e].id, peer_table[e].address);
        return;
    }
    if (img.id == player.id || img.id == peer_table[0].id)
        return dropped("a player record for a known seat", s);
    e = entry_not_free(img.id);
    for (int i = 1; e < 0 && i < peers_used(); i++)
        if (peer_table[i].active == 0)
            e = i;
    if (e < 0) {
        if (peer_count >= PEER_MAX)
            return dropped("a player record past the table's end", s);
        e = peer_count++;
    }
    store_player(peer_table[e], img, false);
    msg_printf(MSG_INFO, "%s from %s has entered the game.", peer_table[e].name, peer_table[e].address);
}

// A packet of a fixed length copied out for handling and relaying; on a server
// the sender's own ID is written in at byte `id_at`, so nobody speaks as
// another player. False (the packet dropped) when it is short.
static bool sender_stamped(const uint8_t *in, int len, int code, int need, int id_at, int s, uint8_t *out)
{
    if (!long_enough(code, len, need, s))
        return false;
    memcpy(out, in, static_cast<size_t>(need));
    if (is_server())
        out[id_at] = peer_table[s].id;
    return true;
}

// The place and speed that craft, projectile and burst packets share: the
// cell and pixel as signed bytes from `at`, the 16.16 speed at byte 8; the
// reader stands after the speed.
static int32_t read_place(Reader &r, int at, int &tx, int &ty, int &px, int &py)
{
    seek_to(r, at);
    tx = read_i8(r);
    ty = read_i8(r);
    px = read_i8(r);
    py = read_i8(r);
    seek_to(r, 8);
    return read_i32(r);
}

// ---- game events ----

static void on_craft(const uint8_t *in, int len, int s)
{
    uint8_t p[CRAFT_LEN];
    if (!sender_stamped(in, len, CRAFT, CRAFT_LEN, 17, s, p))
        return;
    Reader r = make_reader(p, sizeof p);
    int tx, ty, px, py;
    int32_t speed = read_place(r, 1, tx, ty, px, py);
    int dir = read_u8(r);
    skip_bytes(r, 1);
    int16_t health = read_i16(r);
    uint8_t bits = read_u8(r);
    int id = read_u8(r);
    if (!cell_ok(tx, ty))
        return dropped("a craft off the map", s);
    relay_packet(p, CRAFT_LEN, s);
    int e = entry_not_free(id);
    char line[80];
    if (e < 0) {
        snprintf(line, sizeof line, "Recv from ??? ID=%d", id);
        readout(line);
        return;
    }
    Player &c = peer_table[e];
    c.tile_x = tx;
    c.tile_y = ty;
    c.pix_x = px;
    c.pix_y = py;
    c.fpix_x = static_cast<float>(px);
    c.fpix_y = static_cast<float>(py);
    c.speed = speed;
    c.dir = dir;
    c.health = health;
    c.input_bits = bits;
    snprintf(line, sizeof line, "Recv from %s ID=%d", c.name, id);
    readout(line);
}

static void hurt_local(int attacker, int damage, const char *who)
{
    if (local_pilot.invulnerable || player.health <= 0)
        return;
    if (diagnostics)
        msg_printf(MSG_INFO, "%s hit, player.lastattacker = %d", who, attacker);
    player.lastattacker = static_cast<uint8_t>(attacker);
    player.health -= damage;
}

static void on_hurt(const uint8_t *in, int len, int s)
{
    uint8_t p[HURT_LEN];
    if (!sender_stamped(in, len, HURT, HURT_LEN, 2, s, p))
        return;
    int v = p[1], a = p[2];
    int damage = static_cast<int16_t>(p[4] | p[5] << 8);
    if (damage < 1 || damage > CRAFT_DAMAGE)
        return dropped("a hurt of impossible damage", s);
    if (is_server() && !claim_hurt(s, v, damage))
        return refused("a hit out of reach or beyond its weapons' rate", s, NOISE_HIT_CLAIM);
    if (diagnostics)
        msg_printf(MSG_INFO, "Hurtpacket, victor ID = %d  Victim ID = %d", a, v);
    if (!is_server()) {
        if (v == player.id)
            hurt_local(a, damage, "Client");
    } else if (v == player.id) {
        hurt_local(a, damage, "Server");
    } else {
        int e = entry_in_game(v);
        if (e >= 0 && peer_table[e].local)
            hurt_craft_here(peer_table[e], a, damage);     // a computer player hosted here
        else if (e >= 0)
            send_packet(p, HURT_LEN, peer_table[e].address);
    }
    char line[80];
    snprintf(line, sizeof line, "Recv: hurt request from %d for %d", a, v);
    readout(line);
}

static void on_died(const uint8_t *in, int len, int s)
{
    uint8_t p[DIED_LEN];
    if (!sender_stamped(in, len, DIED, DIED_LEN, 1, s, p))
        return;
    if (is_server() && p[2] != NO_KILLER && credited_killer(p[1], p[2]) == NO_KILLER) {
        refused("a kill credited to a player that did not hurt the victim", s, NOISE_KILL_CLAIM);
        p[2] = NO_KILLER;
    }
    int v = p[1], k = p[2];
    relay_packet(p, DIED_LEN, s);
    int V = entry_in_game(v), K = entry_in_game(k);
    if (v == player.id) {
        player.deaths++;
        if (K >= 0) {
            peer_table[K].kills++;
            msg_printf(MSG_KILL, "You were killed by %s!", peer_table[K].name);
        } else if (k == 255) {
            msg_printf(MSG_KILL, "You were killed by a unit!");
        } else {
            msg_printf(MSG_KILL, "You were killed by an unknown player with ID %d!", k);
        }
        return;
    }
    if (V < 0) {
        msg_printf(MSG_INFO, "Warning: unknown death victim with ID %d", v);
        return;
    }
    Player &victim = peer_table[V];
    victim.deaths++;
    if (k == player.id) {
        player.kills++;
        msg_printf(MSG_KILL, "You killed %s!", victim.name);
    } else if (K >= 0) {
        peer_table[K].kills++;
        msg_printf(MSG_KILL, "%s was killed by %s!", victim.name, peer_table[K].name);
    } else if (k == 255) {
        msg_printf(MSG_KILL, "%s was killed by a unit!", victim.name);
    } else {
        msg_printf(MSG_KILL, "%s was killed by an unknown player with ID %d!", victim.name, k);
    }
    frill_start(FRILL_BIG, victim.tile_x, victim.tile_y, victim.pix_x, victim.pix_y);
    emit_sound_at(OBJ_SND_DEATH, victim.tile_x, victim.tile_y, 255, 800 + rand() % 400);
    victim.dead = 1;
}

static void on_respawn(const uint8_t *in, int len, int s)
{
    int e = s;
    if (is_server()) {
        uint8_t p[2] = {RESPAWN, peer_table[s].id};
        relay_packet(p, 2, s);
    } else if (len >= 2) {
        if (in[1] == player.id)
            return;
        e = entry_not_free(in[1]);
        if (e < 0)
            return;
    }
    Player &c = peer_table[e];
    emit_sound_at(OBJ_SND_RESPAWN, c.tile_x, c.tile_y, 128, 1000);
    c.dead = 0;
}

static bool projectile_kind_ok(int kind) { return kind == KIND_SHOT || kind == KIND_SHELL || kind == KIND_MISSILE; }

static void on_projectile(const uint8_t *in, int len, int s)
{
    uint8_t p[PROJECTILE_LEN];
    if (!sender_stamped(in, len, PROJECTILE, PROJECTILE_LEN, 13, s, p))
        return;
    Reader r = make_reader(p, sizeof p);
    seek_to(r, 1);
    int kind = read_u8(r);
    int tx, ty, px, py;
    int32_t speed = read_place(r, 2, tx, ty, px, py);
    int dir = read_u8(r);
    int owner = read_u8(r);
    int16_t target_uid = read_i16(r);
    int target_id = read_u8(r);
    if (!projectile_kind_ok(kind) || !cell_ok(tx, ty))
        return dropped("a projectile with a bad kind or cell", s);
    relay_packet(p, PROJECTILE_LEN, s);
    int slot = fire_projectile(static_cast<float>(speed) / 65536.0f, kind, owner, TARGET_NONE, nullptr,
                               tx, ty, px, py, dir);
    readout("Recv: projectile");
    if (slot < 0 || slot >= PROJECTILE_SLOTS)
        return;
    Projectile &shot = projectiles[slot];
    if (target_id != 255) {
        int e = entry_known(target_id);
        shot.target_craft = static_cast<int8_t>(target_id == player.id ? TARGET_LOCAL : e >= 0 ? e : TARGET_NONE);
    }
    if (target_uid != -1)
        for (Unit *u = units; u; u = u->next)
            if (u->uid == target_uid) {
                shot.target_unit = u;
                break;
            }
}

static void on_burst(const uint8_t *in, int len, int s)
{
    uint8_t p[BURST_LEN];
    if (!sender_stamped(in, len, BURST, BURST_LEN, 17, s, p))
        return;
    Reader r = make_reader(p, sizeof p);
    int tx, ty, px, py;
    int32_t speed = read_place(r, 1, tx, ty, px, py);
    seek_to(r, 17);
    int owner = read_u8(r);
    if (!cell_ok(tx, ty))
        return dropped("a burst off the map", s);
    relay_packet(p, BURST_LEN, s);
    fire_burst(static_cast<float>(speed) / 65536.0f, KIND_SHOT, owner, tx, ty, px, py);
    readout("Recv: burst");
}

// A new unit the server refused: its maker alone is told to remove it, so
// the others never hear of it and the maker's world agrees with theirs.
static void refuse_unit(int s, int32_t uid, int why)
{
    static const char *const reasons[] = {"", "a new unit with a uid already taken",
                                          "a new unit with a uid below its maker's", "a new unit beyond its maker's funds"};
    refused(reasons[why], s, NOISE_NEW_UNIT);
    uint8_t k[UKILL_LEN];
    Writer w = start_packet(k, sizeof k, UKILL);
    put_i32(w, uid);
    send_packet(k, UKILL_LEN, peer_table[s].address);
}

static void on_unew(const uint8_t *in, int len, int s)
{
    uint8_t p[UNEW_LEN];
    if (!sender_stamped(in, len, UNEW, UNEW_LEN, 1 + 10, s, p))   // the unit's owner
        return;
    Unit img;
    bool has_path = false;
    if (!unit_image(p, UNEW_LEN, UNEW, UNEW_LEN, s, img, has_path))
        return;
    if (is_server()) {
        int why = claim_unew(s, img);
        if (why != UNEW_OK)
            return refuse_unit(s, img.uid, why);
    } else if (find_unit_by_uid(img.uid)) {
        return dropped("a new unit with a uid already taken", s);
    }
    relay_packet(p, UNEW_LEN, s);
    Unit *u = unit_create(0, 0, 0, 0, 0);
    if (!u)
        return;
    take_over_unit(u, img, has_path, true);
    if (u->carrier != 255) {
        int c = entry_known(u->carrier);
        if (c >= 0)
            peer_table[c].carried = u;
    }
    int o = entry_known(u->owner);
    const char *type = unit_types[u->type].name;
    if (o >= 0)
        msg_printf(MSG_INFO, "%s has created a %s with ID #%d", peer_table[o].name, type, u->uid);
    else
        msg_printf(MSG_INFO, "An unknown player has created a %s with ID #%d", type, u->uid);
}

static void on_ustate(const uint8_t *p, int len, int s)
{
    Unit img;
    bool has_path = false;
    if (!unit_image(p, len, USTATE, USTATE_LEN, s, img, has_path))
        return;
    Unit *u = find_unit_by_uid(img.uid);
    if (is_server() && !claim_ustate(s, img, u))
        return refused("a unit state for a unit the sender does not own", s, NOISE_UNIT_CLAIM);
    relay_packet(p, USTATE_LEN, s);
    if (diagnostics)
        msg_printf(MSG_STATUS, "Got ustate %d for %s's #%d", img.order,
                   peer_table[find_peer_by_id(img.owner)].name, img.uid);
    if (!u)
        return;
    int old_carrier = u->carrier, new_carrier = img.carrier;
    if (old_carrier == 255 && new_carrier != 255) {
        if (diagnostics)
            msg_printf(MSG_INFO, "Enemy picked up a unit");
        int c = entry_known(new_carrier);
        if (c >= 0) {
            peer_table[c].carried = u;
            if (diagnostics)
                msg_printf(MSG_INFO, "Found enemy picked up unit");
        }
    } else if (old_carrier != 255 && new_carrier == 255) {
        int c = entry_known(old_carrier);
        if (c >= 0) {
            if (diagnostics)
                msg_printf(MSG_INFO, "%s dropped unit #%d", peer_table[c].name, u->uid);
            peer_table[c].carried = nullptr;
        }
    }
    if (u->path)
        free_path(u);
    take_over_unit(u, img, has_path, true);
}

static void on_ukill(const uint8_t *p, int len, int s)
{
    if (!long_enough(UKILL, len, UKILL_LEN, s))
        return;
    Reader r = make_reader(p, static_cast<size_t>(len));
    seek_to(r, 1);
    int32_t uid = read_i32(r);
    if (is_server() && !claim_ukill(s, uid))
        return refused("a unit removal for a unit that is not the sender's", s, NOISE_UNIT_CLAIM);
    relay_packet(p, UKILL_LEN, s);
    Unit *u = find_unit_by_uid(uid);
    if (!u)
        return;
    if (diagnostics)
        msg_printf(MSG_INFO, "Got ukill for %s's #%d, health = %d",
                   peer_table[find_peer_by_id(u->owner)].name, u->uid, u->health);
    if (u->health <= 0)
        return;
    frill_start(FRILL_BIG, u->tile_x, u->tile_y, u->pix_x - 8, u->pix_y - 8);
    emit_sound_at(OBJ_SND_SMALL_BLAST, u->tile_x, u->tile_y, 128, 800 + rand() % 400);
    unit_destroy(u);
}

// The text of a TEXT payload: up to its first zero or its end, "%%" shown as "%".
void text_of_packet(const uint8_t *p, int len, char *out, int cap)
{
    int n = 0;
    for (int i = 1; i < len && p[i] && n + 1 < cap; i++) {
        if (p[i] == '%' && i + 1 < len && p[i + 1] == '%')
            i++;
        out[n++] = static_cast<char>(p[i]);
    }
    if (cap > 0)
        out[n] = 0;
}

// The server's copy of a client's chat line: "<" + the entry's own name
// (its "%" doubled, as on the wire) + "> ", then the line without the "<name> "
// the client put in front, when it put one.
static int signed_chat(const uint8_t *p, int len, int s, uint8_t *out, int cap)
{
    const char *line = reinterpret_cast<const char *>(p + 1);
    int n = static_cast<int>(strnlen(line, static_cast<size_t>(len - 1)));
    if (n > 0 && line[0] == '<') {
        const char *close = static_cast<const char *>(memchr(line, '>', static_cast<size_t>(n)));
        if (close) {
            int skip = static_cast<int>(close - line) + 1;
            if (skip < n && line[skip] == ' ')
                skip++;
            line += skip;
            n -= skip;
        }
    }
    char name[2 * sizeof peer_table[s].name];
    int k = 0;
    for (const char *c = peer_table[s].name; *c && k + 2 < static_cast<int>(sizeof name); c++) {
        name[k++] = *c;
        if (*c == '%')
            name[k++] = '%';
    }
    name[k] = 0;
    static char raw[DATAGRAM_MAX], shown[DATAGRAM_MAX], text[DATAGRAM_MAX];
    snprintf(raw, sizeof raw, "%.*s", n, line);
    escape_controls(raw, shown, sizeof shown, false);     // a line stays one line on every client
    snprintf(text, sizeof text, "<%s> %.3900s", name, shown);
    return make_text_packet(text, out, cap);
}

static void on_text(const uint8_t *p, int len, int s)
{
    if (!long_enough(TEXT, len, 2, s))
        return;
    static uint8_t signed_copy[DATAGRAM_MAX];
    if (is_server() && !claim_chat(s)) {
        if (noise_allowed(NOISE_CHAT, game_time))
            msg_printf(MSG_INFO, "Dropped a chat line from %s: more than %d lines a second", peer_table[s].name,
                       CHAT_LINES_PER_S);
        return;
    }
    if (is_server()) {
        len = signed_chat(p, len, s, signed_copy, sizeof signed_copy);
        p = signed_copy;
    }
    relay_packet(p, len, s);
    platform.play(main_sample(OBJ_SND_CHAT), 255, 128, 950 + rand() % 100, 0);
    static char text[DATAGRAM_MAX], shown[DATAGRAM_MAX];
    text_of_packet(p, len, text, sizeof text);
    escape_controls(text, shown, sizeof shown, false);
    msg_printf(MSG_CHAT, "%s", shown);
}

static void on_seen(int interval)
{
    settings.send_interval = interval;
    send_clock = static_cast<uint32_t>(interval + 1);
}

// A player quits: the others hear who, then the removal.
static void player_left(int s)
{
    Player &e = peer_table[s];
    char text[80];
    snprintf(text, sizeof text, "%s has left the game.", e.name);
    msg_printf(MSG_INFO, "%s", text);
    uint8_t p[96];
    int n = make_text_packet(text, p, sizeof p);
    relay_packet(p, n, s);
    uint8_t k[KILLCL_LEN] = {KILLCL, e.id};
    relay_packet(k, KILLCL_LEN, s);
    free_entry(s);
}

// The session is over: nothing more is sent to anyone.
static void session_over()
{
    for (int i = 0; i < peers_used(); i++)
        peer_table[i].active = 0;
}

// The server quit: nothing more is sent to anyone, and the game ends as Esc
// ends it, with the closing report.
static void server_left()
{
    msg_printf(MSG_INFO, "The server has left the game.");
    session_over();
    game_state = STATE_QUIT;
}

static void on_killcl(const uint8_t *p, int len, int s)
{
    if (!long_enough(KILLCL, len, KILLCL_LEN, s))
        return;
    int id = p[1];
    if (is_server() && id != peer_table[s].id)
        return dropped("a KILLCL naming another player", s);
    msg_printf(MSG_INFO, "Received KILLCL request for player #%d", id);
    if (is_server() && peer_table[s].active == 1)
        return player_left(s);
    if (is_server()) {          // still joining: nobody saw it enter
        free_entry(s);
        return;
    }
    if (id == player.id && match_over) {
        session_over();     // the result screen stays up until the player leaves it
        game_ended_by_server = true;
        return;
    }
    if (id == player.id) {
        game_state = STATE_QUIT;
        return;
    }
    if (s == 0 && id == peer_table[0].id) {
        server_left();
        return;
    }
    for (int i = 1; i < peers_used(); i++)
        if (peer_table[i].active != 0 && peer_table[i].id == id)
            peer_table[i].active = 0;
}

static void on_probe(int s)
{
    if (is_client())
        send_one(PROBE, s);
}

// Only a PONG for a ping the player asked for is shown; a client's own
// watch on its server pings unasked.
static void on_pong(int s)
{
    if (peer_table[s].ping_sent == 0)
        return;
    msg_printf(MSG_INFO, "Ping response from %s: %dms", peer_name(s),
               static_cast<int>(game_time - peer_table[s].ping_sent));
    peer_table[s].ping_sent = 0;
}

static void on_leave(int s)
{
    Player &e = peer_table[s];
    if (e.active == 1)
        player_left(s);
    else if (e.active == 2)
        free_entry(s);
}

// A joiner's password: right, its kept INITREQ runs now.
static void on_joinpass(const uint8_t *p, int len, int s)
{
    const uint8_t *initreq = nullptr;
    int n = 0;
    if (take_join_password(s, p, len, &initreq, &n))
        on_initreq(initreq, n, s);
}

static bool server_request(int code)
{
    switch (code) {
    case CONNECT: case INITREQ: case MAPREQ: case CHUNKREQ: case BASESREQ:
    case MBASESREQ: case UNITSREQ: case PLAYERSREQ: case MAPSUMREQ: case MAPPARTREQ:
        return true;
    }
    return false;
}

static bool client_record(int code)
{
    return code == INITACK || code == MAPINFO || code == BASE || code == MBASE || code == UNIT || code == PLAYER ||
           code == MAPSUM || code == MAPPART;
}

void dispatch_packet(const uint8_t *p, int len, int s)
{
    if (!p || len < 1 || s < 0 || s >= peers_used())
        return;
    int code = p[0];
    if ((server_request(code) && !is_server()) || (client_record(code) && !is_client()))
        return unknown_packet(code, len, s);
    if (server_request(code) && code != INITREQ && code != CONNECT && password_pending(s))
        return dropped("a request before the join password", s);
    switch (code) {
    case CRAFT:      on_craft(p, len, s); break;
    case CONNECT:    on_connect(s); break;
    case INITREQ:    on_initreq(p, len, s); break;
    case INITACK:    on_initack(s); break;
    case MAPREQ:     on_mapreq(s); break;
    case MAPINFO:    on_mapinfo(p, len, s); break;
    case CHUNKREQ:   on_chunkreq(p, len, s); break;
    case BASESREQ:   on_basesreq(s); break;
    case BASE:       on_base(p, len, s); break;
    case MBASESREQ:  on_mbasesreq(s); break;
    case MBASE:      on_mbase(p, len, s); break;
    case UNITSREQ:   on_unitsreq(s); break;
    case UNIT:       on_unit(p, len, s); break;
    case PLAYERSREQ: on_playersreq(s); break;
    case PLAYER:     on_player(p, len, s); break;
    case HURT:       on_hurt(p, len, s); break;
    case DIED:       on_died(p, len, s); break;
    case RESPAWN:    on_respawn(p, len, s); break;
    case PROJECTILE: on_projectile(p, len, s); break;
    case BURST:      on_burst(p, len, s); break;
    case UNEW:       on_unew(p, len, s); break;
    case USTATE:     on_ustate(p, len, s); break;
    case UKILL:      on_ukill(p, len, s); break;
    case TEXT:       on_text(p, len, s); break;
    case SEEN:       on_seen(75); break;
    case UNSEEN:     on_seen(200); break;
    case KILLCL:     on_killcl(p, len, s); break;
    case PROBE:      on_probe(s); break;
    case PING:       send_one(PONG, s); break;
    case PONG:       on_pong(s); break;
    case LEAVE:      on_leave(s); break;
    case JOINPASS:   if (is_server()) on_joinpass(p, len, s); break;
    case MAPSUMREQ:  on_mapsumreq(s); break;
    case MAPSUM:     on_mapsum(p, len); break;
    case MAPPARTREQ: on_mappartreq(p, len, s); break;
    case MAPPART:    on_mappart(p, len); break;
    case STANDING:   on_standing(p, len, s); break;
    case OUT:        on_out(p, len, s); break;
    default:         unknown_packet(code, len, s); break;
    }
}
