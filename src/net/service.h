// service.h -- the per-frame network service: receiving, admission, sending, time-outs, relay.
#pragma once
#include <cstdint>
#include "net/packets.h"

extern bool first_service;          // the first call drains what queued up during start-up
extern uint8_t last_craft[20];      // the CRAFT payload sent last
extern uint32_t peer_timeout_ms;    // silence after which a peer is dropped (60000)
extern int players_max;             // a server admits at most this many human players; 0: as many as the table holds
extern char entry_message[201];     // a server sends this line to each player who enters (the message of the day); empty: none
extern uint32_t freed_at[PEER_MAX];       // per entry: game_time it was freed (its ID kept for its address a while); 0 none

enum { ID_RESERVED_MS = 600000 };   // how long a freed entry's ID stays kept for its address
// A client's watch on its server: silence before it asks with a PING, the
// interval of its PINGs, and how long they go unanswered before it says the
// server is not answering and before it ends the game as gone.
enum { SERVER_QUIET_MS = 5000, SERVER_PING_MS = 2000, SERVER_SILENT_MS = 10000, SERVER_GONE_MS = 30000 };   // how long a freed entry's ID stays kept for its address

void net_service();                 // one frame of network work
void net_receive();                 // takes in and handles every waiting datagram (also while a frame waits)
void relay_packet(const uint8_t *payload, int len, int source);  // a server forwards to the other peers
void build_craft_payload(uint8_t out[20]);  // the CRAFT payload of the local craft
void send_accept(int entry);        // the ACCEPT for a joining entry, with its ID
void free_entry(int entry);         // the entry leaves the game (active 0); its ID is kept for its address a while
bool reserved_entry(int entry);     // a freed entry whose ID is still kept
int  humans_in();                   // a server's entries in the game or joining that are no computer players
void refuse_join(int entry, const char *text);  // a joining client turned away: the text, a KILLCL with its ID, its entry free at once
void forget_server_watch();         // no PING of the server's watch outstanding (a new session, tests)
