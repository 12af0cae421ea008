// dispatch.cpp -- packet dispatch.
#include "net/dispatch.h"

int unknown_packets = 0;
bool server_record_taken = false;

void dispatch_packet(const uint8_t *, int, int) {}
