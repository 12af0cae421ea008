// lossy.cpp -- the lossy test transport.
//
// Every datagram sent through the wrapper draws one number from the
// wrapper's own generator (the game's rand stays untouched): below N % it is
// dropped; in the next N / 4 % it is sent twice; in the next N / 4 % it is
// held back and sent after the following datagram (reordered). Everything
// else passes unchanged. Receiving is the wrapped transport's own.
#include "net/lossy.h"
#include "net/transport.h"
#include <cstdio>
#include <cstring>

int lossy_percent = 0;

static Transport wrapped;       // the transport under the wrapper
static bool installed = false;
static uint32_t state = 1;
static long n_sent = 0, n_dropped = 0, n_doubled = 0, n_reordered = 0;

// One datagram held back to be sent after the next one.
static struct {
    bool full;
    Channel *channel;
    char address[ADDRESS_MAX];
    uint8_t bytes[DATAGRAM_MAX];
    int len;
} held;

static uint32_t next_number()
{
    state ^= state << 13;       // xorshift32
    state ^= state >> 17;
    state ^= state << 5;
    return state;
}

static void release_held(Channel *c)
{
    if (!held.full)
        return;
    held.full = false;
    if (held.channel == c && wrapped.send)
        wrapped.send(c, held.address, held.bytes, held.len);
}

static void lossy_send(Channel *c, const char *address, const void *bytes, int len)
{
    if (!wrapped.send)
        return;
    n_sent++;
    int roll = static_cast<int>(next_number() % 400);     // quarter-percent steps
    int drop = lossy_percent * 4, spoil = lossy_percent;
    if (roll < drop) {
        n_dropped++;
        return;
    }
    if (roll < drop + spoil) {
        n_doubled++;
        wrapped.send(c, address, bytes, len);
        wrapped.send(c, address, bytes, len);
        release_held(c);
        return;
    }
    if (roll < drop + 2 * spoil && !held.full && address && len >= 0 && len <= DATAGRAM_MAX
        && strlen(address) < sizeof held.address) {
        n_reordered++;
        held.full = true;
        held.channel = c;
        strcpy(held.address, address);
        memcpy(held.bytes, bytes, static_cast<size_t>(len));
        held.len = len;
        return;
    }
    wrapped.send(c, address, bytes, len);
    release_held(c);
}

static void lossy_close(Channel *c)
{
    if (held.full && held.channel == c)
        release_held(c);
    if (wrapped.close)
        wrapped.close(c);
}

int lossy_install(int percent, uint32_t seed)
{
    if (percent < 0 || percent > 100)
        return 1;
    if (!installed)
        wrapped = transport;
    installed = true;
    lossy_percent = percent;
    state = seed ? seed : 1;
    held.full = false;
    n_sent = n_dropped = n_doubled = n_reordered = 0;
    transport = wrapped;
    transport.send = lossy_send;
    transport.close = lossy_close;
    return 0;
}

void lossy_remove()
{
    if (!installed)
        return;
    if (held.full)
        release_held(held.channel);
    transport = wrapped;
    installed = false;
    lossy_percent = 0;
}

void lossy_counts(long &sent, long &dropped, long &doubled, long &reordered)
{
    sent = n_sent;
    dropped = n_dropped;
    doubled = n_doubled;
    reordered = n_reordered;
}

void lossy_report()
{
    printf("Test transport: %ld datagrams sent, %ld dropped, %ld duplicated, %ld reordered.\n",
           n_sent, n_dropped, n_doubled, n_reordered);
    fflush(stdout);
}
