// standing.h -- the match over the network: the server tells its clients
// who is in, who is out and how it ended; a client whose own last main-base
// fell says so until the server has it.
#pragma once
#include "net/packets.h"
#include "sim/match.h"
#include <cstdint>

enum { STANDING_EVERY_MS = 2000, OUT_EVERY_MS = 1000 };    // a server's standing again, unchanged; a client's OUT again

void encode_standing(const Standing &s, uint8_t out[STANDING_LEN]);    // the STANDING packet of s
bool decode_standing(const uint8_t *p, int len, Standing &s);          // false (s untouched) when short
void send_standing();               // a server in a match: its standing to every client in the game, now
void standing_service();            // once a frame: a server's standing when it changed (else every STANDING_EVERY_MS); a client's OUT until the server has it
void on_standing(const uint8_t *p, int len, int s);    // a client: its server's standing taken
void on_out(const uint8_t *p, int len, int s);         // a server: a client in the game says it is out
void forget_standing();             // nothing sent or heard yet (a new session, tests)
