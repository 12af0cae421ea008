// flood.h -- keeping a flood from stopping the game: senders throttled by
// rate, repeated diagnostics summarised, joins limited per host.
#pragma once
#include <cstdint>

enum {
    PARSE_PER_PASS = 256,       // datagrams parsed in one call of the receiver at most
    DISCARD_PER_PASS = 8192,    // datagrams read in one call at most (those of throttled senders and strangers over their share dropped)
    STRANGERS_PER_PASS = 16,    // datagrams from addresses not in the peer table handled in one call, after the players'

    SENDER_RATE_MAX = 5000,     // datagrams a second one address may send before it is throttled
    JOINING_PER_HOST = 4,       // entries one host address may hold in the joining state
    NOISE_SHOWN = 10,           // messages of one kind logged in a window; the rest are counted
    NOISE_WINDOW_MS = 10000     // the window of a summary
};

// kinds of message a flood repeats
enum { NOISE_UNKNOWN_SENDER, NOISE_UNKNOWN_CODE, NOISE_KNOCK, NOISE_REFUSED, NOISE_DROPPED, NOISE_UNIT_CLAIM,
       NOISE_NEW_UNIT, NOISE_HIT_CLAIM, NOISE_KILL_CLAIM, NOISE_CHAT, NOISE_UNPROVEN, NOISE_SHED, NOISE_KINDS };

bool sender_throttled(const char *address, uint32_t now);  // counts one datagram; true while that address sends too fast
bool noise_allowed(int kind, uint32_t now);     // true: log this one; false: it is counted for the summary
void summarise_noise(uint32_t now);             // "... and N more like it" for every window that has closed
void reset_flood_state();                       // no sender, no count (a new session, tests)
bool same_host(const char *a, const char *b);   // "a.b.c.d:port" addresses with the same host part
