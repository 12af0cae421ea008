// discovery.h -- finding the servers on the local network and on this machine.
#pragma once
#include <cstdint>

enum { FIND_FIRST_PORT = 24785, FIND_PORTS = 10, FIND_WAIT_MS = 1000, FOUND_MAX = 32 };  // ports asked, how long answers count, servers kept

struct Channel;

struct FoundServer {
    char address[96];       // "a.b.c.d:port" it answered from
    char name[16];          // the server's player name
    char map[40];           // its map's file name
    int players;            // players in its game, itself included
    int room;               // more it would take
    int port;               // the port it says it listens on
};

void send_find_queries(Channel *c, uint32_t nonce);  // a query carrying nonce, by broadcast and to 127.0.0.1, on each of the ten ports
void answer_find(const uint8_t *q, int len, const char *from);  // a server: the one reply to a query of len bytes (trailer included)
int  decode_find_reply(const uint8_t *p, int len, const char *from, uint32_t nonce, FoundServer &out);  // 0 when p answers our query
int  add_found(FoundServer *list, int count, const FoundServer &f);  // the list's new length; a repeat is kept once, and
                                            // a full list makes room for a server on this host, never for one elsewhere
uint32_t find_nonce();                      // a number nobody off the path can guess, for one round of queries
