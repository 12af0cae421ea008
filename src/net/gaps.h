// gaps.h -- a joining client's check that a run of records came whole,
// read from the server's trailer numbers, and its quick retries.
#pragma once
#include <cstdint>

enum {
    GAP_RING = 8192,            // trailer numbers remembered: longer than any run
    TRANSFER_RETRY_MS = 150,    // silence in a step of the transfer before it is asked for again
    RUN_ROUNDS_MAX = 12         // rounds of one run before what came is taken as all
};

extern uint32_t transfer_heard;     // game_time of the last datagram of the step awaited
extern int run_rounds;              // rounds of the current run so far

void transfer_asked();              // a request of the transfer went out
void transfer_noted(uint32_t seq, int code, int len);  // each datagram taken from the server while joining
bool run_whole(uint32_t end_seq);   // at the run's end packet: every record seen, in this round or an earlier one
void transfer_reset();              // a new step or session: no round, no number, no record seen
