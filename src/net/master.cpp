// master.cpp -- the list service.
//
// Rules: anyone may send to it, so nothing it sends is larger than what
// made it send: a registration (LISTREG, padded to FIND_LEN and a trailer)
// is answered with one challenge, a FINDQ of that size, to the address it
// came from; a query (LISTQ) is answered with one LISTR no longer than the
// query, naming as many listed servers as fit. A server is listed only once
// its answer to the challenge (a FINDR carrying the challenge's random
// number) came from the address that registered, so a registration forged
// from another address lists nothing: the real owner of that address never
// answers a challenge it did not ask for, or answers as the server it is.
// The table is bounded (LISTED_MAX, LISTED_PER_HOST from one host), an
// address's registrations are taken once a second, an asker is answered
// ASKS_PER_SECOND times a second, and a server not heard of for
// LISTED_SILENT_MS (it registers every REGISTER_EVERY_MS) is dropped.
#include "net/master.h"
#include "frame/version.h"
#include "frame/platform.h"
#include "frame/reader.h"
#include "frame/signals.h"
#include "net/discovery.h"
#include "net/flood.h"
#include "net/packets.h"
#include "net/session.h"
#include "net/transport.h"
#include <arpa/inet.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>

Listed listed[LISTED_MAX];

struct Asker { char address[32]; uint64_t second; int asks; };
static Asker askers[ASKERS_KEPT];

void clear_listed()
{
    memset(listed, 0, sizeof listed);
    memset(askers, 0, sizeof askers);
}

int listed_count()
{
    int n = 0;
    for (const Listed &l : listed)
        n += l.address[0] && l.heard_at != 0;
    return n;
}

static bool whole_port(const char *text, long *out)
{
    char *end = nullptr;
    long v = strtol(text, &end, 10);
    if (end == text || *end || v < 1 || v > 65535)
        return false;
    *out = v;
    return true;
}

// "a.b.c.d:port" into its four bytes and port; false for anything else.
static bool split_ipv4(const char *address, uint8_t ip[4], uint16_t *port)
{
    char host[32];
    const char *colon = strrchr(address, ':');
    if (!colon || colon - address >= static_cast<long>(sizeof host))
        return false;
    memcpy(host, address, static_cast<size_t>(colon - address));
    host[colon - address] = 0;
    long v = 0;
    if (inet_pton(AF_INET, host, ip) != 1 || !whole_port(colon + 1, &v))
        return false;
    *port = static_cast<uint16_t>(v);
    return true;
}

static Listed *entry_of(const char *from)
{
    for (Listed &l : listed)
        if (l.address[0] && !strcmp(l.address, from))
            return &l;
    return nullptr;
}

// A slot for a new address; null when the table or the host's share is full.
static Listed *new_entry(const char *from)
{
    int of_host = 0;
    Listed *free_slot = nullptr;
    for (Listed &l : listed) {
        if (!l.address[0]) {
            free_slot = free_slot ? free_slot : &l;
            continue;
        }
        of_host += same_host(l.address, from);
    }
    if (!free_slot || of_host >= LISTED_PER_HOST)
        return nullptr;
    memset(free_slot, 0, sizeof *free_slot);
    snprintf(free_slot->address, sizeof free_slot->address, "%s", from);
    return free_slot;
}

static void challenge(Channel *c, Listed &l, uint64_t now)
{
    uint8_t q[FIND_LEN + 4];
    l.nonce = find_nonce();
    make_find_query(q, l.nonce);
    l.challenged_at = now;
    datagram_send(c, l.address, q, sizeof q);
}

static void take_registration(Channel *c, int n, const char *from, uint64_t now)
{
    if (n < FIND_LEN + 4)
        return;             // smaller than the challenge it asks for
    Listed *l = entry_of(from);
    if (l && now - l->registered_at < REGISTER_GAP_MS)
        return;
    if (!l && !(l = new_entry(from)))
        return;
    l->registered_at = now;
    challenge(c, *l, now);
}

static void take_answer(const uint8_t *p, int n, const char *from, uint64_t now)
{
    Listed *l = entry_of(from);
    FoundServer f;
    if (!l || l->nonce == 0 || n < 4 || decode_find_reply(p, n - 4, from, l->nonce, f))
        return;
    if (l->heard_at == 0)
        printf("Listed %s (%s, %s).\n", from, f.name, f.map);
    l->nonce = 0;           // answered once
    l->heard_at = now;
    snprintf(l->name, sizeof l->name, "%s", f.name);
    snprintf(l->map, sizeof l->map, "%s", f.map);
    l->humans = f.humans;
    l->bots = f.bots;
    l->room = f.room;
    fflush(stdout);
}

static bool asker_allowed(const char *from, uint64_t now)
{
    uint64_t second = now / 1000;
    Asker *slot = &askers[0];
    for (Asker &a : askers) {
        if (!strcmp(a.address, from)) {
            slot = &a;
            break;
        }
        if (a.second < slot->second)
            slot = &a;      // the stalest makes room
    }
    if (strcmp(slot->address, from) || slot->second != second) {
        snprintf(slot->address, sizeof slot->address, "%s", from);
        slot->second = second;
        slot->asks = 0;
    }
    return ++slot->asks <= ASKS_PER_SECOND;
}

static void answer_query(Channel *c, const uint8_t *p, int n, const char *from, uint64_t now)
{
    if (n < LISTQ_MIN || !asker_allowed(from, now))
        return;
    int room = (n - LISTR_HEAD) / LISTR_ENTRY;
    if (room > LIST_ANSWER_MAX)
        room = LIST_ANSWER_MAX;
    uint8_t a[LISTR_HEAD + LISTR_ENTRY * LIST_ANSWER_MAX];
    Writer w = make_writer(a, sizeof a);
    put_u8(w, LISTR);
    put_u8(w, p[1]), put_u8(w, p[2]), put_u8(w, p[3]), put_u8(w, p[4]);   // the query's number as it came
    put_u8(w, 0);
    int count = 0;
    for (const Listed &l : listed) {
        uint8_t ip[4];
        uint16_t port = 0;
        if (count == room || !l.address[0] || l.heard_at == 0 || !split_ipv4(l.address, ip, &port))
            continue;
        for (uint8_t b : ip)
            put_u8(w, b);
        put_u16(w, port);
        count++;
    }
    a[5] = static_cast<uint8_t>(count);
    datagram_send(c, from, a, LISTR_HEAD + LISTR_ENTRY * count);
}

void list_service_take(Channel *c, const uint8_t *p, int n, const char *from, uint64_t now)
{
    if (!p || n < 1)
        return;
    if (p[0] == LISTREG)
        take_registration(c, n, from, now);
    else if (p[0] == FINDR)
        take_answer(p, n, from, now);
    else if (p[0] == LISTQ)
        answer_query(c, p, n, from, now);
}

void list_service_expire(uint64_t now)
{
    for (Listed &l : listed) {
        if (!l.address[0])
            continue;
        bool unproven = l.heard_at == 0 && now - l.challenged_at > CHALLENGE_MS;
        bool silent = l.heard_at != 0 && now - l.heard_at > LISTED_SILENT_MS;
        if (silent)
            printf("Dropped %s (%s): silent for %d minutes.\n", l.address, l.name, LISTED_SILENT_MS / 60000);
        if (silent || unproven)
            memset(&l, 0, sizeof l);
    }
    fflush(stdout);
}

int run_list_service(int port)
{
    network_start();
    Channel *c = channel_open(port);
    if (!c) {
        printf("Port %d is taken or cannot be opened.\n", port);
        return 1;
    }
    install_stop_signals();
    clear_listed();
    printf("The list service answers on port %d (at most %d servers, %d from one host).\n%s\n", port, LISTED_MAX,
           LISTED_PER_HOST, zarvel_name_version);
    fflush(stdout);
    static uint8_t buf[DATAGRAM_MAX];
    char from[ADDRESS_MAX];
    while (!stop_requested()) {
        uint64_t now = monotonic_ms();
        for (int taken = 0; taken < 256 && datagram_waiting(c); taken++) {
            int n = datagram_receive(c, buf, sizeof buf, from, sizeof from);
            if (n > 0)
                list_service_take(c, buf, n, from, now);
        }
        list_service_expire(now);
        system_rest(5);
    }
    printf("Stopped by signal %d; %d servers were listed.\n", static_cast<int>(stop_signal), listed_count());
    transport.close(c);
    transport_stop();
    return 0;
}

// ---------------------------------------------------------------------------
// A game server and a player

void register_with(const char *master)
{
    char to[ADDRESS_MAX];
    if (resolve_address(master, MASTER_PORT, to, sizeof to))
        return;
    uint8_t p[FIND_LEN];
    memset(p, 0, sizeof p);
    p[0] = LISTREG;
    send_packet(p, FIND_LEN, to);
}

int send_list_query(Channel *c, const char *master, uint32_t nonce)
{
    char to[ADDRESS_MAX];
    if (resolve_address(master, MASTER_PORT, to, sizeof to))
        return 1;
    uint8_t q[LISTR_HEAD + LISTR_ENTRY * FOUND_MAX];
    memset(q, 0, sizeof q);
    Writer w = make_writer(q, sizeof q);
    put_u8(w, LISTQ);
    put_u32(w, nonce);
    datagram_send(c, to, q, sizeof q);
    return 0;
}

int decode_list_reply(const uint8_t *p, int n, uint32_t nonce, char (*out)[32], int cap)
{
    if (!p || n < LISTR_HEAD || p[0] != LISTR)
        return 0;
    Reader r = make_reader(p, static_cast<size_t>(n));
    seek_to(r, 1);
    if (read_u32(r) != nonce)
        return 0;
    int count = read_u8(r), got = 0;
    for (int i = 0; i < count && got < cap; i++) {
        uint8_t ip[4];
        for (uint8_t &b : ip)
            b = read_u8(r);
        int port = read_u16(r);
        if (r.bad)
            break;
        if (port == 0)
            continue;
        snprintf(out[got++], 32, "%d.%d.%d.%d:%d", ip[0], ip[1], ip[2], ip[3], port);
    }
    return got;
}
