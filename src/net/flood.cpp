// flood.cpp -- senders throttled, diagnostics summarised.
//
// A sender is counted in one-second windows; one that sends more than
// SENDER_RATE_MAX datagrams in a window is throttled for the rest of it and
// the next: what it sends is read and dropped before any parsing or logging.
// A recent table of senders is enough: a flood from many ports is slow per
// port, and the per-host joining limit holds it.
//
// A message that a flood repeats is logged NOISE_SHOWN times per window of
// its kind; the rest are counted and said once, when the window closes.
#include "net/flood.h"
#include "frame/messages.h"
#include "net/transport.h"
#include <cstdio>
#include <cstring>

enum { SENDERS = 32, RATE_WINDOW_MS = 1000 };

struct Sender {
    char address[ADDRESS_MAX];
    uint32_t window_start;      // the start of its counting window
    uint32_t count;             // datagrams in that window
    uint32_t throttled_until;   // 0, or the time its throttle ends
};

struct Noise {
    uint32_t window_start;
    uint32_t shown, held;       // logged and counted in the window
};

static Sender senders[SENDERS];
static Noise noise[NOISE_KINDS];

static const char *const noise_names[NOISE_KINDS] = {
    "unknown packets from strangers", "unknown packets from players", "connection requests",
    "refused connections", "dropped packets", "refused unit claims", "refused new units", "refused hits",
    "refused kill credits", "chat lines over the rate", "packets without their proof",
    "packets from strangers dropped unread"};

static bool passed(uint32_t now, uint32_t when) { return static_cast<int32_t>(now - when) >= 0; }

static Sender &sender_slot(const char *address, uint32_t now)
{
    Sender *oldest = &senders[0];
    for (Sender &s : senders) {
        if (s.address[0] && strcmp(s.address, address) == 0)
            return s;
        if (!s.address[0] || static_cast<int32_t>(s.window_start - oldest->window_start) < 0)
            oldest = &s;
    }
    memset(oldest, 0, sizeof *oldest);
    snprintf(oldest->address, sizeof oldest->address, "%s", address);
    oldest->window_start = now;
    return *oldest;
}

bool sender_throttled(const char *address, uint32_t now)
{
    Sender &s = sender_slot(address, now);
    if (passed(now, s.window_start + RATE_WINDOW_MS)) {
        s.window_start = now;
        s.count = 0;
    }
    s.count++;
    if (s.count > SENDER_RATE_MAX && !s.throttled_until) {
        s.throttled_until = s.window_start + 2 * RATE_WINDOW_MS;
        if (noise_allowed(NOISE_REFUSED, now))
            msg_printf(MSG_INFO, "%s sends too fast: what it sends is dropped for a while.", address);
    }
    if (s.throttled_until && passed(now, s.throttled_until))
        s.throttled_until = 0;
    return s.throttled_until != 0;
}

// 715404 as "715,404"
static void with_commas(uint32_t n, char *out, size_t cap)
{
    char digits[16];
    int len = snprintf(digits, sizeof digits, "%u", n);
    size_t k = 0;
    for (int i = 0; i < len && k + 1 < cap; i++) {
        if (i > 0 && (len - i) % 3 == 0 && k + 2 < cap)
            out[k++] = ',';
        out[k++] = digits[i];
    }
    out[k] = 0;
}

static void close_window(int kind, uint32_t now)
{
    Noise &w = noise[kind];
    if (w.held) {
        char n[24];
        with_commas(w.held, n, sizeof n);
        msg_printf(MSG_INFO, "... and %s more like it (%s in %u s)", n, noise_names[kind],
                   (now - w.window_start) / 1000);
    }
    w = Noise{now, 0, 0};
}

bool noise_allowed(int kind, uint32_t now)
{
    if (kind < 0 || kind >= NOISE_KINDS)
        return true;
    Noise &w = noise[kind];
    if (passed(now, w.window_start + NOISE_WINDOW_MS))
        close_window(kind, now);
    if (w.shown < NOISE_SHOWN) {
        w.shown++;
        return true;
    }
    w.held++;
    return false;
}

void summarise_noise(uint32_t now)
{
    for (int k = 0; k < NOISE_KINDS; k++)
        if (noise[k].held && passed(now, noise[k].window_start + NOISE_WINDOW_MS))
            close_window(k, now);
}

void reset_flood_state()
{
    memset(senders, 0, sizeof senders);
    memset(noise, 0, sizeof noise);
}

bool same_host(const char *a, const char *b)
{
    size_t n = strcspn(a, ":");
    return n == strcspn(b, ":") && strncmp(a, b, n) == 0;
}
