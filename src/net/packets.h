// packets.h -- packet codes and payload layouts, the peer table and the send path.
#pragma once
#include "frame/reader.h"
#include "sim/craft.h"
#include <cstddef>
#include <cstdint>

struct Unit;
struct Channel;
struct Event;

enum {
    CRAFT = 0, CONNECT = 1, ACCEPT = 2, INITREQ = 3, INITACK = 4,
    MAPREQ = 10, MAPINFO = 11, CHUNKREQ = 12, CHUNK = 13,
    BASESREQ = 16, BASE = 17, MBASESREQ = 18, MBASE = 19,
    UNITSREQ = 20, UNIT = 21, PLAYERSREQ = 22, PLAYER = 23,
    HURT = 40, DIED = 41, RESPAWN = 42, PROJECTILE = 43, BURST = 44,
    UNEW = 45, USTATE = 46, UKILL = 47, TEXT = 50, SEEN = 51, UNSEEN = 52,
    KILLCL = 60, PROBE = 61, PING = 62, PONG = 63,
    MAPSUMREQ = 70, MAPSUM = 71, MAPPARTREQ = 72, MAPPART = 73,    // the map file download, asked for only
    FINDQ = 74, FINDR = 75,             // who serves here: a query from anyone, one reply no larger
    LISTREG = 76, LISTQ = 77, LISTR = 78,   // the list service: a server registers, a player asks, the answer no larger
    JOINPASS = 79,                      // this game's client: the join password, sealed under the session's secret
    REJOIN = 80,                        // a server that started again, to a tagged datagram it cannot place: join again
    STANDING = 81, OUT = 82,            // a server's match to its clients; a client's word that it is out of it
    LEAVE = 127
};

// payload lengths, code byte included
enum {
    CRAFT_LEN = 20, ACCEPT_LEN = 32, INITREQ_LEN = 32, MAPINFO_LEN = 92, CHUNKREQ_LEN = 4,
    CHUNK_LEN = 1004, BASE_LEN = 25, MBASE_LEN = 21, UNIT_LEN = 97, PLAYER_LEN = 209,
    HURT_LEN = 6, DIED_LEN = 3, PROJECTILE_LEN = 20, BURST_LEN = 20, UNEW_LEN = 93,
    USTATE_LEN = 93, UKILL_LEN = 5, KILLCL_LEN = 2, END_LEN = 1,
    MAPSUM_LEN = 92, MAPPARTREQ_LEN = 5, MAPPART_HEAD = 11, MAP_PART_BYTES = 1024,
    MAPPART_LEN = MAPPART_HEAD + MAP_PART_BYTES, FIND_LEN = 68, FIND_NONCE_AT = 64,
    FIND_HUMANS_AT = 61, LISTQ_MIN = 6, LISTR_HEAD = 6, LISTR_ENTRY = 6, STANDING_LEN = 72, OUT_LEN = 2
};
// FINDQ: the code, zeros, the asker's random u32 at FIND_NONCE_AT (padded to the reply's size).
// FINDR: name (16), map (40), u8 players, u8 room for more, u16 port, u8 humans, u8 computer players, zeros,
//        the query's u32 at FIND_NONCE_AT.
// REJOIN: the code alone (5 bytes with its trailer: never more than the tagged datagram it answers).
// JOINPASS: the code, then JOINPASS_SEALED bytes: the password padded with zeros to 33, sealed (password.h).
// LISTREG: the code, zeros to FIND_LEN (the list service's FINDQ challenge is no larger); a game server's trailer.
// LISTQ: the code, the asker's random u32, zeros to the size of the answer it can take (LISTQ_MIN at least).
// LISTR: the code, the query's u32, u8 count, then count entries of an IPv4 address (4) and a port (u16).
// STANDING: u8 flags (1 the game can be won, 2 it is over), u8 result (RESULT_*), u8 the winner's id (255
//        none), u32 game ms since the match began, 32 bytes of who is in, 32 of who is out (bit id % 8 of byte id / 8).
// OUT: u8 the sender's own id.
// MAPSUMREQ: the code. MAPSUM: u32 file size, u32 CRC-32 of the file, the name (83).
// MAPPARTREQ: u32 offset. MAPPART: u32 offset, u16 length, u32 CRC-32 of the bytes, the bytes.

enum { SEQ_WINDOW = 64, SEQ_JUMP_MAX = 10000 };  // SEQ_JUMP_MAX: a trailer further ahead than this is dropped

// The trailer numbers recently taken from one peer: a datagram seen before, or
// one older than the window, is a replay. Starts afresh on acceptance.
struct SeqWindow {
    bool started;           // a datagram has been taken since acceptance
    uint32_t top;           // the highest number taken
    uint64_t seen;          // bit k: top - k was taken
};

extern SeqWindow seq_windows[PEER_MAX];  // per entry: the trailer numbers taken from it
extern Channel *net_channel;        // the channel of this network game

Writer start_packet(uint8_t *p, size_t len, int code);  // a zeroed packet with its code written
void put_place(Writer &w, int32_t tx, int32_t ty, int32_t px, int32_t py, int32_t speed);  // cell and pixel
                                    // as bytes, then the speed at byte 8 (craft, projectile and burst packets)
int  send_packet(const void *payload, int len, const char *address);  // 1 with no network, else 0
int  send_plain(const void *payload, int len, const char *address);  // trailer 0, no proof, whatever entry has that address
void send_code(int code);           // a one-byte packet to the peers
void send_to_peers(const void *payload, int len);   // to the server, or to every entry in the game
void send_unit_state(const Unit *u);    // USTATE for a unit of our own
void send_unit_new(const Unit *u);      // UNEW for a unit made here
void send_unit_kill(const Unit *u);     // UKILL for a unit destroyed here
void send_projectile(int slot, int owner);  // PROJECTILE for a shot of our own (owner: the craft that fired it)
void send_burst(float speed, int tx, int ty, int px, int py, int owner);  // BURST for a burst of our own (never for a received one)
void send_hurt(const Player *victim, int damage);   // HURT to the victim's machine
void send_died(int killer, int victim);  // DIED for a craft of ours (the local one or a computer player's)
void send_seen(bool seen);          // SEEN or UNSEEN
void send_chat(const char *text);   // TEXT to the peers: the code byte 50, then text (the whole shown text,
                                    // e.g. "<name> line" with its % doubled) and its terminating zero
int  find_peer_by_id(int id);       // the first entry with that id; 0 and a warning when none
int  find_peer_by_address(const char *address);  // the first entry with that address, any state; -1 none
bool is_server();                   // net_role 2
bool is_client();                   // net_role 1
bool remote_peer(int entry);        // an entry in the game reached over the network (a computer player hosted here never is)
int  make_text_packet(const char *text, uint8_t *out, int cap);  // 50, text, 0 (cut to fit); its length
void send_text_to(const char *address, const char *text);        // one TEXT packet to one address
void net_take_event(const Event &e);    // the packet (if any) an event of the simulation sends
void reset_peer_table();            // every entry zero, peer_count 0 (tests and a new session)
bool take_sequence(int entry, uint32_t seq);  // false for a number already taken or older than the window
void restart_sequence(int entry);   // the entry was accepted or reused: its numbers count from anew
