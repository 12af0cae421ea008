// master.h -- the list service beyond the LAN: servers register, players ask.
#pragma once
#include <cstdint>

struct Channel;

enum {
    MASTER_PORT = 24784,            // the list service's port unless -port says
    LISTED_MAX = 256,               // servers the table holds
    LISTED_PER_HOST = 4,            // of them from one IPv4 host
    REGISTER_EVERY_MS = 60000,      // a server registers again this often
    REGISTER_EARLY = 3, REGISTER_SOON_MS = 2000,  // its first registrations, this far apart: one or its challenge may be lost
    LISTED_SILENT_MS = 180000,      // a listed server not heard of this long is dropped
    CHALLENGE_MS = 10000,           // an unanswered challenge's entry is dropped after this
    REGISTER_GAP_MS = 1000,         // one registration of an address is taken a second at most
    ASKERS_KEPT = 32, ASKS_PER_SECOND = 4,  // a query's sender is answered this often at most
    LIST_ANSWER_MAX = 64,           // servers in one answer at most
};

struct Listed {
    char address[32];               // "a.b.c.d:port" it registered from; empty: a free slot
    char name[16], map[40];         // as its answer to the challenge said
    int  humans, bots, room;
    uint32_t nonce;                 // the challenge it must echo
    uint64_t challenged_at;         // ms when the last challenge went
    uint64_t heard_at;              // ms of its last good answer; 0 before the first
    uint64_t registered_at;         // ms of its last registration taken
};

extern Listed listed[LISTED_MAX];   // the list service's table

void clear_listed();                // an empty table
int  listed_count();                // servers that answered their challenge
void list_service_take(Channel *c, const uint8_t *p, int n, const char *from, uint64_t now);  // one datagram to the list service
void list_service_expire(uint64_t now);    // drops the silent and the unproven
int  run_list_service(int port);    // -master: the service until a stop signal; the exit status

void register_with(const char *master);    // a game server: one registration sent to host[:port]
int  send_list_query(Channel *c, const char *master, uint32_t nonce);  // a player: the query to host[:port]; 0 when sent
// The servers a list service's answer names, as "a.b.c.d:port"; their count, 0 when it is no answer to nonce.
int  decode_list_reply(const uint8_t *p, int n, uint32_t nonce, char (*out)[32], int cap);
