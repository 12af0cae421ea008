// joins.h -- knocks that have not joined yet, and what a server sends to
// peers that have not proven their address.
#pragma once
#include "net/proof.h"
#include "net/transport.h"
#include <cstdint>

enum {
    PENDING_MAX = 128,          // knocks waiting for their INITREQ, from anyone
    PENDING_PER_HOST = 4,       // of them from one host; a newer knock takes the oldest one's place
    PENDING_TTL_MS = 20000,     // a knock whose INITREQ does not come is forgotten (two 8 s retries fit)
    STEP_RETRY_MS = 8000,       // an unproven client is answered each step of its transfer once in this time
    AMPLIFY_MAX = 3,            // bytes sent to an unproven address per byte received from it
    JOIN_BYTES_PER_S = 256 * 1024   // bytes a second to a client that cannot prove its address
};

struct PendingJoin {
    char address[ADDRESS_MAX];  // "" for a free slot
    uint8_t id;                 // the ID its ACCEPT gave
    bool marked;                // its knock speaks this game's extension
    uint8_t secret[SECRET_LEN]; // the session secret its ACCEPT carries (marked only)
    uint32_t since;             // game_time of its last knock
    bool answered;              // an ACCEPT went out
    uint32_t accepted_at;       // game_time of the last one
    uint32_t bytes_in, bytes_out;   // what came from it and what went to it
};

extern PendingJoin pending_joins[PENDING_MAX];

int  pending_find(const char *address);             // its slot, -1 none
int  pending_knock(const char *address, bool marked, int id, uint32_t now);  // a slot for a new knock, taking the oldest place when full
void pending_drop(int slot);                        // forgotten
bool pending_holds_id(int id, int except_slot);     // an ID given to a knock still waiting
void pending_expire(uint32_t now);                  // knocks older than PENDING_TTL_MS forgotten
void pending_reset();                               // none (a new session, tests)
bool pending_may_send(int slot, int len, uint32_t now);  // within the byte budget (marked) or the step interval (plain); counts it
int  pending_count();                               // slots in use

bool join_step_allowed(int entry, int code, uint32_t now);  // an unproven entry's transfer request answered now (once per STEP_RETRY_MS)
bool join_bytes_allowed(int entry, int len, uint32_t now);  // bytes to an unproven entry within JOIN_BYTES_PER_S; counts them
long join_records_due(int entry, uint32_t elapsed_ms, int len, long usual);  // records of a run due after elapsed_ms
void join_budget_reset(int entry);                  // the entry starts joining afresh
