// dedicated.h -- a server nobody sits at: its start-up, its own clock and its loop.
#pragma once
#include "frame/clocks.h"
#include <cstdint>

enum { DEDICATED_TIME_LIMIT = 60 };     // game minutes a match of computer players may last on a server unless told
enum { FAST_STEP_MS = 20, REAL_STEP_CAP_MS = PASS_MS_MAX, DEDICATED_REST_MS = 2 };  // a -fast pass's game time; the most one real pass adds (a player's pass's cap); the sleep between passes

extern uint64_t dedicated_started;  // monotonic_ms at the start of the loop
extern uint64_t dedicated_last;     // monotonic_ms of the last pass

int  initialise_dedicated();        // start-up without display, sound or keyboard; 0 on success
bool client_present();              // a client is in the game or joining
extern int matches_ended;           // matches won since the start, for the result lines' numbers

void print_match_result();          // the finished match on standard output: its headline, then a line a player
void start_dedicated_clock(uint64_t now);   // the server's clock starts at that moment, no part of a tick or second carried
uint32_t dedicated_clock_step(uint64_t now);  // the game time this pass adds (flat out, or the real time since the last)
void dedicated_tick(uint32_t ms);   // one world pass of ms with the console's commands, its craft parked; a won match starts the next
bool dedicated_pass(uint64_t now);  // one pass at that moment: clock, standard input, tick, network; false when the game is over
void dedicated_loop();              // passes until the game ends
