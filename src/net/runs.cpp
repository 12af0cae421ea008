// runs.cpp -- the server's paced runs of records.
//
// A run is the list (bases, main-bases or units) encoded as it stood when
// the client asked, sent RUN_PER_MS a millisecond and then closed by its end
// packet. A whole run in one burst overflowed a client's socket buffer even
// on 127.0.0.1. Its records travel with consecutive trailer numbers, which a
// client uses to find what was lost: nothing else is sent to that entry
// while its run is out, so whatever else is meant for it meanwhile (unit
// packets, the answer to a late request) is held and sent, in order, after
// the end packet.
#include "net/runs.h"
#include "frame/clocks.h"
#include "frame/lists.h"
#include "frame/messages.h"
#include "net/joins.h"
#include "net/packets.h"
#include "sim/bases.h"
#include "sim/units.h"
#include <cstdlib>
#include <cstring>

struct Run {
    int code;                   // BASE, MBASE or UNIT; 0 when no run is out
    int next_codes[3];          // runs asked for while this one is out follow it, in order
    int len;                    // bytes of one record packet
    int count, sent;            // records in the run, and sent so far
    uint8_t *records;           // count packets of len bytes, code byte first
    uint32_t started;           // game_time of its first pass
    int held;                   // packets held
    uint8_t *held_bytes[RUN_HELD_MAX];  // each its own copy
    int held_len[RUN_HELD_MAX];
};

static Run runs[PEER_MAX];
static bool sending_own = false;    // the run's own packets are going out: not held

// The list encoded into the run's own buffer; false when there is no memory.
template <class Record>
static bool snapshot(Run &run, const Record *first, void (*encode)(const Record &, uint8_t *))
{
    run.count = list_length(first);
    run.records = static_cast<uint8_t *>(calloc(static_cast<size_t>(run.count) + 1, static_cast<size_t>(run.len)));
    if (!run.records)
        return false;
    uint8_t *p = run.records;
    for (const Record *r = first; r; r = r->next, p += run.len) {
        p[0] = static_cast<uint8_t>(run.code);
        encode(*r, p + 1);
    }
    return true;
}

static void free_run(Run &run)
{
    for (int i = 0; i < run.held; i++)
        free(run.held_bytes[i]);
    free(run.records);
    run.records = nullptr;
    run.code = run.count = run.sent = run.held = 0;
    memset(run.next_codes, 0, sizeof run.next_codes);
}

void start_run(int entry, int code)
{
    if (entry < 0 || entry >= PEER_MAX)
        return;
    Run &run = runs[entry];
    if (run.code == code)
        return;                 // asked again while it is out: it goes on
    if (run.code) {             // a client asks for one run at a time, but need not
        for (int &next : run.next_codes)
            if (next == code || !next) {
                next = code;
                break;
            }
        return;
    }
    free_run(run);
    run.code = code;
    bool ok = false;
    if (code == BASE) {
        run.len = BASE_LEN;
        ok = snapshot(run, bases, encode_minibase);
    } else if (code == MBASE) {
        run.len = MBASE_LEN;
        ok = snapshot(run, mbases, encode_mainbase);
    } else if (code == UNIT) {
        run.len = UNIT_LEN;
        ok = snapshot(run, units, encode_unit);
    }
    if (!ok) {
        free_run(run);
        return;
    }
    run.started = game_time;
}

static void end_run(int entry)
{
    Run &run = runs[entry];
    uint8_t end = static_cast<uint8_t>(run.code);
    const char *address = peer_table[entry].address;
    sending_own = true;
    send_packet(&end, END_LEN, address);
    msg_printf(MSG_INFO, "Sent %d records of type %d to %s.", run.count, run.code, peer_table[entry].name);
    for (int i = 0; i < run.held; i++)
        send_packet(run.held_bytes[i], run.held_len[i], address);
    sending_own = false;
    int next[3];
    memcpy(next, run.next_codes, sizeof next);
    free_run(run);
    for (int code : next)
        if (code)
            start_run(entry, code);     // the first starts, the others wait behind it again
}

void send_runs()
{
    for (int e = 0; e < PEER_MAX; e++) {
        Run &run = runs[e];
        if (!run.code)
            continue;
        if (e >= peers_used() || peer_table[e].active == 0) {
            free_run(run);
            continue;
        }
        uint32_t elapsed = game_time - run.started;
        long due = join_records_due(e, elapsed, run.len, static_cast<long>(elapsed + 1) * RUN_PER_MS);
        int n = 0;
        sending_own = true;
        while (run.sent < run.count && run.sent < due && n < RUN_BURST_MAX) {
            send_packet(run.records + static_cast<size_t>(run.sent) * run.len, run.len, peer_table[e].address);
            run.sent++;
            n++;
        }
        sending_own = false;
        if (run.sent >= run.count)
            end_run(e);
    }
}

bool run_in_flight(int entry) { return entry >= 0 && entry < PEER_MAX && runs[entry].code != 0; }

bool hold_for_run(int entry, const void *payload, int len)
{
    if (sending_own || !run_in_flight(entry))
        return false;
    Run &run = runs[entry];
    if (len < 1 || run.held >= RUN_HELD_MAX)
        return true;            // too many: dropped, as the line may drop any
    uint8_t *copy = static_cast<uint8_t *>(malloc(static_cast<size_t>(len)));
    if (!copy)
        return true;
    memcpy(copy, payload, static_cast<size_t>(len));
    run.held_bytes[run.held] = copy;
    run.held_len[run.held++] = len;
    return true;
}

void stop_run(int entry)
{
    if (entry >= 0 && entry < PEER_MAX)
        free_run(runs[entry]);
}

void stop_all_runs()
{
    for (Run &run : runs)
        free_run(run);
}
