// joins.cpp -- pending knocks and the budget of unproven peers.
//
// A knock holds no peer entry: it takes a slot here, with the ID its ACCEPT
// names (no entry may take that ID while the slot waits), and turns into an
// entry only when its INITREQ comes (tagged, for this game's client). The
// table is bounded; a host keeps at most PENDING_PER_HOST slots and a full
// table gives the oldest slot to the newest knock, so a flood of knocks
// cannot keep a real newcomer out: its INITREQ follows its ACCEPT within
// milliseconds.
//
// Until a peer has proven its address (a datagram tagged with the secret
// its ACCEPT carried), what goes to that address is bounded, so a forged
// knock does not make the server flood a victim: a marked knock gets at most
// AMPLIFY_MAX times the bytes that came from its address; a plain knock
// (which cannot prove anything) gets its ACCEPT at most once per
// STEP_RETRY_MS, and, once in the table, each step of its transfer at most
// once per STEP_RETRY_MS (the client's own retry interval, so a lossy join
// still finishes) and at most JOIN_BYTES_PER_S, far above what a game in
// play sends one client.
#include "net/joins.h"
#include "net/flood.h"
#include "net/packets.h"
#include <cstdio>
#include <cstring>

PendingJoin pending_joins[PENDING_MAX];

enum { STEP_CODES = 128 };

struct JoinBudget {
    bool asked[STEP_CODES];         // per request code: answered before
    uint32_t step_at[STEP_CODES];   // and when it was last
    uint32_t window_start;          // the current second of the byte budget
    uint32_t window_bytes;          // bytes sent in it
};

static JoinBudget budgets[PEER_MAX];

static bool passed(uint32_t now, uint32_t when) { return static_cast<int32_t>(now - when) >= 0; }

int pending_find(const char *address)
{
    if (!address || !address[0])
        return -1;
    for (int i = 0; i < PENDING_MAX; i++)
        if (pending_joins[i].address[0] && strcmp(pending_joins[i].address, address) == 0)
            return i;
    return -1;
}

static bool older(const PendingJoin &a, const PendingJoin &b) { return static_cast<int32_t>(a.since - b.since) < 0; }

// The slot a new knock from `address` takes: a free one, unless its host
// holds its share (then that host's oldest), or else the oldest of all.
static int slot_for(const char *address)
{
    int free_slot = -1, oldest = -1, host_oldest = -1, from_host = 0;
    for (int i = 0; i < PENDING_MAX; i++) {
        const PendingJoin &p = pending_joins[i];
        if (!p.address[0]) {
            if (free_slot < 0)
                free_slot = i;
            continue;
        }
        if (oldest < 0 || older(p, pending_joins[oldest]))
            oldest = i;
        if (same_host(p.address, address)) {
            from_host++;
            if (host_oldest < 0 || older(p, pending_joins[host_oldest]))
                host_oldest = i;
        }
    }
    if (from_host >= PENDING_PER_HOST)
        return host_oldest;
    return free_slot >= 0 ? free_slot : oldest;
}

int pending_knock(const char *address, bool marked, int id, uint32_t now)
{
    int i = slot_for(address);
    if (i < 0)
        return -1;
    PendingJoin &p = pending_joins[i];
    memset(&p, 0, sizeof p);
    snprintf(p.address, sizeof p.address, "%s", address);
    p.id = static_cast<uint8_t>(id);
    p.marked = marked;
    if (marked)
        proof_random(p.secret, SECRET_LEN);
    p.since = now;
    return i;
}

void pending_drop(int slot)
{
    if (slot >= 0 && slot < PENDING_MAX)
        memset(&pending_joins[slot], 0, sizeof pending_joins[slot]);
}

bool pending_holds_id(int id, int except_slot)
{
    for (int i = 0; i < PENDING_MAX; i++)
        if (i != except_slot && pending_joins[i].address[0] && pending_joins[i].id == id)
            return true;
    return false;
}

void pending_expire(uint32_t now)
{
    for (int i = 0; i < PENDING_MAX; i++)
        if (pending_joins[i].address[0] && passed(now, pending_joins[i].since + PENDING_TTL_MS))
            pending_drop(i);
}

void pending_reset()
{
    memset(pending_joins, 0, sizeof pending_joins);
    memset(budgets, 0, sizeof budgets);
}

bool pending_may_send(int slot, int len, uint32_t now)
{
    if (slot < 0 || slot >= PENDING_MAX || len < 0)
        return false;
    PendingJoin &p = pending_joins[slot];
    if (p.marked) {
        if (p.bytes_out + static_cast<uint32_t>(len) > AMPLIFY_MAX * p.bytes_in)
            return false;
    } else if (p.answered && !passed(now, p.accepted_at + STEP_RETRY_MS)) {
        return false;
    }
    p.bytes_out += static_cast<uint32_t>(len);
    p.answered = true;
    p.accepted_at = now;
    return true;
}

int pending_count()
{
    int n = 0;
    for (const PendingJoin &p : pending_joins)
        n += p.address[0] != 0;
    return n;
}

// A client in the table that cannot prove its address, joining or (after a
// PLAYERSREQ anyone could forge) in the game.
static bool unproven(int entry)
{
    return is_server() && entry >= 0 && entry < PEER_MAX && peer_table[entry].active != 0 && !proof_on(entry) &&
           !peer_table[entry].local;
}

bool join_step_allowed(int entry, int code, uint32_t now)
{
    if (!unproven(entry) || code < 0 || code >= STEP_CODES)
        return true;
    JoinBudget &b = budgets[entry];
    if (b.asked[code] && !passed(now, b.step_at[code] + STEP_RETRY_MS))
        return false;
    b.asked[code] = true;
    b.step_at[code] = now;
    return true;
}

bool join_bytes_allowed(int entry, int len, uint32_t now)
{
    if (!unproven(entry))
        return true;
    JoinBudget &b = budgets[entry];
    if (passed(now, b.window_start + 1000)) {
        b.window_start = now;
        b.window_bytes = 0;
    }
    if (b.window_bytes + static_cast<uint32_t>(len) > JOIN_BYTES_PER_S)
        return false;
    b.window_bytes += static_cast<uint32_t>(len);
    return true;
}

long join_records_due(int entry, uint32_t elapsed_ms, int len, long usual)
{
    if (!unproven(entry) || len <= 0)
        return usual;
    // a little under the budget, so the pace and the budget never cross
    long paced = static_cast<long>(static_cast<uint64_t>(elapsed_ms + 1) * (JOIN_BYTES_PER_S * 7 / 8) / 1000 /
                                   static_cast<uint64_t>(len + 4 + TAG_LEN));
    return paced < usual ? paced : usual;
}

void join_budget_reset(int entry)
{
    if (entry >= 0 && entry < PEER_MAX)
        budgets[entry] = JoinBudget{};
}
