// gaps.cpp -- finding lost records of the initial transfer.
//
// A server sends a run's records with consecutive trailer numbers, closed by
// the end packet (a server built from the Parts sends the run in one burst;
// ours paces it and holds everything else back). So the record k places
// before the end packet E has the number E - k, in every round of that run:
// a record lost in one round is found in the next by its place. The run
// begins above the highest number taken before the request went out, or
// above any datagram of another kind seen below E; the places between that
// and E are the run's length at most, and the run is whole when each place
// up to it held a record in some round. A run whose length comes out
// different (the list changed between rounds) starts its count again.
#include "net/gaps.h"
#include "frame/clocks.h"
#include "net/packets.h"
#include "net/session.h"
#include <cstring>

enum { KIND_NONE, KIND_RECORD, KIND_END, KIND_OTHER };

struct Slot {
    uint32_t seq;
    uint8_t kind;
};

uint32_t transfer_heard = 0;
int run_rounds = 0;

static Slot ring[GAP_RING];
static bool floor_known = false;    // `floor_seq` holds a number taken before the request
static uint32_t floor_seq = 0;
static uint8_t have[GAP_RING / 8];  // places seen holding a record, over the rounds
static int places_max = -1;         // the run's length at most; -1 not yet known
static int places_min = 0;          // the run's length at least

static bool has_place(int k) { return have[k / 8] >> (k % 8) & 1; }
static void mark_place(uint8_t *bits, int k) { bits[k / 8] = static_cast<uint8_t>(bits[k / 8] | 1 << (k % 8)); }

void transfer_reset()
{
    memset(ring, 0, sizeof ring);
    floor_known = false;
    memset(have, 0, sizeof have);
    places_max = -1;
    places_min = 0;
    run_rounds = 0;
}

void transfer_asked()
{
    transfer_heard = game_time;
    const SeqWindow &w = seq_windows[0];
    floor_known = w.started;
    floor_seq = w.top;
}

// The code that answers the step the transfer waits in; -1 in no such step.
static int awaited_code()
{
    static const int answers[12] = {-1, INITACK, -1, MAPINFO, -1, BASE, -1, MBASE, -1, UNIT, -1, PLAYER};
    return init_state >= 0 && init_state < 12 ? answers[init_state] : -1;
}

void transfer_noted(uint32_t seq, int code, int len)
{
    if (!floor_known) {             // no request seen: the run begins with what comes first
        floor_known = true;
        floor_seq = seq - 1;
    }
    uint8_t kind = KIND_OTHER;
    if (code == awaited_code()) {
        kind = len > END_LEN ? KIND_RECORD : KIND_END;
        transfer_heard = game_time;
    }
    ring[seq % GAP_RING] = Slot{seq, kind};
}

bool run_whole(uint32_t end_seq)
{
    run_rounds++;
    uint8_t seen[GAP_RING / 8] = {};
    int lowest = 0, k = 1;
    for (; k < GAP_RING; k++) {
        uint32_t t = end_seq - static_cast<uint32_t>(k);
        if (floor_known && static_cast<int32_t>(t - floor_seq) <= 0)
            break;
        const Slot &s = ring[t % GAP_RING];
        if (s.seq != t || s.kind == KIND_NONE)
            continue;               // lost: a record or not
        if (s.kind != KIND_RECORD)
            break;
        mark_place(seen, k);
        lowest = k;
    }
    int most = k - 1;               // places between the run's floor and its end
    bool exact = lowest == most;
    bool changed = (exact && places_max >= 0 && places_min == places_max && most != places_max) ||
                   (places_max >= 0 && lowest > places_max);
    if (changed || places_max < 0) {
        memset(have, 0, sizeof have);
        places_max = most;
        places_min = lowest;
    } else {
        places_max = most < places_max ? most : places_max;
        places_min = lowest > places_min ? lowest : places_min;
    }
    for (size_t i = 0; i < sizeof have; i++)
        have[i] |= seen[i];
    if (run_rounds >= RUN_ROUNDS_MAX)
        return true;
    for (int p = 1; p <= places_max; p++)
        if (!has_place(p))
            return false;
    return true;
}
