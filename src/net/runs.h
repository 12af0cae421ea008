// runs.h -- a server's runs of records for a joining client, paced so that
// the client's socket keeps up, and sent without a gap in their numbers.
#pragma once

enum {
    RUN_PER_MS = 4,         // records a millisecond; the client takes them as fast
    RUN_BURST_MAX = 128,    // records in one pass at most, however long the pass
    RUN_HELD_MAX = 64       // packets held for an entry while its run is out
};

void start_run(int entry, int code);    // BASE, MBASE or UNIT: the list as it is now, sent from the next pass
void send_runs();                       // each pass: the next records of every run out, then its end packet
bool run_in_flight(int entry);          // a run is being sent to that entry
bool hold_for_run(int entry, const void *payload, int len);  // true: a packet for an entry whose run is out waits for its end (send_packet asks)
void stop_run(int entry);               // the run and what it held are dropped (the entry is freed)
void stop_all_runs();                   // every run dropped (a new session, tests)
