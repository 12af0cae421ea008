// lossy.h -- a test-only transport that spoils a share of the datagrams it
// sends: the option -lossy N (never on by default) drops N % of them and
// duplicates and reorders N / 4 % each, for soak tests of the network game.
#pragma once
#include <cstdint>

extern int lossy_percent;       // the share in force (0: the wrapper is not installed)

int  lossy_install(int percent, uint32_t seed);  // wraps the transport in force; 0 on success, 1 for a share outside 0..100
void lossy_remove();            // restores the wrapped transport (a held datagram is sent first)
void lossy_counts(long &sent, long &dropped, long &doubled, long &reordered);  // what the wrapper did so far
void lossy_report();            // prints what the wrapper did on standard output
